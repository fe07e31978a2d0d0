#pragma once
// Finding the COM driver object of a C session. The session's data pointer
// holds the cookie under which the object is registered in the process's
// global interface table; that entry is the only lasting reference to the
// object, so any thread can reach it and kvx_close can end it.

#include <ivi/ivisession.h>
#include <kvxcom/comptr.hpp>

#include <cstdint>

namespace kvx::ivic {

// The global interface table; a failure is returned as the runtime gave it.
HRESULT GlobalInterfaceTable(com::ComPtr<IGlobalInterfaceTable>* git) noexcept;

// The data pointer of vi; a handle that names no session fails with the
// registry's status, described to the calling thread.
ViStatus SessionData(ViSession vi, void** data) noexcept;

// The driver object of vi (its IUnknown). The session lock is held for the
// look-up only. Failures are IVI statuses with the session error set where
// there is a text to give; a handle that names no session fails as in
// SessionData.
ViStatus FindDriver(ViSession vi, com::ComPtr<IUnknown>* driver) noexcept;

// FindDriver, then QueryInterface for riid, converted for vi.
ViStatus FindInterface(ViSession vi, REFIID riid, void** ppv) noexcept;

template <class Itf>
ViStatus FindInterface(ViSession vi, com::ComPtr<Itf>* itf) noexcept {
    return FindInterface(vi, com::IidOf<Itf>(), reinterpret_cast<void**>(itf->ReleaseAndGetAddressOf()));
}

// A new driver object of its own, not initialised, asked for riid: the
// session's object for kvx_InitWithOptions, a passing one for the identity
// reads that need no session. Any failure gives kUnmappedStatus, described
// to the calling thread (there is no session yet).
ViStatus NewDriver(REFIID riid, void** ppv) noexcept;

template <class Itf>
ViStatus NewDriver(com::ComPtr<Itf>* itf) noexcept {
    return NewDriver(com::IidOf<Itf>(), reinterpret_cast<void**>(itf->ReleaseAndGetAddressOf()));
}

// Session error texts of COM and the global interface table.
inline constexpr const char* kNoComText = "Could not initialize COM.";
inline constexpr const char* kNoNewDriverText = "Could not create the IVI-COM driver object.";
inline constexpr const char* kNoTableText = "Could not access global interface table.";
inline constexpr const char* kNoDriverText = "Could not retrieve pointer to IVI-COM driver from global interface table.";
inline constexpr const char* kRegisterText = "Could not register IVI-COM driver pointer in global interface table.";
inline constexpr const char* kRevokeText = "Could not remove IVI-COM driver pointer from global interface table.";

// The cookie kept in a session's data pointer.
inline void* CookieToData(DWORD cookie) noexcept { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(cookie)); }
inline DWORD DataToCookie(void* data) noexcept { return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(data)); }

}  // namespace kvx::ivic
