// LXI as the driver's arm/trigger, alarm and event areas see it: the event
// log's entries, LAN events arming per line with their own identifiers, the
// alarm firing the trigger layer, and the 1588 time and UTC offset.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "emu_fixture.h"

namespace kvx::emu::test {
namespace {

constexpr ViUInt16 kNone[4] = {0, 0, 0, 0};

class LxiTest : public EmuTest {
 protected:
  void SetUp() override {
    EmuTest::SetUp();
    ScanList({0});
  }
  ViInt32 LogCount() {
    ViInt32 n = -1;
    EXPECT_EQ(0, kvxhw_get_lan_eventlog_count(vi_, &n));
    return n;
  }
  std::string Pop() {
    char entry[256] = "unread";
    EXPECT_EQ(0, kvxhw_pop_logged_LAN_event(vi_, sizeof entry, entry));
    return entry;
  }
};

TEST_F(LxiTest, EventLogRecordsArrivalsOnlyWhileEnabled) {
  ASSERT_EQ(0, kvxhw_emu_lan_event(rsrc(), 1, "EARLY"));
  EXPECT_EQ(0, LogCount());  // off at power-on

  ASSERT_EQ(0, kvxhw_set_lan_eventlog_enabled(vi_, 1));
  ASSERT_EQ(0, kvxhw_emu_advance(rsrc(), 1.25));
  double s = 0, f = 0;
  ASSERT_EQ(0, kvxhw_get_system_time(vi_, &s, &f));
  ASSERT_EQ(0, kvxhw_emu_lan_event(rsrc(), 4, "LXI_GO"));
  ASSERT_EQ(0, kvxhw_emu_advance(rsrc(), 0.000001));
  ASSERT_EQ(0, kvxhw_emu_lan_event(rsrc(), 7, ""));
  ASSERT_EQ(0, kvxhw_set_lan_eventlog_enabled(vi_, 0));
  ASSERT_EQ(0, kvxhw_emu_lan_event(rsrc(), 4, "LATE"));
  EXPECT_EQ(2, LogCount());  // switching off keeps what was logged

  char first[64], second[64];
  std::snprintf(first, sizeof first, "%.0f.%09.0f LAN4 LXI_GO", s, std::round(f * 1e9));
  std::snprintf(second, sizeof second, "%.0f.%09.0f LAN7 ", s, std::round(f * 1e9) + 1000);
  EXPECT_EQ(first, Pop());  // oldest first, stamped with the arrival time
  EXPECT_EQ(second, Pop());
  EXPECT_EQ(0, LogCount());

  ASSERT_EQ(0, kvxhw_set_lan_eventlog_enabled(vi_, 1));
  ASSERT_EQ(0, kvxhw_emu_lan_event(rsrc(), 0, "A"));
  ASSERT_EQ(0, kvxhw_reset(vi_));  // a reset empties the log and switches it off
  EXPECT_EQ(0, LogCount());
  ViBoolean enabled = 9;
  ASSERT_EQ(0, kvxhw_get_lan_eventlog_enabled(vi_, &enabled));
  EXPECT_EQ(0, enabled);
  EXPECT_EQ(KVXHW_ERROR_INVALID_LAN, kvxhw_emu_lan_event(rsrc(), 8, "A"));
  EXPECT_EQ(KVXHW_ERROR_EVENT_ID_TOO_LONG, kvxhw_emu_lan_event(rsrc(), 0, std::string(17, 'x').c_str()));
  EXPECT_EQ(KVXHW_ERROR_NULL_POINTER, kvxhw_emu_lan_event(rsrc(), 0, nullptr));
}

// Each LAN line keeps its own identifier per layer: the arm layer here
// waits on LAN1 (identifier "A") and LAN6 (none: any event), while the
// trigger layer's identifiers only decide what its source state records.
TEST_F(LxiTest, LanEventsArmPerLineWithThatLinesIdentifier) {
  ASSERT_EQ(0, kvxhw_set_arm_lan_eventID(vi_, 1, "A"));
  ASSERT_EQ(0, kvxhw_set_trig_lan_eventID(vi_, 1, "B"));
  ASSERT_EQ(0, kvxhw_set_trig_lan_eventID(vi_, 6, "Z"));
  ViUInt16 lan[4] = {0x02, 0x40, 0, 0};  // rise on LAN1, fall on LAN6
  ASSERT_EQ(0, kvxhw_set_arm_sourceEx(vi_, kNone, kNone, lan, 0, 0, 0));
  ASSERT_EQ(0, kvxhw_set_arm_infinite(vi_, 1));
  ASSERT_EQ(0, kvxhw_init_imm(vi_));
  struct Event {
    int lan;
    const char* id;
    int scans_after;
  } events[] = {
      {1, "B", 0},  // the trigger layer's identifier, not the arm layer's
      {2, "A", 0},  // a line the arm layer does not wait on
      {6, "Q", 1},  // no identifier on LAN6: any event arms
      {1, "A", 2},
  };
  for (const Event& e : events) {
    ASSERT_EQ(0, kvxhw_emu_lan_event(rsrc(), e.lan, e.id));
    ASSERT_EQ(0, kvxhw_emu_advance(rsrc(), 0.01));
    EXPECT_EQ(e.scans_after, FifoCount()) << "LAN" << e.lan << " " << e.id;
  }
  ViInt32 arm = -1, trig = -1;
  ASSERT_EQ(0, kvxhw_get_lan_event_source_state(vi_, &arm, &trig));
  EXPECT_EQ(0x46, arm);   // LAN1 "A", LAN2, LAN6
  EXPECT_EQ(0x06, trig);  // LAN1 "B", LAN2; LAN6 wanted "Z"
  ASSERT_EQ(0, kvxhw_abort(vi_));
  ASSERT_EQ(0, kvxhw_init_imm(vi_));  // initiating starts the record afresh
  ASSERT_EQ(0, kvxhw_get_lan_event_source_state(vi_, &arm, &trig));
  EXPECT_EQ(0, arm | trig);
  char id[32];
  ASSERT_EQ(0, kvxhw_get_arm_lan_eventID(vi_, 6, sizeof id, id));
  EXPECT_STREQ("", id);
  ASSERT_EQ(0, kvxhw_get_trig_lan_eventID(vi_, 6, sizeof id, id));
  EXPECT_STREQ("Z", id);
}

// The trigger layer with its timer flag off takes the alarm's occurrences
// while the alarm is enabled: past ones are skipped, later ones come at
// their exact times.
TEST_F(LxiTest, AlarmTriggersAtItsTimesWhenEnabled) {
  struct Case {
    const char* name;
    bool enabled;
    double offset, period;  // the first occurrence relative to now
    ViInt32 repeat;
    std::vector<double> expected;  // scan times relative to now
  } cases[] = {
      {"future", true, 10.5, 3.0, 2, {10.5, 13.5, 16.5}},
      {"disabled", false, 10.5, 3.0, 2, {}},
      {"partly past", true, -2.5, 1.0, 5, {0.5, 1.5, 2.5}},
      {"single", true, 0.25, 0.0, 7, {0.25}},
  };
  for (const Case& c : cases) {
    double now = Now();
    double at = now + c.offset;
    ASSERT_EQ(0, kvxhw_set_alarm(vi_, std::floor(at), at - std::floor(at), c.period, c.repeat)) << c.name;
    ASSERT_EQ(0, kvxhw_set_trigger_sourceEx(vi_, kNone, kNone, kNone, 0, 0, 0));
    ASSERT_EQ(0, kvxhw_set_alarm_enable(vi_, c.enabled));
    ASSERT_EQ(0, kvxhw_set_trigger_infinite(vi_, 1));
    ASSERT_EQ(0, kvxhw_init_imm(vi_));
    ASSERT_EQ(0, kvxhw_emu_advance(rsrc(), 30));
    Scans s = Read(10);
    ASSERT_EQ(static_cast<int>(c.expected.size()), s.count) << c.name;
    for (int k = 0; k < s.count; ++k) EXPECT_NEAR(now + c.expected[k], s.Time(k), 1e-6) << c.name << " " << k;
    ASSERT_EQ(0, kvxhw_abort(vi_));
  }
}

TEST_F(LxiTest, EventsOfAnotherDomainAreIgnored) {
  ASSERT_EQ(0, kvxhw_set_lan_event_domain(vi_, 12));
  ASSERT_EQ(0, kvxhw_set_lan_eventlog_enabled(vi_, 1));
  ViUInt16 lan[4] = {0x01, 0, 0, 0};
  ASSERT_EQ(0, kvxhw_set_trigger_sourceEx(vi_, kNone, kNone, lan, 0, 0, 0));
  ASSERT_EQ(0, kvxhw_set_trigger_infinite(vi_, 1));
  ASSERT_EQ(0, kvxhw_init_imm(vi_));
  struct Case {
    int domain;
    bool taken;
  } cases[] = {{0, false}, {11, false}, {255, false}, {12, true}, {-1, true}};
  int taken = 0;
  for (const Case& c : cases) {
    ASSERT_EQ(0, kvxhw_emu_lan_event_in_domain(rsrc(), 0, "GO", c.domain)) << c.domain;
    ASSERT_EQ(0, kvxhw_emu_advance(rsrc(), 0.01));
    taken += c.taken;
    EXPECT_EQ(taken, FifoCount()) << c.domain;
    EXPECT_EQ(taken, LogCount()) << c.domain;
  }
  ViInt32 arm = -1, trig = -1;
  ASSERT_EQ(0, kvxhw_abort(vi_));
  ASSERT_EQ(0, kvxhw_init_imm(vi_));
  ASSERT_EQ(0, kvxhw_emu_lan_event_in_domain(rsrc(), 3, "GO", 13));
  ASSERT_EQ(0, kvxhw_get_lan_event_source_state(vi_, &arm, &trig));
  EXPECT_EQ(0, arm | trig);
  for (int bad : {-2, 256}) EXPECT_EQ(KVXHW_ERROR_INVALID_DOMAIN, kvxhw_emu_lan_event_in_domain(rsrc(), 0, "GO", bad));
}

TEST_F(EmuTest, UtcOffsetNeedsAMasterClockSource) {
  Set("utc_offset", "37");
  struct Case {
    const char* master;
    const char* synchronized;
    ViInt32 offset;
  } cases[] = {{"1", "0", 37}, {"0", "1", 37}, {"0", "0", 0}, {"1", "1", 37}};
  for (const Case& c : cases) {
    Set("ptp_master", c.master);
    Set("ptp_synchronized", c.synchronized);
    ViInt32 offset = -1;
    ASSERT_EQ(0, kvxhw_get_utc_offset(vi_, &offset));
    EXPECT_EQ(c.offset, offset) << c.master << c.synchronized;
  }
}

// Under the real clock the 1588 time is the host's UTC time; it never goes
// backwards between reads.
TEST(LxiRealClock, SystemTimeIsTheHostsUtcTime) {
  kvxhw_emu_reset();
  ViSession vi = 0;
  ASSERT_EQ(0, kvxhw_init("TCPIP::ptp-real::INSTR", 0, 0, &vi));
  double before = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  double s0 = 0, f0 = 0, s1 = 0, f1 = 0;
  ASSERT_EQ(0, kvxhw_get_system_time(vi, &s0, &f0));
  ASSERT_EQ(0, kvxhw_get_system_time(vi, &s1, &f1));
  EXPECT_EQ(s0, std::floor(s0));
  EXPECT_TRUE(f0 >= 0.0 && f0 < 1.0);
  EXPECT_NEAR(before, s0 + f0, 60.0);  // the same clock, not a count from start-up
  EXPECT_GE(s1 + f1, s0 + f0);
  kvxhw_emu_reset();
}

}  // namespace
}  // namespace kvx::emu::test
