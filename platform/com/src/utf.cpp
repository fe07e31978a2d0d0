// UTF-8 <-> UTF-16 conversion used by every text boundary of the runtime.
// Malformed input never fails a conversion: each bad unit becomes U+FFFD,
// as the WHATWG decoder does, and nothing past the given range is read.
#include "utf.hpp"

#include <kvxcom/comptr.hpp>

namespace kvx::com {
namespace {

// Converts text in two steps: a decoder turns the input into code points, and an encoder writes
// each one in the other form. The ForEach templates drive the decoding and pass code points to a
// sink, so counting and writing UTF-16 share one decoder and cannot disagree about length. The
// decoders yield no surrogate values and nothing above U+10FFFF, and the encoders rely on that
// without checking.
constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point starting at s[i] (i < n) and advances i.
char32_t DecodeUtf8(const unsigned char* s, size_t n, size_t& i) noexcept {
    const unsigned char b0 = s[i];
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int need = 0;
    char32_t cp = 0;
    // The range for the next continuation byte. Some lead bytes narrow it for the second byte,
    // which rejects overlong forms, surrogates and values that are too large before they are
    // assembled.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;  // overlong
        if (b0 == 0xED) hi = 0x9F;  // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;  // overlong
        if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
        // Covers stray continuation bytes, C0 and C1, and F5 upwards. Advancing is essential, as
        // the calling loop would otherwise never end.
        ++i;
        return kReplacement;
    }
    ++i;
    for (int k = 0; k < need; ++k) {
        // The bounds test must come first. E2 82 41 gives one U+FFFD for the first two bytes, and
        // 41 is then decoded as "A".
        if (i >= n || s[i] < lo || s[i] > hi) return kReplacement;  // the bad byte starts the next unit
        // Each byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (s[i] & 0x3F);
        ++i;
        lo = 0x80;
        hi = 0xBF;
    }
    return cp;
}

template <class Sink>
void ForEachUtf8CodePoint(std::string_view utf8, Sink&& sink) {
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    size_t i = 0;
    while (i < utf8.size()) sink(DecodeUtf8(s, utf8.size(), i));
}

template <class Sink>
void ForEachUtf16CodePoint(std::u16string_view utf16, Sink&& sink) {
    size_t i = 0;
    const size_t n = utf16.size();
    while (i < n) {
        char32_t c = utf16[i++];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i < n && utf16[i] >= 0xDC00 && utf16[i] <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. An unpaired high surrogate
                // consumes one unit, so the unit after it is still decoded by itself.
                c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i] - 0xDC00);
                ++i;
            } else {
                c = kReplacement;
            }
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            c = kReplacement;
        }
        sink(c);
    }
}

// Must agree with PutUtf16, because buffers are sized from this count.
size_t Utf16Units(char32_t cp) noexcept { return cp >= 0x10000 ? 2 : 1; }

char16_t* PutUtf16(char16_t* out, char32_t cp) noexcept {
    if (cp >= 0x10000) {
        cp -= 0x10000;
        *out++ = static_cast<char16_t>(0xD800 + (cp >> 10));
        *out++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
        *out++ = static_cast<char16_t>(cp);
    }
    return out;
}

// The thresholds choose the shortest form, so U+20AC takes three bytes: E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

size_t Utf16LengthOfUtf8(std::string_view utf8) noexcept {
    size_t units = 0;
    ForEachUtf8CodePoint(utf8, [&](char32_t cp) { units += Utf16Units(cp); });
    return units;
}

// The caller must provide room for Utf16LengthOfUtf8(utf8) units; there is no bounds check, and no
// terminator is written.
void Utf8ToUtf16Into(std::string_view utf8, char16_t* out) noexcept {
    ForEachUtf8CodePoint(utf8, [&](char32_t cp) { out = PutUtf16(out, cp); });
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out(Utf16LengthOfUtf8(utf8), u'\0');
    Utf8ToUtf16Into(utf8, out.data());
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    // A lower bound that is exact for ASCII; other text makes the string grow, as U+20AC is one
    // unit but three bytes.
    out.reserve(utf16.size());
    ForEachUtf16CodePoint(utf16, [&](char32_t cp) { AppendUtf8(out, cp); });
    return out;
}

}  // namespace kvx::com
