/* Session registry of the IVI-C layer: handles, one data pointer per session,
 * a re-entrant per-session lock and the last error of each session (and, for
 * session 0, of each calling thread). Usable from C and C++; every function
 * is thread-safe and returns a ViStatus. */
#ifndef KVX_IVI_IVISESSION_H
#define KVX_IVI_IVISESSION_H

#include "ivitypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define IVISESSION_API __attribute__((visibility("default")))
#else
#define IVISESSION_API
#endif

#ifndef IVI_ERROR_BASE
#define IVI_ERROR_BASE ((ViStatus)0xBFFA0000)
#endif
#ifndef IVI_ERROR_OUT_OF_MEMORY
#define IVI_ERROR_OUT_OF_MEMORY ((ViStatus)0xBFFA0056)
#endif
#ifndef IVI_ERROR_NULL_POINTER
#define IVI_ERROR_NULL_POINTER ((ViStatus)0xBFFA0058)
#endif
#ifndef IVI_ERROR_INVALID_SESSION_HANDLE
#define IVI_ERROR_INVALID_SESSION_HANDLE ((ViStatus)0xBFFA1190)
#endif
/* Our own code: IviSession_Unlock by a thread that does not hold the lock. */
#define IVISESSION_ERROR_NOT_LOCKED ((ViStatus)0xBFFA1191)

/* Allocates a new session. Handles are nonzero and never handed out twice
 * in the life of the process. *vi is 0 on failure. */
IVISESSION_API ViStatus IviSession_New(ViSession* vi);

/* Releases the handle with its data pointer and error record. Waits until
 * another thread holding the lock has released it; from the moment Dispose
 * starts, other threads waiting for or asking for the lock fail with
 * IVI_ERROR_INVALID_SESSION_HANDLE. */
IVISESSION_API ViStatus IviSession_Dispose(ViSession vi);

IVISESSION_API ViStatus IviSession_SetDataPtr(ViSession vi, void* dataPtr);
IVISESSION_API ViStatus IviSession_GetDataPtr(ViSession vi, void** dataPtr);

/* Re-entrant: a thread may lock repeatedly and must unlock as often.
 * callerHasLock may be VI_NULL. Otherwise Lock does nothing while it is
 * VI_TRUE and sets it to VI_TRUE when it takes the lock; Unlock does nothing
 * while it is VI_FALSE and sets it to VI_FALSE when it releases the lock. */
IVISESSION_API ViStatus IviSession_Lock(ViSession vi, ViBoolean* callerHasLock);
IVISESSION_API ViStatus IviSession_Unlock(ViSession vi, ViBoolean* callerHasLock);

/* Error record of the session, or with vi 0 of the calling thread. SetError
 * replaces the record (a null description counts as empty). */
IVISESSION_API ViStatus IviSession_SetError(ViSession vi, ViStatus code, ViConstString description);

/* Reads the error record into code (may be VI_NULL) and description.
 * With bufferSize 0 or a null description nothing is written and the result
 * is the size needed (length + 1); the record is kept, so that the caller can
 * ask again with a large enough buffer. With a negative bufferSize or one of
 * at least the size needed the whole text is copied and the result is 0; a
 * smaller buffer receives bufferSize - 1 characters and a terminating null,
 * and the result is the size needed. Whenever text was copied the record is
 * cleared. */
IVISESSION_API ViStatus IviSession_GetError(ViSession vi, ViInt32 bufferSize, ViStatus* code,
                                            ViChar description[]);
IVISESSION_API ViStatus IviSession_ClearError(ViSession vi);

#ifdef __cplusplus
}
#endif

#endif
