// IVI-C selector expansion: the language, the order of the selected paths,
// the three selector errors with their session texts, and the limits.
#include <gtest/gtest.h>

#include <ivi/ivisession.h>

#include <string>
#include <vector>

#include "ivic/repcaps_selector.h"
#include "framework/repcap/selector.h"

namespace kvx::test {
namespace {

using Paths = std::vector<SelectorPath>;

// ranges is the flag that permits spans such as LAN0-LAN2. paths is the exact expected output,
// order included, and stays empty where an error is expected.
struct Case {
    const char* selector;
    bool ranges;
    ViStatus status;
    Paths paths;
};

class SelectorTest : public ::testing::TestWithParam<Case> {};

TEST_P(SelectorTest, Expands) {
    const Case& c = GetParam();
    // Starts with a path that no case expects, so the call has to replace the output. Appending
    // would leave the stale path in front on success, and returning early without clearing would
    // break the error cases, which expect an empty list.
    Paths paths{{"stale"}};
    EXPECT_EQ(ExpandSelector(c.selector, c.ranges, paths), c.status);
    EXPECT_EQ(paths, c.paths);
}

// Paths come out as from nested loops with the first level outermost: [a,b]:[x,y] gives a:x, a:y,
// b:x, b:y. Range ends are read as numbers, so Ch01-Ch03 loses its leading zeros and gives Ch1 to
// Ch3. Empty entries between commas or colons are dropped.
INSTANTIATE_TEST_SUITE_P(
    Language, SelectorTest,
    ::testing::Values(
        Case{"", true, 0, {{""}}},
        Case{"Channel5", false, 0, {{"Channel5"}}},
        Case{"  TriggerSource!!LXI3 ", false, 0, {{"TriggerSource!!LXI3"}}},
        Case{"a,\tb ,,c", false, 0, {{"a"}, {"b"}, {"c"}}},
        Case{"LAN0-LAN2", true, 0, {{"LAN0"}, {"LAN1"}, {"LAN2"}}},
        Case{" LAN0 -\tLAN2 ", true, 0, {{"LAN0"}, {"LAN1"}, {"LAN2"}}},
        Case{"Ch01-Ch03", true, 0, {{"Ch1"}, {"Ch2"}, {"Ch3"}}},
        Case{"LAN0-l2", true, 0, {{"LAN0"}, {"LAN1"}, {"LAN2"}}},  // the second prefix may be shorter
        Case{"LAN3-LAN3", true, 0, {{"LAN3"}}},
        Case{"A,a", false, 0, {{"A"}, {"a"}}},  // duplicates are case-sensitive
        Case{"a:b::c", false, 0, {{"a", "b", "c"}}},
        Case{"a:x,b:y", false, 0, {{"a", "x"}, {"b", "y"}}},
        Case{"[a,b]:x", false, 0, {{"a", "x"}, {"b", "x"}}},
        Case{"[a,b]:[x,y]", false, 0, {{"a", "x"}, {"a", "y"}, {"b", "x"}, {"b", "y"}}},
        Case{"[LAN0-LAN1]:x", true, 0, {{"LAN0", "x"}, {"LAN1", "x"}}},
        Case{"a\n", false, 0, {{"a"}}}));

// The range limit counts both ends: a0-a65536 would be 65537 names. The limit on the whole result
// is separate: in [a0-a300]:[b0-b300] each range has an acceptable 301 names, but the product is
// 90601 paths. Duplicates are judged after expansion, so LAN0-LAN2,LAN1 fails although no entry is
// written twice. In a:x,y the first entry has two levels and the second one, hence the levels
// error.
INSTANTIATE_TEST_SUITE_P(
    Errors, SelectorTest,
    ::testing::Values(
        Case{"LAN2-LAN0", true, kSelectorRangeInvalid, {}},
        Case{"LAN0-LXI2", true, kSelectorRangeInvalid, {}},
        Case{"LAN0-LANX2", true, kSelectorRangeInvalid, {}},
        Case{"a0-a99999999999", true, kSelectorRangeInvalid, {}},
        Case{"a0-a65536", true, kSelectorRangeInvalid, {}},  // one name more than a range may hold
        Case{"LAN0-LAN2", false, kSelectorBadlyFormed, {}},
        Case{"LAN0,LAN0", false, kSelectorBadlyFormed, {}},
        Case{"[a, a ]", false, kSelectorBadlyFormed, {}},
        Case{"LAN0-LAN2,LAN1", true, kSelectorBadlyFormed, {}},
        Case{"[LAN0,LAN1", false, kSelectorBadlyFormed, {}},
        Case{"[", false, kSelectorBadlyFormed, {}},
        Case{"[]", false, kSelectorBadlyFormed, {}},
        Case{"[a:b]", false, kSelectorBadlyFormed, {}},
        Case{"a b", false, kSelectorBadlyFormed, {}},
        Case{"a-b", true, kSelectorBadlyFormed, {}},
        Case{"a1-2", true, kSelectorBadlyFormed, {}},
        Case{"a,\nb", false, kSelectorBadlyFormed, {}},
        Case{"a.b", false, kSelectorBadlyFormed, {}},
        Case{"a:x,y", false, kSelectorLevelsInvalid, {}},
        Case{":", false, kSelectorLevelsInvalid, {}},
        Case{"  ", false, kSelectorLevelsInvalid, {}},
        Case{"[a0-a300]:[b0-b300]", true, kSelectorTooLarge, {}}));

TEST(SelectorTextTest, EachErrorHasItsText) {
    EXPECT_EQ(SelectorErrorText(kSelectorLevelsInvalid),
              "Invalid or inconsistent number of levels specified in repeated capability selector.");
    EXPECT_EQ(SelectorErrorText(kSelectorRangeInvalid), "Invalid range specified in repeated capability selector.");
    EXPECT_EQ(SelectorErrorText(kSelectorBadlyFormed), "The repeated capability selector is badly-formed.");
    EXPECT_EQ(SelectorErrorText(kSelectorTooLarge), "Could not allocate necessary memory.");
    EXPECT_EQ(SelectorErrorText(0), "");
}

// The function the IVI-C layer calls: first-level names, and a failure set
// as the session's error.
class SessionSelectorTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without a session.
    void SetUp() override { ASSERT_EQ(IviSession_New(&vi_), VI_SUCCESS); }
    void TearDown() override { IviSession_Dispose(vi_); }

