// Self-calibration, known-bad channels, self test and the system services.
#include <string>
#include <vector>

#include "emu_fixture.h"

namespace kvx::emu::test {
namespace {

// Exercises the instrument's long-running jobs and its service settings: self-calibration, self
// test, channel marks, host lock and system options. Tests shape the emulated instrument with Set,
// start a job, move the virtual clock part of the way and then to its end, and query the state at
// each point. This helper lets them compare channel lists as vectors by running a list getter and
// copying as many entries as it reports.
std::vector<ViInt32> Channels(ViStatus (*get)(ViSession, ViInt32*, ViInt32*), ViSession vi) {
  ViInt32 list[51], count = -1;
  EXPECT_EQ(0, get(vi, list, &count));
  // A count still at -1 after a failing getter gives an empty vector rather than an invalid range.
  return std::vector<ViInt32>(list, list + (count < 0 ? 0 : count));
}

TEST_F(EmuTest, SelfCalibrationNeedsAnHourOfWarmUpUnlessForced) {
  ViInt32 value = 0, force = 0, uptime = -1;
  // The uptime is set in seconds but reported in minutes: 600 s come back as 10.
  Set("uptime_s", "600");
  EXPECT_EQ(KVXHW_ERROR_SELFCAL_WARMUP, kvxhw_self_cal_init_ex(vi_, &force, &uptime));
  EXPECT_EQ(10, uptime);
  ViInt32 percent = 0;
  // A refusal arms a confirmation that holds only for the session's very next call. This harmless
  // query uses it up, so the order of these calls is the point of the test.
  ASSERT_EQ(0, kvxhw_self_cal_get_status(vi_, &percent));  // any call in between...
  EXPECT_EQ(KVXHW_ERROR_SELFCAL_WARMUP, kvxhw_self_cal_init(vi_, &value));  // ...so refused again
  // Asking again with the very next call of the session confirms.
  EXPECT_EQ(0, kvxhw_self_cal_init(vi_, &value));
  EXPECT_EQ(KVXHW_ERROR_SELFCAL_RUNNING, kvxhw_self_cal_init(vi_, &value));
  // Sixty seconds outlast the 30 s a calibration takes, so the next start is not refused as
  // already running.
  ASSERT_EQ(0, kvxhw_emu_advance(rsrc(), 60));

  force = -1;  // any non-zero force
  // The uptime is still far below an hour, so it is the force flag that lets this start at the
  // first request.
  EXPECT_EQ(0, kvxhw_self_cal_init_ex(vi_, &force, &uptime));
  ASSERT_EQ(0, kvxhw_emu_advance(rsrc(), 60));
  // Exactly 3600 s is already enough, so the limit is inclusive.
  Set("uptime_s", "3600");
  EXPECT_EQ(0, kvxhw_self_cal_init(vi_, &value));
  EXPECT_EQ(30, value);  // seconds it will take
}

TEST_F(EmuTest, SelfCalibrationRunsForAWhileAndReportsFailedChannels) {
  // Two hours of uptime get past the warm-up check, so the first request starts the run.
  Set("uptime_s", "7200");
  Set("selfcal_duration_s", "20");
  Set("selfcal_fail.5", "1");
  Set("selfcal_fail.40", "1");
  ViInt32 value = 0, percent = -1;
  ViBoolean running = 9;
  ASSERT_EQ(0, kvxhw_self_cal_init(vi_, &value));
  // Progress is elapsed time over duration: 5 s of 20 s give the 25 percent expected below.
  ASSERT_EQ(0, kvxhw_emu_advance(rsrc(), 5));
  ASSERT_EQ(0, kvxhw_get_calibration_running(vi_, &running));
  EXPECT_EQ(1, running);
  ASSERT_EQ(0, kvxhw_self_cal_get_status(vi_, &percent));
  EXPECT_EQ(25, percent);
  EXPECT_EQ(KVXHW_ERROR_SELFCAL_RUNNING, kvxhw_self_cal_store(vi_));
  // A measurement cannot start during calibration either, and it is refused with the calibration's
  // own error.
  EXPECT_EQ(KVXHW_ERROR_SELFCAL_RUNNING, kvxhw_init_imm(vi_));
  // This brings the total to exactly 20 s, at which point the run counts as finished.
  ASSERT_EQ(0, kvxhw_emu_advance(rsrc(), 15));
  ASSERT_EQ(0, kvxhw_get_calibration_running(vi_, &running));
  EXPECT_EQ(0, running);
  ASSERT_EQ(0, kvxhw_self_cal_get_status(vi_, &percent));
  EXPECT_EQ(100, percent);
  EXPECT_EQ((std::vector<ViInt32>{5, 40}), Channels(kvxhw_get_selfcal_failed_channels, vi_));
  char file[KVXHW_TEXT_BUFFER_SIZE];
  ASSERT_EQ(0, kvxhw_get_calibration_file(vi_, 1, sizeof file, file));
  EXPECT_NE(std::string::npos, std::string(file).find("05 FAIL"));
}

TEST_F(EmuTest, CalibrationDataIsClearedStoredAndLoaded) {
  char file[KVXHW_TEXT_BUFFER_SIZE];
  ViBoolean stored = 0;
  // The instrument starts with a stored calibration, and the load further down depends on it.
  ASSERT_EQ(0, kvxhw_self_cal_is_stored(vi_, &stored));
  EXPECT_EQ(1, stored);
  for (ViInt32 type : {0, 1, 2}) {
    ASSERT_EQ(0, kvxhw_get_calibration_file(vi_, type, sizeof file, file)) << type;
    EXPECT_EQ(0, std::string(file).rfind("KELVIX CAL", 0));
  }
  EXPECT_EQ(KVXHW_ERROR_INVALID_CAL_FILE, kvxhw_get_calibration_file(vi_, 3, sizeof file, file));
  // A buffer that is too small gives an error rather than a shortened text.
  EXPECT_EQ(KVXHW_ERROR_BUFFER_TOO_SMALL, kvxhw_get_calibration_file(vi_, 0, 100, file));

  // Without current data the inputs carry their offset errors.
  Set("temperature.0", "100");
  Set("cjc_temperature", "25");
  double calibrated = Measure(0);
  // Clearing removes the current data only. The stored copy survives, which is why
  // kvxhw_self_cal_load can bring the accuracy back.
  ASSERT_EQ(0, kvxhw_self_cal_clear(vi_));
  EXPECT_EQ(KVXHW_ERROR_NO_CAL_DATA, kvxhw_get_calibration_file(vi_, 1, sizeof file, file));
  EXPECT_EQ(KVXHW_ERROR_NO_CAL_DATA, kvxhw_self_cal_store(vi_));
  double uncalibrated = Measure(0);
  EXPECT_NEAR(100.0, calibrated, 1e-3);
  // The error must be large enough to notice yet below one degree, so both bounds are checked.
  EXPECT_GT(std::fabs(uncalibrated - 100.0), 0.1);
  EXPECT_LT(std::fabs(uncalibrated - 100.0), 1.0);
  ASSERT_EQ(0, kvxhw_self_cal_load(vi_));
  EXPECT_NEAR(100.0, Measure(0), 1e-3);

  // This removes the stored copy while the loaded data stays current, so storing succeeds again at
  // the end.
  ASSERT_EQ(0, kvxhw_self_cal_clear_stored(vi_));
  ASSERT_EQ(0, kvxhw_self_cal_is_stored(vi_, &stored));
  EXPECT_EQ(0, stored);
  EXPECT_EQ(KVXHW_ERROR_NO_STORED_CAL, kvxhw_self_cal_clear_stored(vi_));
  EXPECT_EQ(KVXHW_ERROR_NO_STORED_CAL, kvxhw_self_cal_load(vi_));
  ASSERT_EQ(0, kvxhw_self_cal_store(vi_));
  ASSERT_EQ(0, kvxhw_self_cal_is_stored(vi_, &stored));
  EXPECT_EQ(1, stored);
}

TEST_F(EmuTest, KnownBadMarksAreASetOfExistingChannels) {
  ViInt32 mark[] = {7, 2, 7};
  ASSERT_EQ(0, kvxhw_mark_channels_as_known_bad(vi_, mark, 3));
  EXPECT_EQ((std::vector<ViInt32>{2, 7}), Channels(kvxhw_get_known_bad_channels, vi_));
  // Channel 3 exists and 49 does not. One wrong entry refuses the whole call, so 3 stays unmarked
  // as well.
  ViInt32 missing[] = {3, 49};
  EXPECT_EQ(KVXHW_ERROR_INVALID_CHANNEL, kvxhw_mark_channels_as_known_bad(vi_, missing, 2));
  EXPECT_EQ(KVXHW_ERROR_INVALID_COUNT, kvxhw_mark_channels_as_known_bad(vi_, mark, -1));
  EXPECT_EQ((std::vector<ViInt32>{2, 7}), Channels(kvxhw_get_known_bad_channels, vi_));
  // A count of 1 takes only the first entry, channel 7. Marking had dropped 2 and 7 from the scan
  // list, which therefore still holds 48 - 2 = 46 channels.
  ASSERT_EQ(0, kvxhw_unmark_channels_as_known_bad(vi_, mark, 1));
  EXPECT_EQ((std::vector<ViInt32>{2}), Channels(kvxhw_get_known_bad_channels, vi_));
  // Unmarking does not put a channel back into the scan list.
  EXPECT_EQ(46u, Channels(kvxhw_get_scanlist, vi_).size());
}

TEST_F(EmuTest, SelfTestExistsOnSomeModelsOnly) {
  // The values 5 and "untouched" are markers: a model without self test returns a warning and must
  // leave both outputs alone.
  ViInt16 result = 5;
  char message[KVXHW_TEXT_BUFFER_SIZE] = "untouched";
  EXPECT_EQ(KVXHW_WARN_SELF_TEST_NOT_SUPPORTED, kvxhw_self_test(vi_, &result, message));
  EXPECT_EQ(KVXHW_WARN_SELF_TEST_NOT_SUPPORTED, kvxhw_self_test_init(vi_));
  EXPECT_EQ(5, result);
  EXPECT_STREQ("untouched", message);

  // The model can change under an open session, so the same handle now has a self test.
  Set("model", "QN-1");
  ASSERT_EQ(0, kvxhw_self_test(vi_, &result, message));
  EXPECT_EQ(0, result);
  Set("self_test_fail", "1");
  ASSERT_EQ(0, kvxhw_self_test_init(vi_));
  ViBoolean running = 0;
  ViInt32 percent = 0;
  // Four seconds give 40 percent, so the test lasts 10 s and the further 6 s below complete it.
  ASSERT_EQ(0, kvxhw_emu_advance(rsrc(), 4));
  ASSERT_EQ(0, kvxhw_get_self_test_running(vi_, &running, &percent));
  EXPECT_EQ(1, running);
  EXPECT_EQ(40, percent);
  EXPECT_EQ(KVXHW_ERROR_SELF_TEST_RUNNING, kvxhw_get_self_test_result(vi_, &result, message));
  ASSERT_EQ(0, kvxhw_emu_advance(rsrc(), 6));
  ASSERT_EQ(0, kvxhw_get_self_test_running(vi_, &running, &percent));
  EXPECT_EQ(0, running);
  EXPECT_EQ(100, percent);
  // The call itself succeeds; the failed test is reported through the result value and the
  // message.
  ASSERT_EQ(0, kvxhw_get_self_test_result(vi_, &result, message));
  EXPECT_EQ(1, result);
  EXPECT_NE(std::string::npos, std::string(message).find("failed"));
}

TEST_F(EmuTest, HostLockReservesTheInstrumentForOneSession) {
  ViSession other = 0;
  // A second session on the same instrument is needed to see the lock from outside.
  ASSERT_EQ(0, kvxhw_init(rsrc(), 0, 0, &other));
  ViBoolean locked = 9, mine = 9;
  ASSERT_EQ(0, kvxhw_lock(vi_));
  ASSERT_EQ(0, kvxhw_check_lock(other, &locked, &mine));
  EXPECT_EQ(1, locked);
  EXPECT_EQ(0, mine);
  ASSERT_EQ(0, kvxhw_check_lock(vi_, &locked, &mine));
  EXPECT_EQ(1, mine);
  EXPECT_EQ(KVXHW_ERROR_LOCKED, kvxhw_lock(other));
  EXPECT_EQ(KVXHW_ERROR_NOT_LOCK_OWNER, kvxhw_unlock(other));
  EXPECT_EQ(KVXHW_ERROR_LOCKED, kvxhw_set_trigger_count(other, 3));  // writes refused
  ViInt32 count = 0;
  EXPECT_EQ(0, kvxhw_get_trigger_count(other, &count));  // reads allowed
  // Any session may break the lock, here one that does not own it, and writes from it then work at
  // once.
  ASSERT_EQ(0, kvxhw_break_lock(other));
  ASSERT_EQ(0, kvxhw_set_trigger_count(other, 3));
  ASSERT_EQ(0, kvxhw_lock(other));
  // The closing session holds the lock at this moment, so a lock that outlived it would still show
  // up in the next check.
  ASSERT_EQ(0, kvxhw_close(other));  // closing lets go
  ASSERT_EQ(0, kvxhw_check_lock(vi_, &locked, &mine));
  EXPECT_EQ(0, locked);
}

TEST_F(EmuTest, SystemSettingsAndTheirRanges) {
  ViInt32 v = -1;
  // 255 is the highest domain accepted. The refused 256 leaves it in place, as the getter shows.
  ASSERT_EQ(0, kvxhw_set_lan_event_domain(vi_, 255));
  EXPECT_EQ(KVXHW_ERROR_INVALID_DOMAIN, kvxhw_set_lan_event_domain(vi_, 256));
  ASSERT_EQ(0, kvxhw_get_lan_event_domain(vi_, &v));
  EXPECT_EQ(255, v);
  EXPECT_EQ(KVXHW_ERROR_NOT_SUPPORTED, kvxhw_set_shield_gnd_config(vi_, 1));  // QM model
  EXPECT_EQ(KVXHW_ERROR_NOT_SUPPORTED, kvxhw_get_shield_gnd_config(vi_, &v));
  // Shield grounding depends on the model: the same calls that were refused before now work, with
  // 2 accepted and 3 out of range.
  Set("model", "QN-2");
  ASSERT_EQ(0, kvxhw_set_shield_gnd_config(vi_, 2));
  EXPECT_EQ(KVXHW_ERROR_INVALID_SHIELD_GND, kvxhw_set_shield_gnd_config(vi_, 3));
  ASSERT_EQ(0, kvxhw_get_shield_gnd_config(vi_, &v));
  EXPECT_EQ(2, v);
  EXPECT_EQ(0, kvxhw_set_communication_timeout(vi_, 25000));
  EXPECT_EQ(KVXHW_ERROR_INVALID_TIMEOUT, kvxhw_set_communication_timeout(vi_, 0));
  ViBoolean fan = 0;
  ASSERT_EQ(0, kvxhw_get_fan_running(vi_, &fan));
  EXPECT_EQ(1, fan);
  Set("fan_running", "0");
  ASSERT_EQ(0, kvxhw_get_fan_running(vi_, &fan));
  EXPECT_EQ(0, fan);
}

TEST_F(EmuTest, ResetTriggerArmEndsTheAcquisitionAndRestoresTheLayers) {
  ASSERT_EQ(0, kvxhw_set_trigger_infinite(vi_, 1));
  ASSERT_EQ(0, kvxhw_set_arm_count(vi_, 4));
  ASSERT_EQ(0, kvxhw_set_filt_freq(vi_, std::vector<ViInt32>{1}.data(), 1, 40.0));
  ASSERT_EQ(0, kvxhw_init_imm(vi_));
  ASSERT_EQ(0, kvxhw_reset_trigger_arm(vi_));
  // A running acquisition with an infinite trigger would add scans during this second, so a count
  // of 1 proves that the reset ended it.
  ASSERT_EQ(0, kvxhw_emu_advance(rsrc(), 1));
  ViInt32 count = 0;
  ASSERT_EQ(0, kvxhw_get_fifo_count(vi_, &count));
  EXPECT_EQ(1, count);  // stopped after the first scan
  ASSERT_EQ(0, kvxhw_get_arm_count(vi_, &count));
  // The arm count is back at its default of 1 instead of the 4 set above.
  EXPECT_EQ(1, count);
  double hz = 0;
  ASSERT_EQ(0, kvxhw_get_filt_freq(vi_, 1, &hz));
  EXPECT_EQ(40.0, hz);  // channel settings untouched
}

}  // namespace
}  // namespace kvx::emu::test
