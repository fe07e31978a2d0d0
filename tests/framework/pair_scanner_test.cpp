// The pair scanner must yield exactly the successive matches of
// [^,=]+=[^,=]+ that a regular-expression search would find.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/pair_scanner.h"

namespace kvx {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs Scan(std::string_view text) {
    Pairs out;
    PairScanner s(text);
    while (auto m = s.Next()) {
        EXPECT_EQ(text.substr(m->offset, m->length()), std::string(m->name) + "=" + std::string(m->value));
        out.emplace_back(m->name, m->value);
    }
    return out;
}

struct ScanCase {
    const char* text;
    Pairs expected;
};

class PairScannerTest : public testing::TestWithParam<ScanCase> {};

TEST_P(PairScannerTest, YieldsSuccessiveMatches) { EXPECT_EQ(Scan(GetParam().text), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Cases, PairScannerTest,
    testing::Values(ScanCase{"", {}}, ScanCase{"no pairs here, at all", {}},
                    ScanCase{"Simulate=true, RangeCheck=false", {{"Simulate", "true"}, {" RangeCheck", "false"}}},
                    // Blanks belong to the runs; trimming is the caller's business.
                    ScanCase{" a = b ,c=d", {{" a ", " b "}, {"c", "d"}}},
                    // A second '=' ends the value; the rest is no pair.
                    ScanCase{"a=b=c,d=e", {{"a", "b"}, {"d", "e"}}},
                    ScanCase{"Model:QM-2", {}}, ScanCase{"=x,a=,=,,b==c", {}},
                    ScanCase{"x,a=,y=z", {{"y", "z"}}}, ScanCase{"word a=b", {{"word a", "b"}}},
                    ScanCase{"a=b,", {{"a", "b"}}}));

TEST(PairScanner, LongInputIsScannedInOnePass) {
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "k=v,";
    text += std::string(200000, 'x') + "=" + std::string(200000, 'y');
    Pairs got = Scan(text);
    ASSERT_EQ(got.size(), 20001u);
    EXPECT_EQ(got.back().first.size(), 200000u);
    EXPECT_EQ(got.back().second.size(), 200000u);
}

}  // namespace
}  // namespace kvx
