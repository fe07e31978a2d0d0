// Channel lists as typed on kvxscan's command line.
#include "channel_list.h"

#include <gtest/gtest.h>

namespace kvxscan {
namespace {

// Checks ParseChannelList against two tables: texts that give an ascending list without
// duplicates, and texts that throw std::invalid_argument with an exact message. For example "12, 3
// ,1-2,2" gives 1, 2, 3, 12: blanks around a number are ignored and the repeated 2 counts once.
TEST(ChannelListTest, NumbersAndRangesBecomeAnAscendingSet) {
    struct Case {
        const char* text;
        std::vector<int> channels;
    } cases[] = {
        {"1-8,12", {1, 2, 3, 4, 5, 6, 7, 8, 12}},
        {"12, 3 ,1-2,2", {1, 2, 3, 12}},
        {"51", {51}},
        {"7-7", {7}},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseChannelList(c.text), c.channels) << c.text;
}

TEST(ChannelListTest, AnythingElseIsRefusedWithTheBadPartNamed) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "empty entry in the channel list"},
        {"1,,2", "empty entry in the channel list"},
        {"0", "channel 0 is outside 1-51"},
        {"3-52", "channel 52 is outside 1-51"},
        {"8-3", "range '8-3' runs backwards"},
        {"1-", "'1-' is not a channel number or range"},
        {"x", "'x' is not a channel number or range"},
        {"2.5", "'2.5' is not a channel number or range"},
        {"99999999999", "'99999999999' is not a channel number or range"},
    };
    for (const Case& c : cases) {
        try {
            ParseChannelList(c.text);
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here and ends the whole test, leaving the later cases untried.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), c.message) << c.text;
        }
    }
}

}  // namespace
}  // namespace kvxscan
