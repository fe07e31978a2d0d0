// Rejected values are formatted with the caller's printf-style format, but a
// format that does not fit the value must never reach printf.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "framework/value_text.h"

namespace kvx {
namespace {

TEST(ValueText, IntegerFormats) {
    struct Case {
        const char* format;
        std::int64_t value;
        const char* expected;
    };
    for (const Case& c : {
             Case{"%d", 256, "256"},
             Case{"%d", -1, "-1"},
             Case{"%x", -1, "ffffffff"},
             Case{"%08X", 255, "000000FF"},
             Case{"%ld", 5000000000, "5000000000"},
             Case{"0x%04hx!", 10, "0x000a!"},
             Case{"100%% %+d", 3, "100% +3"},
             // Formats that do not hold exactly one integer conversion fall back to "%d".
             Case{"%s", 7, "7"},
             Case{"%d %d", 7, "7"},
             Case{"%n", 7, "7"},
             Case{"%*d", 7, "7"},
             Case{"%f", 7, "7"},
             Case{"no conversion", 7, "7"},
             Case{"%", 7, "7"},
             Case{"%9999d", 7, "7"},
             Case{nullptr, 7, "7"},
         })
        EXPECT_EQ(FormatIntegerValue(c.value, c.format), c.expected) << (c.format ? c.format : "null");
}

TEST(ValueText, RealFormats) {
    struct Case {
        const char* format;
        double value;
        const char* expected;
    };
    for (const Case& c : {
             Case{"%.15g", 1e-7, "1e-07"},
             Case{"%.15g", 0.1, "0.1"},
             Case{"%.2f", 2.345, "2.35"},
             Case{"%lf", 1.5, "1.500000"},
             Case{"%d", 1.5, "1.5"},
             Case{"%s", 1.5, "1.5"},
         })
        EXPECT_EQ(FormatRealValue(c.value, c.format), c.expected) << c.format;
    // Very long output is cut rather than overrunning anything.
    EXPECT_EQ(FormatRealValue(std::numeric_limits<double>::max(), "%.300f").size(), 511u);
}

}  // namespace
}  // namespace kvx
