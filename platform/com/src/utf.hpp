// Allocation-free pieces of the UTF conversions, for callers that size
// their own buffers (BSTRs, caller arrays).
#pragma once

#include <cstddef>
#include <string_view>

namespace kvx::com {

// Number of UTF-16 units Utf8ToUtf16Into writes for utf8.
size_t Utf16LengthOfUtf8(std::string_view utf8) noexcept;
// Writes exactly Utf16LengthOfUtf8(utf8) units to out (no terminator).
void Utf8ToUtf16Into(std::string_view utf8, char16_t* out) noexcept;

}  // namespace kvx::com
