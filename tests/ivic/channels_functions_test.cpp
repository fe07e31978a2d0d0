// The C functions of the channels: each reaches its member of the channel
// collection with the caller's list, and the scan-list query copies what
// fits into the caller's buffer.
#include <functional>
#include <string>
#include <vector>

#include "support/c_session.h"

namespace kvx::test {
namespace {

// Drives a table of C channel functions through one live session on an emulated instrument and
// compares the library calls in its log with expected text. SetUp picks the model before it opens
// the session and clears the log afterwards, so the calls made by opening are not counted. The
// table is walked three times: with good lists, with a channel number out of range, and with a
// null list or a negative size. The last test works on the scan list alone: it configures one,
// reads it back through buffers of several sizes, then appends to it.
class IvicChannelsTest : public IvicTest {
protected:
    void SetUp() override {
        IvicTest::SetUp();
        Emulate("model", "QN-1");
        vi_ = OpenLive();
        ClearLog();
    }
    ViSession vi_ = 0;
};

using CFunction = std::function<ViStatus(ViSession, ViInt32, ViInt32*)>;

// One row per C function. The lambda in call fixes the arguments after the list, so that functions
// with different parameters share one signature; function and sent are the library function and
// the argument text expected in the log.
struct CCase {
    const char* name;
    CFunction call;
    const char* function;
    const char* sent;  // for channels {1, 1, 3}, or {25, 25, 27} for the range
};

// Callers count channels from 1, the library from 0. Per-channel settings keep order and
// duplicates, so {1, 1, 3} goes out as [0,0,2] with count 3, while the scan list drops the
// duplicate and sends [0,2] with count 2. Some values change on the way too: the boolean 7 arrives
// as 1 and the filter value 0 as 4.
const CCase kCases[] = {
    {"kvx_ConfigureChannels", [](ViSession vi, ViInt32 n, ViInt32* c) { return kvx_ConfigureChannels(vi, n, c); },
     "kvxhw_set_scanlist", "[0,2] 2"},
    {"kvx_ConfigureAppendScanList",
     [](ViSession vi, ViInt32 n, ViInt32* c) { return kvx_ConfigureAppendScanList(vi, n, c); }, "kvxhw_set_scanlist",
     "[0,2] 2"},
    {"kvx_ConfigureChannelsConversions",
     [](ViSession vi, ViInt32 n, ViInt32* c) { return kvx_ConfigureChannelsConversions(vi, n, c, 8); },
     "kvxhw_set_channel_conversion", "[0,0,2] 3 8"},
    {"kvx_ConfigureChannelsFilterFrequencies",
     [](ViSession vi, ViInt32 n, ViInt32* c) { return kvx_ConfigureChannelsFilterFrequencies(vi, n, c, 0); },
     "kvxhw_set_filt_freq", "[0,0,2] 3 4"},
    {"kvx_ConfigureChannelsUserCJCTemperatures",
     [](ViSession vi, ViInt32 n, ViInt32* c) { return kvx_ConfigureChannelsUserCJCTemperatures(vi, n, c, -12.5); },
     "kvxhw_set_user_cjc_temp", "[0,0,2] 3 -12.5"},
    {"kvx_ConfigureChannelsUserCJCTemperaturesEnabled",
     [](ViSession vi, ViInt32 n, ViInt32* c) { return kvx_ConfigureChannelsUserCJCTemperaturesEnabled(vi, n, c, 7); },
     "kvxhw_set_user_cjc_enable", "[0,0,2] 3 1"},
    {"kvx_ConfigureChannelsSet0ManualLimitsEnabled",
     [](ViSession vi, ViInt32 n, ViInt32* c) { return kvx_ConfigureChannelsSet0ManualLimitsEnabled(vi, n, c, VI_TRUE); },
     "kvxhw_set_limit_set0_manual", "[0,0,2] 3 1"},
    {"kvx_ConfigureChannelsSet0Limits",
     [](ViSession vi, ViInt32 n, ViInt32* c) { return kvx_ConfigureChannelsSet0Limits(vi, n, c, -1.0, 1.0); },
     "kvxhw_set_limit_set0", "[0,0,2] 3 -1 1"},
    {"kvx_ConfigureChannelsSet1Limits",
     [](ViSession vi, ViInt32 n, ViInt32* c) { return kvx_ConfigureChannelsSet1Limits(vi, n, c, 2.0, 3.0); },
     "kvxhw_set_limit_set1", "[0,0,2] 3 2 3"},
    {"kvx_ChannelsConfigureLinearCorrection",
     [](ViSession vi, ViInt32 n, ViInt32* c) { return kvx_ChannelsConfigureLinearCorrection(vi, n, c, 0.5, 0.125); },
     "kvxhw_set_linear_correction", "[0,0,2] 3 0.5 0.125"},
    {"kvx_ChannelsConfigureRange",
     [](ViSession vi, ViInt32 n, ViInt32* c) { return kvx_ChannelsConfigureRange(vi, n, c, 0.1); },
     "kvxhw_set_channel_range", "[24,24,26] 3 0.10000000000000001"},
    {"kvx_ConfigureOTDEnabled",
     [](ViSession vi, ViInt32 n, ViInt32* c) { return kvx_ConfigureOTDEnabled(vi, n, c, VI_FALSE); },
     "kvxhw_set_OTD_enable", "[0,0,2] 3 0"},
};

TEST_F(IvicChannelsTest, EachFunctionReachesItsMemberWithTheCallersList) {
    for (const CCase& c : kCases) {
        const bool range = std::string(c.function) == "kvxhw_set_channel_range";
        // The range row uses channels 25 and 27, sent as 24 and 26; the other rows use 1 and 3.
        ViInt32 channels[] = {range ? 25 : 1, range ? 25 : 1, range ? 27 : 3};
        ClearLog();
        EXPECT_EQ(c.call(vi_, 3, channels), VI_SUCCESS) << c.name;
        // Comparing with a one-element vector also proves that the library function is called
        // exactly once per list.
        EXPECT_EQ(Sent(c.function), std::vector<std::string>{c.sent}) << c.name;
        // A conversion to zero-based numbers done in place would leave 26 or 2 here.
        EXPECT_EQ(channels[2], range ? 27 : 3) << c.name << ": the caller's array is not changed";
    }
}

TEST_F(IvicChannelsTest, RefusalsComeBackWithTheirSessionError) {
    for (const CCase& c : kCases) {
        if (std::string(c.function) == "kvxhw_set_scanlist") continue;  // the scan list skips bad numbers
        // Channel 2 is good and 52 is one past the last channel, 51. With the good number first,
        // the count of zero calls below shows that the whole list is checked before anything is
        // sent.
        ViInt32 channels[] = {2, 52};
        ClearLog();
        EXPECT_EQ(c.call(vi_, 2, channels), KVX_ERROR_INVALID_VALUE) << c.name;
        const SessionErrorRecord e = ErrorOf(vi_);
        EXPECT_NE(e.text.find("Invalid value '52'"), std::string::npos) << c.name << ": " << e.text;
        EXPECT_NE(e.text.find("parameter 'Channels'"), std::string::npos) << c.name;
        EXPECT_EQ(Calls("*"), 0) << c.name;
    }
}

// A null list reaches the member as a null array, which it refuses; a
// negative size is refused before the driver is contacted.
TEST_F(IvicChannelsTest, NullListsAndNegativeSizesNeverReachTheLibrary) {
    for (const CCase& c : kCases) {
        ClearLog();
        EXPECT_EQ(c.call(vi_, 3, nullptr), KVX_ERROR_UNMAPPED) << c.name;
        ViInt32 channels[] = {1};
        EXPECT_EQ(c.call(vi_, -1, channels), KVX_ERROR_INVALID_VALUE) << c.name;
        EXPECT_EQ(ErrorOf(vi_).text, "Invalid value (-1) for parameter ChannelsBufferSize.") << c.name;
        EXPECT_EQ(Calls("*"), 0) << c.name;
    }
}

TEST_F(IvicChannelsTest, QueryCopiesWhatFits) {
    // Given out of order on purpose: the query returns the list sorted, as {2, 4, 5, 7, 9}.
    ViInt32 channels[] = {9, 2, 7, 4, 5};
    ASSERT_EQ(kvx_ConfigureChannels(vi_, 5, channels), VI_SUCCESS);
    struct Case {
        ViInt32 size;
        std::vector<ViInt32> copied;
    };
    const Case cases[] = {{2, {2, 4}}, {5, {2, 4, 5, 7, 9}}, {8, {2, 4, 5, 7, 9}}, {0, {}}};
    for (const Case& c : cases) {
        // One element more than the size passed, filled with -1, serves as a guard. For size 2 the
        // buffer has three elements and must end as {2, 4, -1}. The extra element also gives size
        // 0 a real pointer.
        std::vector<ViInt32> buffer(static_cast<std::size_t>(c.size) + 1, -1);
        ViInt32 actual = -1;
        EXPECT_EQ(kvx_QueryChannels(vi_, c.size, buffer.data(), &actual), VI_SUCCESS) << c.size;
        // This has to stop the test on a mismatch, because actual is used as the end of a range in
        // the next check.
        ASSERT_EQ(actual, static_cast<ViInt32>(c.copied.size())) << c.size;
        EXPECT_EQ(std::vector<ViInt32>(buffer.begin(), buffer.begin() + actual), c.copied);
        EXPECT_EQ(buffer[static_cast<std::size_t>(c.size)], -1) << "nothing beyond the buffer";
    }
    ViInt32 buffer[4];
    EXPECT_EQ(kvx_QueryChannels(vi_, 4, buffer, nullptr), kNullPointer);
    EXPECT_EQ(ErrorOf(vi_).text, "Parameter RetValActualSize is VI_NULL.");

    ViInt32 append[] = {1};
    ASSERT_EQ(kvx_ConfigureAppendScanList(vi_, 1, append), VI_SUCCESS);
    ViInt32 actual = 0;
    ASSERT_EQ(kvx_QueryChannels(vi_, 4, buffer, &actual), VI_SUCCESS);
    EXPECT_EQ(std::vector<ViInt32>(buffer, buffer + actual), (std::vector<ViInt32>{1, 2, 4, 5}));
    // The append sends the whole merged list, not just the new channel: {1, 2, 4, 5, 7, 9} becomes
    // [0,1,3,4,6,8] with count 6. The last entry is taken because the first configuration logged
    // the same function.
    EXPECT_EQ(Sent("kvxhw_set_scanlist").back(), "[0,1,3,4,6,8] 6");
}

}  // namespace
}  // namespace kvx::test
