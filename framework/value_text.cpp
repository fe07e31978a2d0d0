#include "framework/value_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>

namespace kvx {
namespace {

// Output longer than this is cut; no message needs a wider value.
constexpr std::size_t kMaxValueText = 511;

struct Conversion {
    std::string prefix;  // literal text and "%" flags width precision
    char type = 0;
    std::string suffix;  // literal text after the conversion
};

// Splits `format` around its single conversion; false when it has none, more
// than one, a '*' width, or a type outside `allowed`. Length modifiers are
// dropped (the caller supplies its own).
bool ParseConversion(const char* format, std::string_view allowed, Conversion& out) {
    if (format == nullptr) return false;
    std::string_view f(format);
    std::string literal;
    bool found = false;
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%') {
            literal.push_back(f[i]);
            continue;
        }
        if (i + 1 < f.size() && f[i + 1] == '%') {
            literal += "%%";
            ++i;
            continue;
        }
        if (found) return false;
        std::string conversion = "%";
        std::size_t j = i + 1;
        while (j < f.size() && std::strchr("-+ #0", f[j]) != nullptr) conversion.push_back(f[j++]);
        for (int part = 0; part < 2; ++part) {
            if (part == 1) {
                if (j >= f.size() || f[j] != '.') break;
                conversion.push_back(f[j++]);
            }
            std::size_t digits = 0;
            while (j < f.size() && f[j] >= '0' && f[j] <= '9') {
                if (++digits > 3) return false;  // widths beyond 999 are a mistake
                conversion.push_back(f[j++]);
            }
        }
        while (j < f.size() && (f[j] == 'h' || f[j] == 'l' || f[j] == 'L')) ++j;
        if (j >= f.size() || allowed.find(f[j]) == std::string_view::npos) return false;
        out.prefix = literal + conversion;
        out.type = f[j];
        literal.clear();
        found = true;
        i = j;
    }
    out.suffix = literal;
    return found;
}

template <class... Args>
std::string Print(const std::string& format, Args... args) {
    char buffer[kMaxValueText + 1];
    int n = std::snprintf(buffer, sizeof buffer, format.c_str(), args...);
    if (n < 0) return {};
    return std::string(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), kMaxValueText));
}

}  // namespace

std::string FormatIntegerValue(std::int64_t value, const char* format) {
    Conversion c;
    if (!ParseConversion(format, "diouxX", c)) ParseConversion("%d", "d", c);
    const bool fits32 = value >= std::numeric_limits<std::int32_t>::min() &&
                        value <= std::numeric_limits<std::int32_t>::max();
    const bool isSigned = c.type == 'd' || c.type == 'i';
    std::string f = c.prefix + (fits32 ? "" : "ll") + c.type + c.suffix;
    if (fits32) {
        auto v32 = static_cast<std::int32_t>(value);
        return isSigned ? Print(f, static_cast<int>(v32)) : Print(f, static_cast<unsigned>(v32));
    }
    return isSigned ? Print(f, static_cast<long long>(value)) : Print(f, static_cast<unsigned long long>(value));
}

std::string FormatRealValue(double value, const char* format) {
    Conversion c;
    if (!ParseConversion(format, "eEfFgGaA", c)) ParseConversion("%.15g", "g", c);
    return Print(c.prefix + c.type + c.suffix, value);
}

}  // namespace kvx
