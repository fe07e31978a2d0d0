#pragma once
// Finding the COM driver object of a C session. The session's data pointer
// holds the session's link: the cookie under which the object is registered
// in the process's global interface table, whose entry keeps the object
// alive so that any thread can reach it and kvx_close can end it, and the
// interfaces of the object asked for so far, so that a call finds its
// interface without going through the process-wide table again.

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

// The same for a caller that holds the session lock (IviSession_Lock) and
// keeps holding it while it uses the interface: *ppv gets no reference of
// its own and stays valid until the lock is released.
ViStatus FindInterfaceLocked(ViSession vi, REFIID riid, void** ppv) noexcept;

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

// What a session's data pointer points to. Its answers are filled and read
// under the session lock only, and released by kvx_close once the session
// is gone, so a thread that holds the lock can use them without references
// of its own.
class SessionLink {
public:
    explicit SessionLink(DWORD cookie) noexcept : cookie_(cookie) {}
    ~SessionLink();
    SessionLink(const SessionLink&) = delete;
    SessionLink& operator=(const SessionLink&) = delete;

    DWORD Cookie() const noexcept { return cookie_; }
    // The object's riid kept so far, or null.
    IUnknown* Answer(REFIID riid) const noexcept {
        for (unsigned i = Home(riid), n = 0; n < kAnswers; i = (i + 1) % kAnswers, ++n) {
            if (answers_[i].itf == nullptr) return nullptr;
            if (answers_[i].iid == riid) return answers_[i].itf;
        }
        return nullptr;
    }
    // Keeps itf, with a reference of its own, as the answer for riid;
    // false when every place is taken (the caller then keeps its own).
    bool Keep(REFIID riid, IUnknown* itf) noexcept;

private:
    static constexpr unsigned kAnswers = 64;
    static unsigned Home(REFIID riid) noexcept { return riid.Data1 % kAnswers; }
    struct Entry {
        IID iid{};
        IUnknown* itf = nullptr;
    };
    DWORD cookie_;
    Entry answers_[kAnswers];
};

inline SessionLink* DataToLink(void* data) noexcept { return static_cast<SessionLink*>(data); }

}  // namespace kvx::ivic
