#pragma once
// Small text helpers shared by the message formatting and the option parser.
// "White space" is the C locale's set (blank, tab, CR, LF, VT, FF).

#include <string>
#include <string_view>

namespace kvx {

bool IsBlank(char c) noexcept;
std::string_view TrimBlanks(std::string_view s) noexcept;
// ASCII case mapping; other bytes (UTF-8 sequences included) stay as they are.
std::string ToLowerAscii(std::string_view s);
std::string ToUpperAscii(std::string_view s);
bool EqualsNoCase(std::string_view a, std::string_view b) noexcept;

}  // namespace kvx
