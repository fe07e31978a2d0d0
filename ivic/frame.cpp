#include "ivic/frame.h"

#include <kvx.h>

#include <cstdio>

namespace kvx::ivic {

namespace {
constexpr std::string_view kOutOfMemoryText = "Could not allocate necessary memory.";
}  // namespace

InText::InText(Frame& f, ViConstString text) noexcept {
    if (text == nullptr || f.failed()) return;
    s_ = com::BStr::FromUtf8(text);
    if (s_.IsNull()) OutOfMemory(f);
}

// A negative count cannot be a size; refusing it keeps the driver from
// seeing an array that the caller never described.
void NegativeCount(Frame& f, std::string_view countName, ViInt32 count) noexcept {
    char text[160];
    std::snprintf(text, sizeof text, "Invalid value (%d) for parameter %.*s.", static_cast<int>(count),
                  static_cast<int>(countName.size()), countName.data());
    f.Fail(KVX_ERROR_INVALID_VALUE, text);
}

void ArrayCopyFailure(ViSession vi, ViStatus status, std::string_view name, bool bufferMissing) noexcept {
    if (bufferMissing) {
        NullParameter(vi, name, status);
        return;
    }
    char text[160];
    std::snprintf(text, sizeof text, "The array for parameter %.*s could not be read.", static_cast<int>(name.size()),
                  name.data());
    SessionError(vi, status, text);
}

void OutOfMemory(Frame& f) noexcept { f.Fail(IVI_ERROR_OUT_OF_MEMORY, kOutOfMemoryText); }

}  // namespace kvx::ivic
