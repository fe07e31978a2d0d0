// The exported IviSession_* functions. Nothing may be thrown across this C
// boundary: allocation failures become IVI_ERROR_OUT_OF_MEMORY.
#include "ivi/ivisession.h"

#include <kvxcom/guard.hpp>

#include <new>

#include "session_table.hpp"

namespace {

using kvx::ivi::ErrorRecord;
using kvx::ivi::SessionLock;
using kvx::ivi::SessionSlot;
using kvx::ivi::SessionTable;

template <typename F>
ViStatus guarded(F&& body) noexcept {
    return kvx::com::GuardedAs<ViStatus>(IVI_ERROR_OUT_OF_MEMORY, IVI_ERROR_BASE, static_cast<F&&>(body));
}

ErrorRecord& thread_error() {
    thread_local ErrorRecord record;
    return record;
}

// Runs f on the slot of vi under its state mutex, while the slot still
// serves vi.
template <typename F>
ViStatus with_state(ViSession vi, F&& f) {
    SessionSlot* slot = SessionTable::instance().slot(vi);
    if (slot == nullptr) return IVI_ERROR_INVALID_SESSION_HANDLE;
    std::lock_guard guard(slot->state_mutex);
    if (slot->lock.session() != vi) return IVI_ERROR_INVALID_SESSION_HANDLE;
    return f(*slot);
}

// Runs f on the error record of vi (vi 0: the calling thread's).
template <typename F>
ViStatus with_error_record(ViSession vi, F&& f) {
    if (vi == 0) return f(thread_error());
    return with_state(vi, [&](SessionSlot& slot) { return f(slot.error); });
}

ViStatus lock_status(SessionLock::Result r) {
    switch (r) {
        case SessionLock::Result::ok: return VI_SUCCESS;
        case SessionLock::Result::invalid: return IVI_ERROR_INVALID_SESSION_HANDLE;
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
        SessionSlot* slot = SessionTable::instance().slot(vi);
        if (slot == nullptr) return IVI_ERROR_INVALID_SESSION_HANDLE;
        // Waiting for the holder means no other thread is inside a locked
        // sequence on this session while it disappears.
        if (slot->lock.retire(vi) != SessionLock::Result::ok) return IVI_ERROR_INVALID_SESSION_HANDLE;
        SessionTable::instance().remove(vi, *slot);
        return VI_SUCCESS;
    });
}

ViStatus IviSession_SetDataPtr(ViSession vi, void* dataPtr) {
    return guarded([&] {
        return with_state(vi, [&](SessionSlot& slot) {
            slot.data.store(dataPtr, std::memory_order_release);
            return VI_SUCCESS;
        });
    });
}

// Every C call of the driver asks for the data pointer, so it is read
// without a lock: the value counts when the slot served vi both before and
// after it was read. A session's data pointer is written only while the slot
// serves it, and emptied only after the slot stopped serving it.
ViStatus IviSession_GetDataPtr(ViSession vi, void** dataPtr) {
    const SessionSlot* slot = SessionTable::instance().slot(vi);
    if (slot == nullptr || slot->lock.session() != vi) return IVI_ERROR_INVALID_SESSION_HANDLE;
    if (!dataPtr) return IVI_ERROR_NULL_POINTER;
    void* const data = slot->data.load(std::memory_order_acquire);
    if (slot->lock.session() != vi) return IVI_ERROR_INVALID_SESSION_HANDLE;
    *dataPtr = data;
    return VI_SUCCESS;
}

ViStatus IviSession_Lock(ViSession vi, ViBoolean* callerHasLock) {
    return guarded([&] {
        SessionSlot* slot = SessionTable::instance().slot(vi);
        if (slot == nullptr || slot->lock.session() != vi) return IVI_ERROR_INVALID_SESSION_HANDLE;
        if (callerHasLock && *callerHasLock) return VI_SUCCESS;
        const ViStatus status = lock_status(slot->lock.lock(vi));
        if (status == VI_SUCCESS && callerHasLock) *callerHasLock = VI_TRUE;
        return status;
    });
}

ViStatus IviSession_Unlock(ViSession vi, ViBoolean* callerHasLock) {
    return guarded([&] {
        SessionSlot* slot = SessionTable::instance().slot(vi);
        if (slot == nullptr || slot->lock.session() != vi) return IVI_ERROR_INVALID_SESSION_HANDLE;
        if (callerHasLock && !*callerHasLock) return VI_SUCCESS;
        const ViStatus status = lock_status(slot->lock.unlock(vi));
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
