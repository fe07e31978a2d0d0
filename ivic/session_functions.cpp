// Session life cycle and the session utilities. A session is a handle of the
// session registry whose data pointer holds its link (driver_lookup.h): the
// global-interface-table cookie of its driver object and the interfaces
// found so far.
#include <kvx.h>

#include <ivi/ivisession.h>
#include <kvxcom/comptr.hpp>

#include <new>

#include "Kelvix.h"
#include "ivic/driver_lookup.h"
#include "ivic/held_entries.h"
#include "ivic/status.h"

using kvx::com::BStr;
using kvx::com::ComPtr;
using namespace kvx::ivic;

namespace {

constexpr std::string_view kOutOfMemoryText = "Could not allocate necessary memory.";

// Files the initialised driver under a new session. The table's reference is
// the one that keeps the object alive from here on.
ViStatus Publish(IIviDriver* driver, ViSession* vi) noexcept {
    if (const ViStatus st = IviSession_New(vi); st != VI_SUCCESS) return StatusError(0, st);
    ComPtr<IGlobalInterfaceTable> git;
    if (FAILED(GlobalInterfaceTable(&git))) return SessionError(*vi, IVI_ERROR_BASE, kNoTableText);
    DWORD cookie = 0;
    if (FAILED(git->RegisterInterfaceInGlobal(driver, IID_IUnknown, &cookie)))
        return SessionError(*vi, IVI_ERROR_BASE, kRegisterText);
    auto* link = new (std::nothrow) SessionLink(cookie);
    const ViStatus st = link == nullptr ? IVI_ERROR_OUT_OF_MEMORY : IviSession_SetDataPtr(*vi, link);
    if (st != VI_SUCCESS) {
        delete link;
        git->RevokeInterfaceFromGlobal(cookie);  // unreachable otherwise, it would live forever
        return st == IVI_ERROR_OUT_OF_MEMORY ? SessionError(*vi, st, kOutOfMemoryText) : StatusError(*vi, st);
    }
    return VI_SUCCESS;
}

}  // namespace

extern "C" {

ViStatus kvx_InitWithOptions(ViConstRsrc ResourceName, ViBoolean IdQuery, ViBoolean Reset, ViConstString OptionString,
                             ViSession* vi) noexcept {
    if (vi == nullptr) return NullParameter(0, "vi");
    *vi = 0;
    ComPtr<IIviDriver> driver;
    if (const ViStatus st = NewDriver(&driver); st != VI_SUCCESS) return st;
    BStr resource, options;
    if (ResourceName != nullptr && (resource = BStr::FromUtf8(ResourceName)).IsNull())
        return SessionError(0, IVI_ERROR_OUT_OF_MEMORY, kOutOfMemoryText);
    if (OptionString != nullptr && (options = BStr::FromUtf8(OptionString)).IsNull())
        return SessionError(0, IVI_ERROR_OUT_OF_MEMORY, kOutOfMemoryText);
    const HRESULT hr = driver->Initialize(resource.Get(), IdQuery != 0 ? VARIANT_TRUE : VARIANT_FALSE,
                                          Reset != 0 ? VARIANT_TRUE : VARIANT_FALSE, options.Get());
    // No session exists yet: the description goes to the calling thread.
    if (FAILED(hr)) return ConvertStatus(0, hr);
    if (const ViStatus st = Publish(driver.Get(), vi); st != VI_SUCCESS) return st;
    return ConvertStatus(*vi, hr);
}

ViStatus kvx_init(ViConstRsrc ResourceName, ViBoolean IdQuery, ViBoolean Reset, ViSession* vi) noexcept {
    if (vi == nullptr) return NullParameter(0, "vi");
    return kvx_InitWithOptions(ResourceName, IdQuery, Reset, "", vi);
}

ViStatus kvx_close(ViSession vi) noexcept {
    ComPtr<IIviDriver> driver;
    if (const ViStatus st = FindInterface(vi, &driver); st != VI_SUCCESS) return st;
    // The session's error record goes with the session, so the text of a
    // failure from here on is kept for the calling thread, where the caller
    // can still read it. Close goes on when the library session cannot be
    // closed and only describes that failure; it is the caller's all the same.
    const HRESULT hr = driver->Close();
    const ViStatus closed = hr == S_OK ? ConvertDescribedFailure(0) : ConvertStatus(0, hr);
    // The link is read under the session lock: a close on another thread
    // deletes it only once no thread holds the lock.
    if (const ViStatus st = IviSession_Lock(vi, nullptr); st != VI_SUCCESS) return StatusError(vi, st);
    void* data = nullptr;
    const ViStatus found = SessionData(vi, &data);
    const SessionLink* link = found == VI_SUCCESS ? DataToLink(data) : nullptr;
    const DWORD cookie = link != nullptr ? link->Cookie() : 0;
    IviSession_Unlock(vi, nullptr);
    if (found != VI_SUCCESS) return found;
    const char* revokeFailure = nullptr;
    ComPtr<IGlobalInterfaceTable> git;
    if (FAILED(GlobalInterfaceTable(&git)))
        revokeFailure = kNoTableText;
    else if (link == nullptr || FAILED(git->RevokeInterfaceFromGlobal(cookie)))
        revokeFailure = kRevokeText;
    DropHeldEntry(vi);
    const ViStatus disposed = IviSession_Dispose(vi);
    // No thread holds the session lock any more, nor can take it: the link's
    // answers are no one's but the link's.
    if (disposed == VI_SUCCESS) delete link;
    driver.Reset();  // the last reference: the driver object goes with it
    if (closed != VI_SUCCESS) return closed;
    return revokeFailure != nullptr ? SessionError(0, IVI_ERROR_BASE, revokeFailure) : disposed;
}

// The session utilities are the registry's own; a failure of one of them is
// described like any other.
ViStatus kvx_LockSession(ViSession vi, ViBoolean* CallerHasLock) noexcept {
    return StatusError(vi, IviSession_Lock(vi, CallerHasLock));
}

ViStatus kvx_UnlockSession(ViSession vi, ViBoolean* CallerHasLock) noexcept {
    return StatusError(vi, IviSession_Unlock(vi, CallerHasLock));
}

ViStatus kvx_GetError(ViSession vi, ViStatus* ErrorCode, ViInt32 ErrorDescriptionBufferSize,
                      ViChar ErrorDescription[]) noexcept {
    return StatusError(vi, IviSession_GetError(vi, ErrorDescriptionBufferSize, ErrorCode, ErrorDescription));
}

ViStatus kvx_ClearError(ViSession vi) noexcept { return StatusError(vi, IviSession_ClearError(vi)); }

}  // extern "C"
