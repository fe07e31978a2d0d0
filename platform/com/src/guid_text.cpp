// GUID text conversion shared by the string functions, the class lookup
// and the registration code.
#include "guid_text.hpp"

#include <cstdio>

namespace kvx::com {
namespace {

// Converts GUIDs to and from their braced text. Both ParseGuid overloads run Parse, which checks
// length and punctuation, reads 16 digit pairs through Hex, and writes the result only after every
// pair has passed, so a failed parse leaves *out as it was. Hex gives -1 for anything but a hex
// digit.
int Hex(char32_t c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}

template <class Char>
bool Parse(std::basic_string_view<Char> s, GUID* out) noexcept {
    // Positions of the hex digit pairs of the 16 bytes, in text order.
    static constexpr int kPairs[16] = {1, 3, 5, 7, 10, 12, 15, 17, 20, 22, 25, 27, 29, 31, 33, 35};
    if (s.size() != 38 || s[0] != '{' || s[37] != '}' || s[9] != '-' || s[14] != '-' || s[19] != '-' || s[24] != '-')
        return false;
    uint8_t b[16];
    for (int i = 0; i < 16; ++i) {
        const int hi = Hex(static_cast<char32_t>(s[kPairs[i]])), lo = Hex(static_cast<char32_t>(s[kPairs[i] + 1]));
        if (hi < 0 || lo < 0) return false;
        b[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    // The leading text byte becomes the highest, whatever the host's byte order: "12345678" gives
    // Data1 0x12345678. Data4 is a plain byte array and keeps the text order.
    out->Data1 = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
    out->Data2 = static_cast<uint16_t>((b[4] << 8) | b[5]);
    out->Data3 = static_cast<uint16_t>((b[6] << 8) | b[7]);
    for (int i = 0; i < 8; ++i) out->Data4[i] = b[8 + i];
    return true;
}

}  // namespace

std::string GuidToString(const GUID& g) {
    // The text takes 38 characters and a terminator, 39 in all.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

std::u16string GuidToString16(const GUID& guid) {
    const std::string s = GuidToString(guid);
    // The text is pure ASCII, so widening each char gives valid UTF-16.
    return std::u16string(s.begin(), s.end());
}

bool ParseGuid(std::u16string_view text, GUID* out) noexcept { return Parse(text, out); }
bool ParseGuid(std::string_view text, GUID* out) noexcept { return Parse(text, out); }

}  // namespace kvx::com
