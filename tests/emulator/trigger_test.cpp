// The arm/trigger model: timed acquisitions, counts, delays, sources.
#include <cmath>
#include <vector>

#include "emu_fixture.h"

namespace kvx::emu::test {
namespace {

// Four empty masks: no line is selected. With the immediate and timer flags off as well, a layer
// is left to software or, for arming, an enabled alarm.
constexpr ViUInt16 kNone[4] = {0, 0, 0, 0};

// Common start for the arm and trigger tests: a scan list of two channels, so each trigger gives
// one short scan. Times are measured on the emulator's clock, which the tests move forward with
// kvxhw_emu_advance.
class TriggerTest : public EmuTest {
 protected:
  // The base set-up comes first because the scan list is set on its session.
  void SetUp() override {
    EmuTest::SetUp();
    ScanList({0, 1});
  }
  // The trigger layer takes timer ticks only.
  void TimerTriggers(double interval) {
    // A failed ASSERT in a helper leaves only the helper; the test that called it is marked failed
    // but runs on.
    ASSERT_EQ(0, kvxhw_set_trig_source_timer(vi_, interval));
  }
  // The last three arguments are the reserved, immediate and timer flags, in the order the getter
  // returns them. Only the immediate flag is left to the caller.
  void ArmSources(const ViUInt16 vtb[4], const ViUInt16 dio[4], const ViUInt16 lan[4], bool immediate) {
    ASSERT_EQ(0, kvxhw_set_arm_sourceEx(vi_, vtb, dio, lan, 0, immediate, 0));
  }
};

TEST_F(TriggerTest, TimedAcquisitionYieldsExactlyNScansAtTheTimerTicks) {
  TimerTriggers(0.25);
  ASSERT_EQ(0, kvxhw_set_trigger_count(vi_, 40));
  ASSERT_EQ(0, kvxhw_set_trigger_delay(vi_, 0.000125));
  double start = Now();
  ASSERT_EQ(0, kvxhw_init_imm(vi_));
  Scans s = Read(40, 60);
  ASSERT_EQ(0, s.status);
  ASSERT_EQ(40, s.count);
  // The first scan comes at the initiate, not one interval later, and the delay is added once to
  // each tick without piling up: scan 3 is due at start + 0.75 + 0.000125 s.
  for (int k = 0; k < 40; ++k) EXPECT_NEAR(start + 0.25 * k + 0.000125, s.Time(k), 1e-6) << k;
  // Reading moved the clock to the last scan and no further, 9.750125 s after the start.
  EXPECT_NEAR(start + 0.25 * 39 + 0.000125, Now(), 1e-6);
  // Ten seconds would hold another 40 ticks of 0.25 s, so a trigger layer still running would show
  // up here.
  ASSERT_EQ(0, kvxhw_emu_advance(rsrc(), 10));
  EXPECT_EQ(0, FifoCount());  // back to idle after the count: nothing more
}

TEST_F(TriggerTest, ImmediateTriggersRunAtTheScanRate) {
  // No trigger source is chosen in this test, so the scan rate alone spaces the scans: 1 / 200 Hz
  // = 0.005 s.
  Set("scan_rate_hz", "200");
  ASSERT_EQ(0, kvxhw_set_trigger_count(vi_, 4));
  double start = Now();
  ASSERT_EQ(0, kvxhw_init_imm(vi_));
  Scans s = Read(4, 1);
  ASSERT_EQ(4, s.count);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(start + 0.005 * k, s.Time(k), 1e-6);
}

TEST_F(TriggerTest, ArmCyclesRepeatTheTriggerLayerAndArmDelayIsHonoured) {
  // Arm: software; trigger count 2 at the timer; arm count 3.
  ArmSources(kNone, kNone, kNone, false);
  ASSERT_EQ(0, kvxhw_set_arm_count(vi_, 3));
  ASSERT_EQ(0, kvxhw_set_arm_delay(vi_, 0.5));
  TimerTriggers(0.1);
  ASSERT_EQ(0, kvxhw_set_trigger_count(vi_, 2));
  ASSERT_EQ(0, kvxhw_init_imm(vi_));
  ASSERT_EQ(0, kvxhw_emu_advance(rsrc(), 10));
  EXPECT_EQ(0, FifoCount());  // waits for an arm
  std::vector<double> arm_times;
  // One arm more than the arm count of 3, to show that the last one has no effect.
  for (int cycle = 0; cycle < 4; ++cycle) {
    arm_times.push_back(Now());
    ASSERT_EQ(0, kvxhw_soft_arm(vi_));
    // A cycle needs 0.5 s of arm delay and 0.1 s to its second scan, so 2 s let it finish before
    // the next arm.
    ASSERT_EQ(0, kvxhw_emu_advance(rsrc(), 2));
  }
  Scans s = Read(10);
  ASSERT_EQ(6, s.count);  // the fourth arm found the instrument idle
  // k / 2 picks the cycle and k % 2 the scan within it. Scan 3 belongs to the second arm and is
  // due 0.5 + 0.1 s after it; the arm delay counts once per cycle, not once per scan.
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(arm_times[k / 2] + 0.5 + 0.1 * (k % 2), s.Time(k), 1e-6) << k;
}

TEST_F(TriggerTest, ContinuousInitiateStartsAgainAfterTheArmCount) {
  ASSERT_EQ(0, kvxhw_set_init_cont(vi_, 1));
  TimerTriggers(1.0);
  ASSERT_EQ(0, kvxhw_set_trigger_count(vi_, 2));
  ASSERT_EQ(0, kvxhw_init_imm(vi_));
  ASSERT_EQ(0, kvxhw_emu_advance(rsrc(), 5.5));
  // A cycle scans at its start and 1 s later, and the next one starts when
  // that scan ends: cycles at 0, 1.001, 2.002, 3.003, 4.004 and 5.005 s give
  // eleven scans up to 5.5 s.
  EXPECT_EQ(11, FifoCount());
  ViBoolean cont = 0;
  ASSERT_EQ(0, kvxhw_get_init_cont(vi_, &cont));
  EXPECT_EQ(1, cont);
  // Abort has to end the continuous restart as well. Five more seconds would otherwise add scans,
  // while the eleven already in the FIFO must stay readable.
  ASSERT_EQ(0, kvxhw_abort(vi_));
  ASSERT_EQ(0, kvxhw_emu_advance(rsrc(), 5));
  EXPECT_EQ(11, FifoCount());
}

TEST_F(TriggerTest, SoftwareTriggerIsAlwaysAcceptedAndIgnoredWhenNotWaiting) {
  // No line, no immediate and no timer: the trigger layer moves on a software trigger alone.
  ASSERT_EQ(0, kvxhw_set_trigger_sourceEx(vi_, kNone, kNone, kNone, 0, 0, 0));
  ASSERT_EQ(0, kvxhw_set_trigger_count(vi_, 2));
  // The early trigger must not be remembered. If it were, it would add a scan after the initiate
  // and the count of 1 below would be wrong.
  ASSERT_EQ(0, kvxhw_soft_trigger(vi_));  // idle: nothing happens
  ASSERT_EQ(0, kvxhw_init_imm(vi_));
  ASSERT_EQ(0, kvxhw_soft_trigger(vi_));
  ASSERT_EQ(0, kvxhw_soft_trigger(vi_));  // still scanning: ignored
  // Half a second lets the first scan finish. Had the second trigger been kept for later, there
  // would be two scans by now.
  ASSERT_EQ(0, kvxhw_emu_advance(rsrc(), 0.5));
  EXPECT_EQ(1, FifoCount());
  ASSERT_EQ(0, kvxhw_soft_trigger(vi_));
  EXPECT_EQ(2, FifoCount());
}

TEST_F(TriggerTest, SettingsOutsideTheirRangesAreRefused) {
  struct Case {
    const char* what;
    ViStatus expected;
    // Holds the result of the call written in the row itself. A braced list is evaluated in order,
    // so all the setters run from top to bottom before the loop compares anything, and an accepted
    // setting stays in force for the reads after it.
    ViStatus actual;
  } cases[] = {
      {"timer 0.5 ms", KVXHW_ERROR_TIMER_INTERVAL, kvxhw_set_trigger_timer(vi_, 0.0005)},
      {"timer 4295 s", KVXHW_ERROR_TIMER_INTERVAL, kvxhw_set_trigger_timer(vi_, 4295)},
      {"timer NaN", KVXHW_ERROR_TIMER_INTERVAL, kvxhw_set_trigger_timer(vi_, NAN)},
      {"source timer 0", KVXHW_ERROR_TIMER_INTERVAL, kvxhw_set_trig_source_timer(vi_, 0)},
      {"timer 1 ms", 0, kvxhw_set_trigger_timer(vi_, 0.001)},
      {"trigger count 0", KVXHW_ERROR_TRIGGER_COUNT, kvxhw_set_trigger_count(vi_, 0)},
      {"arm count -3", KVXHW_ERROR_ARM_COUNT, kvxhw_set_arm_count(vi_, -3)},
      {"trigger delay -1 us", KVXHW_ERROR_TRIGGER_DELAY, kvxhw_set_trigger_delay(vi_, -1e-6)},
      {"trigger delay 4294.1 s", KVXHW_ERROR_TRIGGER_DELAY, kvxhw_set_trigger_delay(vi_, 4294.1)},
      {"arm delay 5000 s", KVXHW_ERROR_ARM_DELAY, kvxhw_set_arm_delay(vi_, 5000)},
      {"arm delay 4294 s", 0, kvxhw_set_arm_delay(vi_, 4294)},
      {"mask bit 8", KVXHW_ERROR_INVALID_MASK,
       kvxhw_set_arm_sourceEx(vi_, std::vector<ViUInt16>{0x100, 0, 0, 0}.data(), kNone, kNone, 0, 1, 0)},
      {"null masks", KVXHW_ERROR_NULL_POINTER, kvxhw_set_trigger_sourceEx(vi_, nullptr, kNone, kNone, 0, 1, 0)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, c.actual) << c.what;
  double v = 0;
  // 1.4 us is accepted, not refused, and reads back as 1 us.
  ASSERT_EQ(0, kvxhw_set_trigger_delay(vi_, 0.0000014));
  ASSERT_EQ(0, kvxhw_get_trigger_delay(vi_, &v));
  EXPECT_DOUBLE_EQ(0.000001, v);  // 1 us resolution
  ASSERT_EQ(0, kvxhw_get_arm_delay(vi_, &v));
  // This is the value of the last accepted row; 5000 s was refused and left no trace.
  EXPECT_EQ(4294.0, v);
}

TEST_F(TriggerTest, SourceConfigurationRoundTripsAndTheTimerSourceTakesOver) {
  // The masks differ between the three groups and between positions, so swapped groups or a
  // shifted index would show.
  ViUInt16 vtb[4] = {0x01, 0x02, 0x04, 0x08}, dio[4] = {0x80, 0, 0, 0x40}, lan[4] = {0x10, 0, 0, 0};
  ASSERT_EQ(0, kvxhw_set_arm_sourceEx(vi_, vtb, dio, lan, 0, 0, 1));
  ViUInt16 a[4], b[4], c[4];
  // 9 is no valid flag value, so a flag the getter failed to write would be noticed.
  ViBoolean reserved = 9, immediate = 9, timer = 9;
  ASSERT_EQ(0, kvxhw_get_arm_sourceEx(vi_, a, b, c, &reserved, &immediate, &timer));
  EXPECT_EQ(std::vector<ViUInt16>(vtb, vtb + 4), std::vector<ViUInt16>(a, a + 4));
  EXPECT_EQ(std::vector<ViUInt16>(dio, dio + 4), std::vector<ViUInt16>(b, b + 4));
  EXPECT_EQ(std::vector<ViUInt16>(lan, lan + 4), std::vector<ViUInt16>(c, c + 4));
  EXPECT_EQ(0, reserved);
  EXPECT_EQ(0, immediate);
  EXPECT_EQ(1, timer);

  // Masks and the immediate flag are set first so that the timer call on the next line has
  // something to displace.
  ASSERT_EQ(0, kvxhw_set_trigger_sourceEx(vi_, vtb, dio, lan, 0, 1, 0));
  // This single call sets the interval, selects the timer, clears the masks and the immediate flag
  // and switches the alarm on; the checks below take these in turn.
  ASSERT_EQ(0, kvxhw_set_trig_source_timer(vi_, 0.02));
  ASSERT_EQ(0, kvxhw_get_trigger_sourceEx(vi_, a, b, c, &reserved, &immediate, &timer));
  EXPECT_EQ(std::vector<ViUInt16>(4, 0), std::vector<ViUInt16>(a, a + 4));
  EXPECT_EQ(0, immediate);
  EXPECT_EQ(1, timer);
  ViBoolean alarm = 0;
  double interval = 0;
  ASSERT_EQ(0, kvxhw_get_alarm_enable(vi_, &alarm));
  EXPECT_EQ(1, alarm);
  ASSERT_EQ(0, kvxhw_get_trigger_timer(vi_, &interval));
  EXPECT_EQ(0.02, interval);
}

TEST_F(TriggerTest, AlarmArmsAtItsTimeAndRepeats) {
  double now = Now();
  // A whole second, because the alarm takes seconds and fraction apart. It lies more than 9 s
  // ahead, so it cannot pass before the instrument is initiated.
  double when = std::floor(now) + 10;
  ASSERT_EQ(0, kvxhw_set_alarm(vi_, when, 0.5, 3.0, 2));
  double s = 0, f = 0, period = 0;
  ViInt32 repeat = 0;
  ASSERT_EQ(0, kvxhw_get_alarm(vi_, &s, &f, &period, &repeat));
  EXPECT_EQ(when, s);
  EXPECT_EQ(0.5, f);
  EXPECT_EQ(3.0, period);
  EXPECT_EQ(2, repeat);
  // The fraction must stay below 1, and neither the seconds nor the repeat count may be negative.
  // A refused call leaves the alarm set above in place, as the scan times at the end show.
  EXPECT_EQ(KVXHW_ERROR_INVALID_ALARM, kvxhw_set_alarm(vi_, when, 1.0, 3.0, 2));
  EXPECT_EQ(KVXHW_ERROR_INVALID_ALARM, kvxhw_set_alarm(vi_, -1, 0, 3.0, 2));
  EXPECT_EQ(KVXHW_ERROR_INVALID_ALARM, kvxhw_set_alarm(vi_, when, 0, 3.0, -1));

  // Arm layer: the alarm (timer flag off, alarm enabled); one scan per arm.
  ArmSources(kNone, kNone, kNone, false);
  ASSERT_EQ(0, kvxhw_set_alarm_enable(vi_, 1));
  // With no limit on arms, the alarm's own repeat count decides how many scans there are.
  ASSERT_EQ(0, kvxhw_set_arm_infinite(vi_, 1));
  ASSERT_EQ(0, kvxhw_init_imm(vi_));
  // The last occurrence is due at most 16.5 s from the start, so 60 s would reveal any repeat
  // beyond the second.
  ASSERT_EQ(0, kvxhw_emu_advance(rsrc(), 60));
  Scans scans = Read(10);
  ASSERT_EQ(3, scans.count);  // the first occurrence and two repeats
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(when + 0.5 + 3.0 * k, scans.Time(k), 1e-6);
}

}  // namespace
}  // namespace kvx::emu::test
