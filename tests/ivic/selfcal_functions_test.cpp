// The C functions of self-calibration and the known-bad channels: each
// reaches its member, a non-zero Force is VARIANT_TRUE for the force rule,
// channel lists go in and come out as channel numbers, and simulated
// sessions answer without the instrument.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/c_session.h"

namespace kvx::test {
namespace {

// Drives the self-calibration and known-bad-channel C functions against an emulated instrument and
// checks both sides of each call: what the caller gets back and which library calls were made.
// SetUp selects the virtual clock, opens a live session and then clears the call log, so counts
// start after the opening traffic. Tests set the emulated uptime when a run must start without
// force; left alone, an unforced start is refused. The simulated fixture at the end uses its own
// session and checks return values alone.
class IvicSelfCalTest : public IvicTest {
protected:
    void SetUp() override {
        IvicTest::SetUp();
        Emulate("clock", "virtual");
        vi_ = OpenLive();
        ClearLog();
    }
    ViSession vi_ = 0;
};

TEST_F(IvicSelfCalTest, EveryFunctionReachesTheInstrument) {
    // With this uptime the unforced kvx_InitiateEx in the last case is accepted; the same call
    // fails in the test that leaves the uptime alone.
    Emulate("uptime_s", "7200");
    // Starting at -1 shows that the calls wrote their results, since 100 and 0 are expected below.
    ViInt32 status = -1, channels[51] = {}, actual = -1;
    ViChar text[4096] = {};
    ViBoolean force = VI_FALSE;
    ViInt32 upTime = 0;
    struct Case {
        const char* name;
        std::function<ViStatus()> call;
        const char* function;
    } cases[] = {
        {"kvx_QuerySelfCalibrationStatus", [&] { return kvx_QuerySelfCalibrationStatus(vi_, &status); },
         "kvxhw_self_cal_get_status"},
        {"kvx_ClearStoredSelfCalibrationData", [&] { return kvx_ClearStoredSelfCalibrationData(vi_); },
         "kvxhw_self_cal_clear_stored"},
        {"kvx_StoreCurrentSelfCalibrationData", [&] { return kvx_StoreCurrentSelfCalibrationData(vi_); },
         "kvxhw_self_cal_store"},
        {"kvx_LoadStoredSelfCalibrationData", [&] { return kvx_LoadStoredSelfCalibrationData(vi_); },
         "kvxhw_self_cal_load"},
        {"kvx_ClearCurrentSelfCalibrationData", [&] { return kvx_ClearCurrentSelfCalibrationData(vi_); },
         "kvxhw_self_cal_clear"},
        {"kvx_QueryCalibtationFile", [&] { return kvx_QueryCalibtationFile(vi_, 0, 0, sizeof text, text); },
         "kvxhw_get_calibration_file"},
        {"kvx_QueryFailedChannels", [&] { return kvx_QueryFailedChannels(vi_, 0, 51, channels, &actual); },
         "kvxhw_get_selfcal_failed_channels"},
        {"kvx_InitiateEx", [&] { return kvx_InitiateEx(vi_, &force, &upTime); }, "kvxhw_self_cal_init_ex"},
    };
    // The cases run in order on one session, so each starts in the state the previous one left,
    // and the calibration run is started last. Clearing the log per case makes the count of 1
    // belong to that call alone.
    for (const Case& c : cases) {
        ClearLog();
        EXPECT_EQ(c.call(), VI_SUCCESS) << c.name << ": " << ErrorText(vi_);
        EXPECT_EQ(Calls(c.function), 1) << c.name;
    }
    EXPECT_EQ(status, 100);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(std::string(text).rfind("KELVIX CAL factory ", 0), 0u) << text;
    EXPECT_EQ(actual, 0);
    // The 7200 emulated seconds are reported as 7200 / 60 = 120.
    EXPECT_EQ(upTime, 120);
}

TEST_F(IvicSelfCalTest, ANonZeroForceRetriesTheWarmUpRefusalOnce) {
    struct Case {
        ViBoolean force;
        int calls;
        ViStatus status;
    } cases[] = {{VI_FALSE, 1, kWrappedDriverError}, {1, 2, VI_SUCCESS}};
    // The reset comes before ClearLog, so its own library calls stay out of the count. Without
    // force the first refusal is final, giving one call; with force a second call follows and
    // succeeds.
    for (const Case& c : cases) {
        ASSERT_EQ(kvx_reset(vi_), VI_SUCCESS);
        ClearLog();
        EXPECT_EQ(kvx_InitiateSelfCalibration(vi_, c.force), c.status) << int{c.force};
        EXPECT_EQ(Calls("kvxhw_self_cal_init"), c.calls) << int{c.force};
    }
}

TEST_F(IvicSelfCalTest, AFailedInitiateExLeavesForceAndUpTime) {
    ViBoolean force = VI_FALSE;
    // 77 is an arbitrary marker that would be lost if the failing call wrote its output.
    ViInt32 upTime = 77;
    EXPECT_EQ(kvx_InitiateEx(vi_, &force, &upTime), kWrappedDriverError);
    EXPECT_EQ(force, VI_FALSE);
    EXPECT_EQ(upTime, 77);
}

TEST_F(IvicSelfCalTest, MarkedChannelsComeBackAsNumbers) {
    // The list mixes a duplicate, 0 and 60 with two usable channels. The call still succeeds: the
    // extra 3 and both out-of-range numbers are dropped and the rest is sorted.
    ViInt32 marks[] = {3, 3, 0, 60, 1};
    ASSERT_EQ(kvx_MarkChannelsKnownBad(vi_, 5, marks), VI_SUCCESS);
    // Channels are numbered from 1 for the caller and from 0 in the library, so 1 and 3 go out as
    // 0 and 2, followed by their count, 2.
    EXPECT_EQ(Sent("kvxhw_mark_channels_as_known_bad"), std::vector<std::string>{"[0,2] 2"});
    ViInt32 channels[51] = {}, actual = -1;
    ASSERT_EQ(kvx_QueryKnownBadChannels(vi_, 51, channels, &actual), VI_SUCCESS);
    EXPECT_EQ(std::vector<ViInt32>(channels, channels + actual), (std::vector<ViInt32>{1, 3}));

    ViInt32 unmark[] = {1};
    ASSERT_EQ(kvx_UnMarkChannelsKnownBad(vi_, 1, unmark), VI_SUCCESS);
    EXPECT_EQ(Sent("kvxhw_unmark_channels_as_known_bad"), std::vector<std::string>{"[0] 1"});
    ASSERT_EQ(kvx_QueryKnownBadChannels(vi_, 51, channels, &actual), VI_SUCCESS);
    // Only the first actual elements are compared, so what the earlier query left in later slots
    // does not matter.
    EXPECT_EQ(std::vector<ViInt32>(channels, channels + actual), (std::vector<ViInt32>{3}));
}

TEST_F(IvicSelfCalTest, TheAttributesFollowARun) {
    Emulate("uptime_s", "7200");
    auto flag = [&](ViAttr attribute) {
        // 7 is neither VI_TRUE nor VI_FALSE, so an attribute read that leaves the value alone
        // fails the comparison.
        ViBoolean value = 7;
        EXPECT_EQ(kvx_GetAttributeViBoolean(vi_, "", attribute, &value), VI_SUCCESS) << ErrorText(vi_);
        return int{value};
    };
    EXPECT_EQ(flag(KVX_ATTR_SELF_CALIBRATION_STORED_DATA_EXISTS), VI_TRUE);
    ASSERT_EQ(kvx_ClearStoredSelfCalibrationData(vi_), VI_SUCCESS);
    EXPECT_EQ(flag(KVX_ATTR_SELF_CALIBRATION_STORED_DATA_EXISTS), VI_FALSE);
    EXPECT_EQ(flag(KVX_ATTR_SELF_CALIBRATION_RUNNING), VI_FALSE);
    ASSERT_EQ(kvx_InitiateSelfCalibration(vi_, VI_FALSE), VI_SUCCESS);
    EXPECT_EQ(flag(KVX_ATTR_SELF_CALIBRATION_RUNNING), VI_TRUE);
}

class IvicSelfCalSimulatedTest : public IvicSimulatedTest {};

TEST_F(IvicSelfCalSimulatedTest, AnswersWithoutTheInstrument) {
    ViInt32 status = -1;
    EXPECT_EQ(kvx_QuerySelfCalibrationStatus(vi, &status), VI_SUCCESS);
    EXPECT_EQ(status, 100);
    EXPECT_EQ(kvx_InitiateSelfCalibration(vi, VI_TRUE), VI_SUCCESS);
    ViInt32 marks[] = {1, 2};
    EXPECT_EQ(kvx_MarkChannelsKnownBad(vi, 2, marks), VI_SUCCESS);
    EXPECT_EQ(kvx_UnMarkChannelsKnownBad(vi, 2, marks), VI_SUCCESS);
    ViInt32 channels[4] = {}, actual = -1;
    EXPECT_EQ(kvx_QueryKnownBadChannels(vi, 4, channels, &actual), VI_SUCCESS);
    EXPECT_EQ(actual, 0) << "no list: the C layer's empty start";
    // Both flags start opposite to the expected answer, so each read has to write its value.
    // Running is expected to be false even though a run was started above.
    ViBoolean stored = VI_FALSE, running = VI_TRUE;
    EXPECT_EQ(kvx_GetAttributeViBoolean(vi, "", KVX_ATTR_SELF_CALIBRATION_STORED_DATA_EXISTS, &stored), VI_SUCCESS);
    EXPECT_EQ(kvx_GetAttributeViBoolean(vi, "", KVX_ATTR_SELF_CALIBRATION_RUNNING, &running), VI_SUCCESS);
    EXPECT_EQ(stored, VI_TRUE);
    EXPECT_EQ(running, VI_FALSE);
}

}  // namespace
}  // namespace kvx::test
