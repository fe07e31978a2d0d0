// Self-calibration live: the force rule of Initiate and InitiateEx, a run
// followed under the virtual clock, the calibration data members, the
// failed-channel query and the calibration file.
#include <cstring>
#include <string>

#include "selfcal_fixture.h"

namespace kvx::test {
namespace {

class SelfCalLiveTest : public SelfCalTest {
protected:
    void SetUp() override {
        SelfCalTest::SetUp();
        OpenLive();
    }
    // An instrument on long enough for a self-calibration without force.
    void WarmUp() { Emulate("uptime_s", "7200"); }
};

enum class Start { Initiate, InitiateEx };

struct ForceCase {
    const char* what;
    Start start;
    // Passed on as it stands, so a case can also use 1, which is neither VARIANT_TRUE (-1) nor
    // VARIANT_FALSE (0).
    VARIANT_BOOL force;
    bool warm;             // else the instrument itself refuses for warm-up
    ViStatus injected;     // 0: none; else the first `injections` calls fail so
    int injections;
    // Expected number of library calls for the one start; 2 means that it was tried again.
    int calls;
    HRESULT hr;
};

// The second call needs both conditions: the first failed with KVXHW_ERROR_SELFCAL_WARMUP, and
// force is exactly VARIANT_TRUE. With an uptime of 0 and force set, the instrument refuses the
// first call and accepts the second, so the client sees S_OK. A forced start that meets
// KVXHW_ERROR_LOCKED ends after one call, and a second warm-up refusal is returned as the wrapped
// error.
TEST_F(SelfCalLiveTest, OnlyAWarmUpRefusalOfAForcedStartIsTriedOnceMore) {
    const ViStatus warmUp = KVXHW_ERROR_SELFCAL_WARMUP;
    const ForceCase cases[] = {
        {"refused, forced", Start::Initiate, VARIANT_TRUE, false, 0, 0, 2, S_OK},
        {"refused, force 1 is not VARIANT_TRUE", Start::Initiate, 1, false, 0, 0, 1, kWrappedError},
        {"refused, not forced", Start::Initiate, VARIANT_FALSE, false, 0, 0, 1, kWrappedError},
        {"another failure, forced", Start::Initiate, VARIANT_TRUE, true, KVXHW_ERROR_LOCKED, 1, 1, kWrappedError},
        {"refused twice, forced: no third call", Start::Initiate, VARIANT_TRUE, true, warmUp, 2, 2, kWrappedError},
        {"warm, not forced", Start::Initiate, VARIANT_FALSE, true, 0, 0, 1, S_OK},
        {"Ex refused once, forced", Start::InitiateEx, VARIANT_TRUE, true, warmUp, 1, 2, S_OK},
        {"Ex refused, force 1", Start::InitiateEx, 1, true, warmUp, 1, 1, kWrappedError},
        {"Ex refused, not forced", Start::InitiateEx, VARIANT_FALSE, false, 0, 0, 1, kWrappedError},
        {"Ex refused twice, forced", Start::InitiateEx, VARIANT_TRUE, true, warmUp, 2, 2, kWrappedError},
        {"Ex another failure, forced", Start::InitiateEx, VARIANT_TRUE, true, KVXHW_ERROR_LOCKED, 1, 1,
         kWrappedError},
    };
    for (const ForceCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Get<IIviDriverUtility>()->Reset(), S_OK);  // ends the previous run
        Emulate("uptime_s", c.warm ? "7200" : "0");
        const char* function = c.start == Start::Initiate ? "kvxhw_self_cal_init" : "kvxhw_self_cal_init_ex";
        if (c.injected != 0) Fail(function, c.injected, c.injections);
        // Comes after the reset and the set-up of the case, so that only the start itself is
        // counted.
        ClearLog();
        VARIANT_BOOL force = c.force;
        // A value no real up time has, so any write by a failed InitiateEx shows.
        LONG upTime = -12345;
        const HRESULT hr = c.start == Start::Initiate ? SelfCal()->Initiate(force)
                                                      : SelfCal()->InitiateEx(&force, &upTime);
        EXPECT_EQ(hr, c.hr) << TakeErrorInfo().description;
        EXPECT_EQ(Calls(function), c.calls);
        if (c.start == Start::InitiateEx && FAILED(hr)) {
            EXPECT_EQ(force, c.force) << "outputs keep what the client passed";
            EXPECT_EQ(upTime, -12345);
        }
        // Cancels what is left of the injected failure, which could otherwise hit the next case.
        Fail(function, 0, 0);
    }
}

TEST_F(SelfCalLiveTest, InitiateExReportsTheForceAndUpTimeTheLibraryLeft) {
    // 7260 seconds are 121 full minutes, the unit in which the up time is reported.
    Emulate("uptime_s", "7260");
    VARIANT_BOOL force = VARIANT_TRUE;
    LONG upTime = 0;
    ASSERT_EQ(SelfCal()->InitiateEx(&force, &upTime), S_OK);
    EXPECT_EQ(force, VARIANT_TRUE);
    EXPECT_EQ(upTime, 121) << "minutes on";
    // VARIANT_TRUE is a 16-bit -1. Widened with its sign it stays -1; widened without it, the
    // library would get 65535.
    EXPECT_EQ(Sent("kvxhw_self_cal_init_ex"), std::vector<std::string>{"-1"}) << "VARIANT_TRUE goes sign-extended";
}

// An idle instrument already reports status 100 and not running, so 100 alone does not prove that
// a run took place. The check in the middle of the run does that.
TEST_F(SelfCalLiveTest, ARunIsFollowedThroughStatusAndRunningUntilItCompletes) {
    WarmUp();
    auto s = SelfCal();
    // Both variables start with values the idle instrument must not report, so an output left
    // unwritten fails the test.
    VARIANT_BOOL running = VARIANT_TRUE;
    LONG status = -1;
    ASSERT_EQ(s->get_Running(&running), S_OK);
    ASSERT_EQ(s->QueryStatus(&status), S_OK);
    EXPECT_EQ(running, VARIANT_FALSE);
    EXPECT_EQ(status, 100);

    ASSERT_EQ(s->Initiate(VARIANT_FALSE), S_OK);
    ASSERT_EQ(kvxhw_emu_advance(Resource(), 15.0), 0);
    ASSERT_EQ(s->get_Running(&running), S_OK);
    ASSERT_EQ(s->QueryStatus(&status), S_OK);
    EXPECT_EQ(running, VARIANT_TRUE);
    EXPECT_GT(status, 0);
    EXPECT_LT(status, 100);

    // 15 + 16 = 31 virtual seconds since the start, enough for the run to end. No real time
    // passes.
    ASSERT_EQ(kvxhw_emu_advance(Resource(), 16.0), 0);
    ASSERT_EQ(s->get_Running(&running), S_OK);
    ASSERT_EQ(s->QueryStatus(&status), S_OK);
    EXPECT_EQ(running, VARIANT_FALSE);
    EXPECT_EQ(status, 100);
}

// Stored and current data are separate, and the order of the steps matters. Storing again after
// the clear provides the copy that LoadStoredData needs once the current data is gone, and only
// that load makes the last StoreCurrentData possible.
TEST_F(SelfCalLiveTest, CalibrationDataIsClearedStoredAndLoadedInTheInstrument) {
    auto s = SelfCal();
    VARIANT_BOOL stored = VARIANT_FALSE;
    ASSERT_EQ(s->get_StoredDataExists(&stored), S_OK);
    EXPECT_EQ(stored, VARIANT_TRUE);

    ASSERT_EQ(s->ClearStoredData(), S_OK);
    ASSERT_EQ(s->get_StoredDataExists(&stored), S_OK);
    EXPECT_EQ(stored, VARIANT_FALSE);
    EXPECT_EQ(s->ClearStoredData(), kWrappedError) << "nothing stored";
    EXPECT_EQ(s->LoadStoredData(), kWrappedError);

    ASSERT_EQ(s->StoreCurrentData(), S_OK);
    ASSERT_EQ(s->get_StoredDataExists(&stored), S_OK);
    EXPECT_EQ(stored, VARIANT_TRUE);

    ASSERT_EQ(s->ClearCurrentData(), S_OK);
    EXPECT_EQ(s->StoreCurrentData(), kWrappedError) << "no current data";
    ASSERT_EQ(s->LoadStoredData(), S_OK);
    EXPECT_EQ(s->StoreCurrentData(), S_OK);
}

TEST_F(SelfCalLiveTest, FailedChannelsAreReportedAsChannelNumbers) {
    WarmUp();
    auto s = SelfCal();
    com::SafeArrayHolder given = NumberArray({9, 9, 9});
    SAFEARRAY* channels = given.Get();
    ASSERT_EQ(s->QueryFailedChannels(&channels), S_OK);
    (void)given.Release();  // the driver released it
    com::SafeArrayHolder none(channels);
    EXPECT_EQ(Elements(channels), Numbers{}) << "no calibration failed yet";

    // The emulator's keys count from 0, so 4 and 7 must be reported as channels 5 and 8.
    Emulate("selfcal_fail.4", "1");
    Emulate("selfcal_fail.7", "1");
    ASSERT_EQ(s->Initiate(VARIANT_FALSE), S_OK);
    ASSERT_EQ(kvxhw_emu_advance(Resource(), 31.0), 0);
    com::SafeArrayHolder failed;
    ASSERT_EQ(s->QueryFailedChannels(failed.Out()), S_OK);
    EXPECT_EQ(Elements(failed.Get()), (Numbers{5, 8}));

    Fail("kvxhw_get_selfcal_failed_channels");
    // failed still owns this array, so the pointer has to survive the failed query unchanged.
    SAFEARRAY* kept = failed.Get();
    EXPECT_EQ(s->QueryFailedChannels(&kept), kWrappedError);
    EXPECT_EQ(kept, failed.Get()) << "a failure leaves the array alone";
}

// A size beyond 1 MiB is cut to it: no file comes near it, and a caller's
// 2 GB would be allocated and cleared for nothing.
TEST_F(SelfCalLiveTest, TheCalibrationFileBufferIsTheClientsSizeOr1024) {
    // sent holds the file type and the buffer size the library was given. 0 and -3 both fall back
    // to 1024, 4000 passes unchanged, and 2147483647 is cut to 1048576, which is 1024 * 1024.
    struct Case {
        LONG bufferLength;
        const char* sent;
    } cases[] = {{0, "1 1024"}, {-3, "1 1024"}, {4000, "1 4000"}, {2147483647, "1 1048576"}};
    for (const Case& c : cases) {
        ClearLog();
        BStr text;
        ASSERT_EQ(SelfCal()->QueryCalibtationFile(1, c.bufferLength, text.Out()), S_OK) << c.bufferLength;
        EXPECT_EQ(Sent("kvxhw_get_calibration_file"), std::vector<std::string>{c.sent});
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix without scanning the whole file.
        EXPECT_EQ(text.ToUtf8().rfind("KELVIX CAL self ", 0), 0u) << text.ToUtf8();
    }
}

// p points to the string that text owns, so a failed query must neither free nor replace it. The
// second query passes length 0 and so gets the default buffer of 1024, which leaves the unknown
// type as the cause of the failure.
TEST_F(SelfCalLiveTest, AFailedFileQueryLeavesTheTextAlone) {
    BStr text = Text("before");
    BSTR p = text.Get();
    EXPECT_EQ(SelfCal()->QueryCalibtationFile(1, 10, &p), kWrappedError) << "10 bytes do not hold the file";
    EXPECT_EQ(p, text.Get());
    EXPECT_EQ(SelfCal()->QueryCalibtationFile(7, 0, &p), kWrappedError) << "no file of type 7";
    EXPECT_EQ(p, text.Get());
}

// The callback fills all 16 bytes and writes no zero. The driver has to stop at the size it
// passed: looking for a terminator would read beyond the buffer.
TEST_F(SelfCalLiveTest, AFileThatFillsTheBufferWithoutTerminatorEndsAtTheBuffer) {
    LibraryAnswers::calibrationFile = [](ViInt32 size, ViChar text[]) {
        std::memset(text, 'x', static_cast<std::size_t>(size));
        return VI_SUCCESS;
    };
    BStr text;
    ASSERT_EQ(SelfCal()->QueryCalibtationFile(0, 16, text.Out()), S_OK);
    EXPECT_EQ(text.ToUtf8(), std::string(16, 'x'));
}

}  // namespace
}  // namespace kvx::test
