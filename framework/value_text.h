#pragma once
// Texts of rejected values as they appear in invalid-value messages. The
// printf-style format comes from driver code, but it is checked before use:
// exactly one conversion of the right kind, or the default format instead,
// so a mistaken format can never read a missing or mistyped argument.

#include <cstdint>
#include <string>

namespace kvx {

// One of d, i, o, u, x, X with flags, width and precision; "%d" otherwise.
// Values that fit 32 bits format as 32-bit ints ("%x" of -1 is "ffffffff").
std::string FormatIntegerValue(std::int64_t value, const char* format = "%d");
// One of e, E, f, F, g, G, a, A with flags, width and precision; "%.15g" otherwise.
std::string FormatRealValue(double value, const char* format = "%.15g");
inline const char* BoolValueText(bool value) noexcept { return value ? "True" : "False"; }

}  // namespace kvx
