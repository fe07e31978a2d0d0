// The exported IviSession_* functions. Nothing may be thrown across this C
// boundary: allocation failures become IVI_ERROR_OUT_OF_MEMORY.
#include "ivi/ivisession.h"

#include <new>

#include "session_table.hpp"

namespace {

using kvx::ivi::ErrorRecord;
using kvx::ivi::Session;
using kvx::ivi::SessionLock;
using kvx::ivi::SessionTable;

template <typename F>
ViStatus guarded(F&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return IVI_ERROR_OUT_OF_MEMORY;
    } catch (...) {
        return IVI_ERROR_BASE;
    }
}

ErrorRecord& thread_error() {
    thread_local ErrorRecord record;
    return record;
}

// Runs f on the error record of vi (vi 0: the calling thread's).
template <typename F>
ViStatus with_error_record(ViSession vi, F&& f) {
    if (vi == 0) return f(thread_error());
    auto session = SessionTable::instance().find(vi);
    if (!session) return IVI_ERROR_INVALID_SESSION_HANDLE;
    std::lock_guard guard(session->state_mutex);
    return f(session->error);
}

ViStatus lock_status(SessionLock::Result r) {
    switch (r) {
        case SessionLock::Result::ok: return VI_SUCCESS;
        case SessionLock::Result::retired: return IVI_ERROR_INVALID_SESSION_HANDLE;
        case SessionLock::Result::not_owner: return IVISESSION_ERROR_NOT_LOCKED;
    }
    return IVI_ERROR_BASE;
}

}  // namespace

extern "C" {

ViStatus IviSession_New(ViSession* vi) {
    if (!vi) return IVI_ERROR_NULL_POINTER;
    *vi = 0;
    return guarded([&] {
        const ViSession handle = SessionTable::instance().add();
        if (handle == 0) return IVI_ERROR_OUT_OF_MEMORY;
        *vi = handle;
        return VI_SUCCESS;
    });
}

ViStatus IviSession_Dispose(ViSession vi) {
    return guarded([&] {
        auto session = SessionTable::instance().find(vi);
        if (!session) return IVI_ERROR_INVALID_SESSION_HANDLE;
        // Waiting for the holder means no other thread is inside a locked
        // sequence on this session while it disappears.
        if (session->lock.retire() != SessionLock::Result::ok) return IVI_ERROR_INVALID_SESSION_HANDLE;
        SessionTable::instance().remove(vi);
        return VI_SUCCESS;
    });
}

ViStatus IviSession_SetDataPtr(ViSession vi, void* dataPtr) {
    return guarded([&] {
        auto session = SessionTable::instance().find(vi);
        if (!session) return IVI_ERROR_INVALID_SESSION_HANDLE;
        std::lock_guard guard(session->state_mutex);
        session->data = dataPtr;
        return VI_SUCCESS;
    });
}

ViStatus IviSession_GetDataPtr(ViSession vi, void** dataPtr) {
    return guarded([&] {
        auto session = SessionTable::instance().find(vi);
        if (!session) return IVI_ERROR_INVALID_SESSION_HANDLE;
        if (!dataPtr) return IVI_ERROR_NULL_POINTER;
        std::lock_guard guard(session->state_mutex);
        *dataPtr = session->data;
        return VI_SUCCESS;
    });
}

ViStatus IviSession_Lock(ViSession vi, ViBoolean* callerHasLock) {
    return guarded([&] {
        auto session = SessionTable::instance().find(vi);
        if (!session) return IVI_ERROR_INVALID_SESSION_HANDLE;
        if (callerHasLock && *callerHasLock) return VI_SUCCESS;
        const ViStatus status = lock_status(session->lock.lock());
        if (status == VI_SUCCESS && callerHasLock) *callerHasLock = VI_TRUE;
        return status;
    });
}

ViStatus IviSession_Unlock(ViSession vi, ViBoolean* callerHasLock) {
    return guarded([&] {
        auto session = SessionTable::instance().find(vi);
        if (!session) return IVI_ERROR_INVALID_SESSION_HANDLE;
        if (callerHasLock && !*callerHasLock) return VI_SUCCESS;
        const ViStatus status = lock_status(session->lock.unlock());
        if (status == VI_SUCCESS && callerHasLock) *callerHasLock = VI_FALSE;
        return status;
    });
}

ViStatus IviSession_SetError(ViSession vi, ViStatus code, ViConstString description) {
    return guarded([&] {
        return with_error_record(vi, [&](ErrorRecord& r) {
            r.set(code, description);
            return VI_SUCCESS;
        });
    });
}

ViStatus IviSession_GetError(ViSession vi, ViInt32 bufferSize, ViStatus* code, ViChar description[]) {
    return guarded([&] {
        return with_error_record(vi, [&](ErrorRecord& r) { return r.take(bufferSize, code, description); });
    });
}

ViStatus IviSession_ClearError(ViSession vi) {
    return guarded([&] {
        return with_error_record(vi, [&](ErrorRecord& r) {
            r.clear();
            return VI_SUCCESS;
        });
    });
}

}  // extern "C"
