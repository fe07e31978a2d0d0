#pragma once
// HRESULT to ViStatus for the C boundary, and the session error record that
// carries the description of every failure to kvx_GetError.

#include <ivi/ivisession.h>
#include <kvx.h>
#include <kvxcom/kvxcom.h>

#include <string_view>

namespace kvx::ivic {

// What an HRESULT outside the conversion table becomes (success codes other
// than S_OK included).
inline constexpr ViStatus kUnmappedStatus = KVX_ERROR_UNMAPPED;

// The table lookup alone: no error information is touched.
ViStatus StatusOfHresult(HRESULT hr) noexcept;

// The conversion of a COM call's result for session vi: S_OK gives 0 and
// touches nothing; otherwise the thread's COM error information, when there
// is any, is consumed and its description becomes the session's error record
// (vi 0: the calling thread's) with the converted status.
ViStatus ConvertStatus(ViSession vi, HRESULT hr) noexcept;

// The conversion of a COM call that succeeded although a step of it failed
// and was only described (the driver's Close goes on when the library cannot
// close its session): the thread's COM error information, when there is any,
// is consumed, its description becomes the session's error record with the
// status of the message it was made from, and that status is returned.
// Without error information the result is 0.
ViStatus ConvertDescribedFailure(ViSession vi) noexcept;

// Records `text` as the session's error with `status` and returns `status`.
// A handle that names no session has no record of its own: the text then
// goes to the calling thread's record, where kvx_GetError(VI_NULL) finds it.
ViStatus SessionError(ViSession vi, ViStatus status, std::string_view text) noexcept;

// A failing status with its general text (kvx_error_message's) recorded as
// by SessionError; a status that is not negative is returned untouched.
ViStatus StatusError(ViSession vi, ViStatus status) noexcept;

// IVI_ERROR_NULL_POINTER (or the status given) with "Parameter <name> is
// VI_NULL.".
ViStatus NullParameter(ViSession vi, std::string_view name, ViStatus status = IVI_ERROR_NULL_POINTER) noexcept;

}  // namespace kvx::ivic
