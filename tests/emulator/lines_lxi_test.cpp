// Trigger bus and digital I/O lines as outputs and as sources, limit events,
// LAN events with their identifiers, the event log and the 1588 clock.
#include <cstring>
#include <string>
#include <vector>

#include "emu_fixture.h"

namespace kvx::emu::test {
namespace {

// Feeds line levels, pulses and LAN events into the emulated instrument and reads the outcome from
// the FIFO count, the input masks or the event log. A source is chosen by four mask words with one
// bit per line: word 0 detects rising edges, word 1 falling edges and word 2 a high level, and
// kNone selects nothing. TriggerOn starts an endless acquisition on channel 0 in which an accepted
// event takes one scan, so FifoCount serves as an event counter. The tests advance the clock to
// let a scan finish, and abort before calling TriggerOn again.
constexpr ViUInt16 kNone[4] = {0, 0, 0, 0};

class LinesTest : public EmuTest {
 protected:
  void SetUp() override {
    // The base has to run first, because ScanList needs the session it opens.
    EmuTest::SetUp();
    ScanList({0});
  }
  // The trigger layer waits for the given sources only; infinite triggers.
  void TriggerOn(const ViUInt16 vtb[4], const ViUInt16 dio[4], const ViUInt16 lan[4]) {
    ASSERT_EQ(0, kvxhw_set_trigger_sourceEx(vi_, vtb, dio, lan, 0, 0, 0));
    ASSERT_EQ(0, kvxhw_set_trigger_infinite(vi_, 1));
    // Comes last, as the sources and the trigger count must be in place when the acquisition
    // starts.
    ASSERT_EQ(0, kvxhw_init_imm(vi_));
  }
};

TEST_F(LinesTest, OutputsDriveTheLinesAndMasksAreChecked) {
  ASSERT_EQ(0, kvxhw_set_dio_output(vi_, 0x0F));
  ASSERT_EQ(0, kvxhw_set_dio_output_enable(vi_, 0x03));
  EXPECT_EQ(KVXHW_ERROR_INVALID_PROPERTY_VALUE, kvxhw_emu_set(rsrc(), "dio_input", "0xF0"));  // decimal only
  ViInt32 m = -1;
  ASSERT_EQ(0, kvxhw_get_dio_input(vi_, &m));
  EXPECT_EQ(0x03, m);
  Set("dio_input", "192");
  ASSERT_EQ(0, kvxhw_get_dio_input(vi_, &m));
  EXPECT_EQ(0xC3, m);  // own outputs on 0-1, the outside on 6-7
  ASSERT_EQ(0, kvxhw_set_vtb_wiredor(vi_, 0x81));
  ASSERT_EQ(0, kvxhw_set_vtb_wiredor_bias(vi_, 0x01));
  ASSERT_EQ(0, kvxhw_get_vtb_wiredor(vi_, &m));
  EXPECT_EQ(0x81, m);
  ASSERT_EQ(0, kvxhw_get_vtb_wiredor_bias(vi_, &m));
  EXPECT_EQ(0x01, m);
  // A mask covers eight lines, 0 to 0xFF, so these are the nearest values outside on either side.
  for (ViInt32 bad : {-1, 0x100}) {
    EXPECT_EQ(KVXHW_ERROR_INVALID_MASK, kvxhw_set_vtb_output(vi_, bad));
    EXPECT_EQ(KVXHW_ERROR_INVALID_MASK, kvxhw_set_dio_pulse(vi_, bad));
  }
}

// Plain settings: what is written reads back, and any non-zero flag is 1.
TEST_F(EmuTest, PlainSettingsReadBack) {
  struct Mask {
    ViStatus (*set)(ViSession, ViInt32);
    ViStatus (*get)(ViSession, ViInt32*);
  } masks[] = {{kvxhw_set_vtb_output, kvxhw_get_vtb_output},
               {kvxhw_set_vtb_output_enable, kvxhw_get_vtb_output_enable},
               {kvxhw_set_dio_output, kvxhw_get_dio_output},
               {kvxhw_set_dio_output_enable, kvxhw_get_dio_output_enable},
               {kvxhw_set_lan_eventlog_overflowmode, kvxhw_get_lan_eventlog_overflowmode}};
  for (const Mask& m : masks) {
    // The overflow mode accepts just 0 and 1 and is therefore written as 1, while the line masks
    // take 0xA5, a mix of set and clear bits.
    ViInt32 v = -1, value = m.set == kvxhw_set_lan_eventlog_overflowmode ? 1 : 0xA5;
    ASSERT_EQ(0, m.set(vi_, value));
    ASSERT_EQ(0, m.get(vi_, &v));
    EXPECT_EQ(value, v);
    EXPECT_EQ(KVXHW_ERROR_NULL_POINTER, m.get(vi_, nullptr));
  }
  struct Flag {
    ViStatus (*set)(ViSession, ViBoolean);
    ViStatus (*get)(ViSession, ViBoolean*);
  } flags[] = {{kvxhw_set_arm_infinite, kvxhw_get_arm_infinite},
               {kvxhw_set_trigger_infinite, kvxhw_get_trigger_infinite},
               {kvxhw_set_init_cont, kvxhw_get_init_cont},
               {kvxhw_set_alarm_enable, kvxhw_get_alarm_enable},
               {kvxhw_set_lan_eventlog_enabled, kvxhw_get_lan_eventlog_enabled}};
  for (const Flag& f : flags) {
    // Starts at a value that is neither 0 nor 1, so the getter must have written it.
    ViBoolean v = 9;
    ASSERT_EQ(0, f.set(vi_, 2));
    ASSERT_EQ(0, f.get(vi_, &v));
    EXPECT_EQ(1, v);
    ASSERT_EQ(0, f.set(vi_, 0));
    ASSERT_EQ(0, f.get(vi_, &v));
    EXPECT_EQ(0, v);
  }
  // Trigger bus outputs that are enabled drive the lines read back as input.
  ViInt32 in = -1;
  ASSERT_EQ(0, kvxhw_set_vtb_output_enable(vi_, 0x0F));
  Set("vtb_input", "240");
  ASSERT_EQ(0, kvxhw_get_vtb_input(vi_, &in));
  EXPECT_EQ(0x05 | 0xF0, in);  // 0xA5 on lines 0-3, the outside on 4-7
  ViBoolean invert = 9;
  ASSERT_EQ(0, kvxhw_set_dio_limit_event_invert(vi_, 7, 3));
  ASSERT_EQ(0, kvxhw_get_dio_limit_event_invert(vi_, 7, &invert));
  EXPECT_EQ(1, invert);
  EXPECT_EQ(KVXHW_ERROR_INVALID_LINE, kvxhw_get_dio_limit_event_invert(vi_, -1, &invert));
}

TEST_F(LinesTest, EdgesPulsesAndLevelsTriggerPerDetection) {
  ViUInt16 vtb_rise[4] = {0x01, 0, 0, 0};
  TriggerOn(vtb_rise, kNone, kNone);
  EXPECT_EQ(0, FifoCount());
  ASSERT_EQ(0, kvxhw_set_vtb_pulse(vi_, 0x02));  // another line
  EXPECT_EQ(0, FifoCount());
  ASSERT_EQ(0, kvxhw_set_vtb_pulse(vi_, 0x01));
  EXPECT_EQ(1, FifoCount());
  // Gives the scan just triggered time to finish before the next edge arrives.
  ASSERT_EQ(0, kvxhw_emu_advance(rsrc(), 0.01));
  Set("vtb_input", "1");  // a rising edge from outside
  EXPECT_EQ(2, FifoCount());
  ASSERT_EQ(0, kvxhw_abort(vi_));

  // A digital I/O pulse only leaves lines enabled as outputs.
  ViUInt16 dio_fall[4] = {0, 0x04, 0, 0};
  TriggerOn(kNone, dio_fall, kNone);
  ASSERT_EQ(0, kvxhw_set_dio_pulse(vi_, 0x04));
  EXPECT_EQ(0, FifoCount());
  ASSERT_EQ(0, kvxhw_set_dio_output_enable(vi_, 0x04));
  ASSERT_EQ(0, kvxhw_set_dio_pulse(vi_, 0x04));
  EXPECT_EQ(1, FifoCount());
  ASSERT_EQ(0, kvxhw_abort(vi_));

  // High detection triggers for as long as the line is high.
  ViUInt16 dio_high[4] = {0, 0, 0x08, 0};
  TriggerOn(kNone, dio_high, kNone);
  ASSERT_EQ(0, kvxhw_emu_advance(rsrc(), 0.1));
  EXPECT_EQ(0, FifoCount());
  Set("dio_input", "8");
  // Scans come 1 ms apart, at 0, 1, ... 9 ms, which makes ten within 9.5 ms. Stopping halfway
  // between two scans keeps rounding from adding or dropping one.
  ASSERT_EQ(0, kvxhw_emu_advance(rsrc(), 0.0095));
  EXPECT_EQ(10, FifoCount());  // at the scan rate
  Set("dio_input", "0");
  ASSERT_EQ(0, kvxhw_emu_advance(rsrc(), 0.1));
  EXPECT_EQ(10, FifoCount());
}

TEST_F(LinesTest, LimitEventsDriveDigitalOutputsWithInvertAndLatch) {
  Set("cjc_temperature", "25");
  Set("temperature.0", "80");
  ViInt32 ch = 0;
  // The band is 0 to 50, so 80 degrees breaks the upper limit and 20 lies within.
  ASSERT_EQ(0, kvxhw_set_limit_set1(vi_, &ch, 1, 0.0, 50.0));
  ViInt16 table[51] = {0};
  table[0] = 0x8;  // set-1 upper limit of channel 0
  ASSERT_EQ(0, kvxhw_set_dio_limit_event(vi_, 2, table));
  ViInt16 back[51];
  ASSERT_EQ(0, kvxhw_get_dio_limit_event(vi_, 2, back));
  EXPECT_EQ(0, std::memcmp(table, back, sizeof table));
  EXPECT_EQ(KVXHW_ERROR_INVALID_LINE, kvxhw_set_dio_limit_event(vi_, 8, table));
  EXPECT_EQ(KVXHW_ERROR_NULL_POINTER, kvxhw_set_dio_limit_event(vi_, 2, nullptr));
  // The level is read back through kvxhw_get_dio_input, where the line shows only if it is enabled
  // as an output.
  ASSERT_EQ(0, kvxhw_set_dio_output_enable(vi_, 0x04));
  ASSERT_EQ(0, kvxhw_set_dio_limit_event_latch(vi_, 2, 1));
  ViBoolean flag = 0;
  ASSERT_EQ(0, kvxhw_get_dio_limit_event_latch(vi_, 2, &flag));
  EXPECT_EQ(1, flag);

  // One software-triggered scan at the given temperature; the line's level.
  TriggerOn(kNone, kNone, kNone);
  auto scan_and_level = [&](double celsius) {
    Set("temperature.0", std::to_string(celsius));
    EXPECT_EQ(0, kvxhw_soft_trigger(vi_));
    EXPECT_EQ(0, kvxhw_emu_advance(rsrc(), 0.01));
    ViInt32 m = 0;
    EXPECT_EQ(0, kvxhw_get_dio_input(vi_, &m));
    return (m >> 2) & 1;
  };
  EXPECT_EQ(1, scan_and_level(80));
  EXPECT_EQ(1, scan_and_level(20));  // latched
  // Taking the latch off lets the next scan decide the level, so 20 degrees now gives 0.
  ASSERT_EQ(0, kvxhw_set_dio_limit_event_latch(vi_, 2, 0));
  EXPECT_EQ(0, scan_and_level(20));
  EXPECT_EQ(1, scan_and_level(80));
  EXPECT_EQ(0, scan_and_level(20));  // follows the latest scan
  // Inverted, the line is low while the limit is exceeded and high otherwise.
  ASSERT_EQ(0, kvxhw_set_dio_limit_event_invert(vi_, 2, 1));
  EXPECT_EQ(0, scan_and_level(80));
  EXPECT_EQ(1, scan_and_level(20));
}

TEST_F(LinesTest, LanEventsTriggerWhenTheIdentifierMatchesAndAreLogged) {
  ASSERT_EQ(0, kvxhw_set_trig_lan_eventID(vi_, 3, "GO"));
  ASSERT_EQ(0, kvxhw_set_lan_eventlog_enabled(vi_, 1));
  ViUInt16 lan3[4] = {0x08, 0, 0, 0};
  TriggerOn(kNone, kNone, lan3);
  // The right source with the wrong identifier, then the right identifier on a source that is not
  // selected: neither may trigger.
  ASSERT_EQ(0, kvxhw_emu_lan_event(rsrc(), 3, "STOP"));
  ASSERT_EQ(0, kvxhw_emu_lan_event(rsrc(), 2, "GO"));
  EXPECT_EQ(0, FifoCount());
  ASSERT_EQ(0, kvxhw_emu_lan_event(rsrc(), 3, "GO"));
  EXPECT_EQ(1, FifoCount());
  ViInt32 arm = -1, trig = -1;
  // The masks report events whose identifier was accepted, even on sources not chosen as triggers:
  // LAN2 shows up although only LAN3 can start a scan. 0x0C is bits 2 and 3.
  ASSERT_EQ(0, kvxhw_get_lan_event_source_state(vi_, &arm, &trig));
  EXPECT_EQ(0x0C, arm);   // no identifiers on the arm side: all accepted
  EXPECT_EQ(0x0C, trig);  // LAN2 "GO" and LAN3 "GO"

  ViInt32 count = 0;
  ASSERT_EQ(0, kvxhw_get_lan_eventlog_count(vi_, &count));
  // The log also keeps the two events that did not trigger.
  EXPECT_EQ(3, count);
  char entry[256];
  ASSERT_EQ(0, kvxhw_pop_logged_LAN_event(vi_, sizeof entry, entry));
  // Entries come out oldest first. Searching within the text leaves aside what precedes the source
  // name.
  EXPECT_NE(std::string::npos, std::string(entry).find(" LAN3 STOP"));
  EXPECT_EQ(KVXHW_ERROR_BUFFER_TOO_SMALL, kvxhw_pop_logged_LAN_event(vi_, 5, entry));
  ASSERT_EQ(0, kvxhw_get_lan_eventlog_count(vi_, &count));
  EXPECT_EQ(2, count);  // a refused pop keeps the entry
  ASSERT_EQ(0, kvxhw_clear_lan_eventlog(vi_));
  // Popping from an empty log is no error: the status is 0 and the text is empty.
  ASSERT_EQ(0, kvxhw_pop_logged_LAN_event(vi_, sizeof entry, entry));
  EXPECT_STREQ("", entry);  // an empty log gives an empty entry
}

TEST_F(LinesTest, EventLogOverflowOverwritesOrIgnores) {
  ASSERT_EQ(0, kvxhw_set_lan_eventlog_enabled(vi_, 1));
  for (ViInt32 mode : {0, 1}) {
    // The round with mode 0 leaves 255 entries behind, which would otherwise be counted in the
    // next one.
    ASSERT_EQ(0, kvxhw_clear_lan_eventlog(vi_));
    ASSERT_EQ(0, kvxhw_set_lan_eventlog_overflowmode(vi_, mode));
    for (int i = 0; i < 300; ++i) ASSERT_EQ(0, kvxhw_emu_lan_event(rsrc(), 0, std::to_string(i).c_str()));
    ViInt32 count = 0;
    ASSERT_EQ(0, kvxhw_get_lan_eventlog_count(vi_, &count));
    EXPECT_EQ(256, count);
    char entry[256];
    ASSERT_EQ(0, kvxhw_pop_logged_LAN_event(vi_, sizeof entry, entry));
    // 300 events meet room for 256. Overwriting drops the oldest 300 - 256 = 44, numbers 0 to 43,
    // so 44 comes first; ignoring newcomers keeps 0 at the front.
    std::string first = mode == 0 ? " LAN0 44" : " LAN0 0";
    // Cuts at the first space and compares the whole rest, so a longer number that merely begins
    // with the same digits would not match.
    EXPECT_EQ(first, std::string(entry).substr(std::string(entry).find(' ')));
  }
  EXPECT_EQ(KVXHW_ERROR_INVALID_OVERFLOW_MODE, kvxhw_set_lan_eventlog_overflowmode(vi_, 2));
}

TEST_F(EmuTest, LanIdentifiersAndFiltersHaveTheirLimits) {
  // The longest texts accepted: 16 characters for an identifier and 511 for a filter.
  std::string id16(16, 'a'), filter511(511, 'f');
  struct Case {
    ViStatus (*set)(ViSession, ViInt32, ViConstString);
    ViStatus (*get)(ViSession, ViInt32, ViInt32, ViChar*);
    std::string longest;
    ViStatus too_long;
  } cases[] = {{kvxhw_set_arm_lan_eventID, kvxhw_get_arm_lan_eventID, id16, KVXHW_ERROR_EVENT_ID_TOO_LONG},
               {kvxhw_set_trig_lan_eventID, kvxhw_get_trig_lan_eventID, id16, KVXHW_ERROR_EVENT_ID_TOO_LONG},
               {kvxhw_set_arm_lan_filter, kvxhw_get_arm_lan_filter, filter511, KVXHW_ERROR_FILTER_TOO_LONG},
               {kvxhw_set_trig_lan_filter, kvxhw_get_trig_lan_filter, filter511, KVXHW_ERROR_FILTER_TOO_LONG}};
  for (const Case& c : cases) {
    // Room for the longest filter and its terminator, 511 + 1.
    char buf[512];
    ASSERT_EQ(0, c.set(vi_, 7, c.longest.c_str()));
    // The size passed is exactly the length plus the terminator, the tightest buffer that must
    // still work.
    ASSERT_EQ(0, c.get(vi_, 7, static_cast<ViInt32>(c.longest.size() + 1), buf));
    EXPECT_EQ(c.longest, buf);
    EXPECT_EQ(c.too_long, c.set(vi_, 7, (c.longest + "x").c_str()));
    EXPECT_EQ(KVXHW_ERROR_INVALID_LAN, c.set(vi_, 8, "x"));
    EXPECT_EQ(KVXHW_ERROR_INVALID_LAN, c.get(vi_, -1, sizeof buf, buf));
    EXPECT_EQ(KVXHW_ERROR_NULL_POINTER, c.set(vi_, 0, nullptr));
    // Also shows that the refused null just before left source 0 empty.
    ASSERT_EQ(0, c.get(vi_, 0, sizeof buf, buf));
    EXPECT_STREQ("", buf);  // untouched sources
  }
}

TEST_F(EmuTest, ClockAndPtpReadTheInstrumentTime) {
  double s0 = 0, f0 = 0, s1 = 0, f1 = 0;
  ASSERT_EQ(0, kvxhw_get_system_time(vi_, &s0, &f0));
  // Can be compared exactly, because nothing has advanced the virtual clock since the fixture
  // started.
  EXPECT_EQ(1700000000.0, s0);  // the virtual clock's start
  ASSERT_EQ(0, kvxhw_emu_advance(rsrc(), 2.25));
  ASSERT_EQ(0, kvxhw_get_system_time(vi_, &s1, &f1));
  // Seconds and fractions are subtracted separately. Near 1.7e9 a double moves in steps of about
  // 2.4e-7, so adding the parts first would lose the 1e-9 asked for here.
  EXPECT_NEAR(2.25, (s1 - s0) + (f1 - f0), 1e-9);
  ViBoolean master = 0, synced = 0;
  ASSERT_EQ(0, kvxhw_get_ptp_info(vi_, &master, &synced));
  EXPECT_EQ(1, master);
  EXPECT_EQ(1, synced);
  // Both flags started at 1, so the 0 read below must come from this property.
  Set("ptp_synchronized", "0");
  Set("utc_offset", "37");
  ASSERT_EQ(0, kvxhw_get_ptp_info(vi_, &master, &synced));
  EXPECT_EQ(0, synced);
  ViInt32 offset = 0;
  ASSERT_EQ(0, kvxhw_get_utc_offset(vi_, &offset));
  EXPECT_EQ(37, offset);
}

}  // namespace
}  // namespace kvx::emu::test