    // Code and text come back as a pair, so that one comparison checks both.
    std::pair<ViStatus, std::string> SessionError() {
        ViStatus code = 0;
        char text[256] = {};
        EXPECT_EQ(IviSession_GetError(vi_, sizeof text, &code, text), VI_SUCCESS);
        return {code, text};
    }
    ViSession vi_ = 0;
};

TEST_F(SessionSelectorTest, SelectsFirstLevelNames) {
    std::vector<std::string> names{"stale"};
    ASSERT_EQ(ExpandSessionSelector(vi_, "LAN0-LAN2,DIO1", true, names), VI_SUCCESS);
    EXPECT_EQ(names, (std::vector<std::string>{"LAN0", "LAN1", "LAN2", "DIO1"}));
    // A null selector is not an error: it replaces the four names of the previous call with a
    // single one and leaves the session's error code at 0.
    ASSERT_EQ(ExpandSessionSelector(vi_, nullptr, true, names), VI_SUCCESS);
    EXPECT_EQ(names, (std::vector<std::string>{""}));
    EXPECT_EQ(SessionError(), std::make_pair(ViStatus{0}, std::string()));
}

// The returned status, the code stored in the session and the text for that code must agree. The
// output has to end up empty too, so a caller cannot go on with names from an earlier selection.
TEST_F(SessionSelectorTest, FailuresBecomeTheSessionError) {
    struct {
        const char* selector;
        bool ranges;
        ViStatus status;
    } cases[] = {
        {"a:x,y", true, kSelectorLevelsInvalid},
        {"LAN2-LAN0", true, kSelectorRangeInvalid},
        {"LAN0-LAN2", false, kSelectorBadlyFormed},
    };
    for (const auto& c : cases) {
        std::vector<std::string> names{"stale"};
        EXPECT_EQ(ExpandSessionSelector(vi_, c.selector, c.ranges, names), c.status) << c.selector;
        EXPECT_TRUE(names.empty());
        EXPECT_EQ(SessionError(), std::make_pair(c.status, std::string(SelectorErrorText(c.status)))) << c.selector;
    }
}

}  // namespace
}  // namespace kvx::test
