// The trigger bus and digital I/O ports as a driver drives them: limit-event
// tables kept per line, and pulses both seen by the trigger layer and
// recorded in the call log.
#include <string>

#include "emu_fixture.h"

namespace kvx::emu::test {
namespace {

constexpr ViUInt16 kNone[4] = {0, 0, 0, 0};

class PortsTest : public EmuTest {
 protected:
  ViInt32 DioLevels() {
    ViInt32 m = -1;
    EXPECT_EQ(0, kvxhw_get_dio_input(vi_, &m));
    return m;
  }
};

TEST_F(PortsTest, LimitEventTablesBelongToTheirLine) {
  Set("cjc_temperature", "25");
  Set("temperature.0", "80");
  Set("temperature.1", "20");
  ViInt32 both[] = {0, 1};
  ASSERT_EQ(0, kvxhw_set_limit_set1(vi_, both, 2, 30.0, 50.0));  // 0 above, 1 below
  struct Line {
    ViInt16 line;
    int channel;
    ViInt16 bits;
  } lines[] = {
      {2, 0, 0x8},  // set-1 upper of channel 0: crossed
      {5, 1, 0x8},  // set-1 upper of channel 1: not crossed
      {6, 1, 0x4},  // set-1 lower of channel 1: crossed, output not yet enabled
  };
  for (const Line& l : lines) {
    ViInt16 table[51] = {0};
    table[l.channel] = l.bits;
    ASSERT_EQ(0, kvxhw_set_dio_limit_event(vi_, l.line, table));
  }
  for (const Line& l : lines) {
    ViInt16 back[51];
    ASSERT_EQ(0, kvxhw_get_dio_limit_event(vi_, l.line, back));
    for (int k = 0; k < 51; ++k) EXPECT_EQ(k == l.channel ? l.bits : 0, back[k]) << l.line << " " << k;
  }
  ViInt16 untouched[51];
  ASSERT_EQ(0, kvxhw_get_dio_limit_event(vi_, 3, untouched));
  for (ViInt16 e : untouched) EXPECT_EQ(0, e);

  // Line 5's static output is high, but its table drives it instead.
  ASSERT_EQ(0, kvxhw_set_dio_output(vi_, 0x20));
  ASSERT_EQ(0, kvxhw_set_dio_output_enable(vi_, 0x24));
  ScanList({0, 1});
  ASSERT_EQ(0, kvxhw_init_imm(vi_));
  ASSERT_EQ(0, kvxhw_emu_advance(rsrc(), 0.01));
  EXPECT_EQ(0x04, DioLevels());
  ASSERT_EQ(0, kvxhw_set_dio_output_enable(vi_, 0x64));
  EXPECT_EQ(0x44, DioLevels());
  ASSERT_EQ(0, kvxhw_set_dio_limit_event_invert(vi_, 5, 1));
  EXPECT_EQ(0x64, DioLevels());
  ViBoolean invert = 9;
  ASSERT_EQ(0, kvxhw_get_dio_limit_event_invert(vi_, 2, &invert));
  EXPECT_EQ(0, invert);  // the other lines keep theirs
  // Writing a line's table drops its present event until the next scan.
  ViInt16 table[51] = {0x8};
  ASSERT_EQ(0, kvxhw_set_dio_limit_event(vi_, 2, table));
  EXPECT_EQ(0x60, DioLevels());
}

// A pulse makes both edges and, for its microsecond, the opposite level:
// rise and high detections on a low line, fall and low ones on a high line.
TEST_F(PortsTest, PulsesReachEveryDetectionAndTheCallLog) {
  ScanList({0});
  ASSERT_EQ(0, kvxhw_set_dio_output(vi_, 0x08));
  ASSERT_EQ(0, kvxhw_set_dio_output_enable(vi_, 0x08));
  struct Case {
    const char* name;
    ViUInt16 vtb[4], dio[4];
    ViStatus (*pulse)(ViSession, ViInt32);
    ViInt32 mask;
  } cases[] = {
      {"trigger bus rise", {0x01, 0, 0, 0}, {0, 0, 0, 0}, kvxhw_set_vtb_pulse, 0x01},
      {"trigger bus fall", {0, 0x01, 0, 0}, {0, 0, 0, 0}, kvxhw_set_vtb_pulse, 0x01},
      {"trigger bus high", {0, 0, 0x01, 0}, {0, 0, 0, 0}, kvxhw_set_vtb_pulse, 0x01},
      {"digital I/O fall", {0, 0, 0, 0}, {0, 0x08, 0, 0}, kvxhw_set_dio_pulse, 0x08},
      {"digital I/O low", {0, 0, 0, 0}, {0, 0, 0, 0x08}, kvxhw_set_dio_pulse, 0x08},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(0, kvxhw_set_trigger_sourceEx(vi_, c.vtb, c.dio, kNone, 0, 0, 0));
    ASSERT_EQ(0, kvxhw_set_trigger_infinite(vi_, 1));
    ASSERT_EQ(0, kvxhw_init_imm(vi_));
    ASSERT_EQ(0, kvxhw_emu_advance(rsrc(), 0.1));
    EXPECT_EQ(0, FifoCount()) << c.name;  // the static levels trigger nothing
    ASSERT_EQ(0, c.pulse(vi_, c.mask));
    ASSERT_EQ(0, kvxhw_emu_advance(rsrc(), 0.1));
    EXPECT_EQ(1, FifoCount()) << c.name;  // one pulse, one scan
    ASSERT_EQ(0, kvxhw_abort(vi_));
  }

  kvxhw_emu_clear_log(rsrc());
  ASSERT_EQ(0, kvxhw_set_vtb_pulse(vi_, 0x05));
  ASSERT_EQ(0, kvxhw_set_dio_pulse(vi_, 0x81));  // no output enabled there: no edge, still a call
  ASSERT_EQ(0, kvxhw_set_vtb_wiredor(vi_, 0x03));
  ASSERT_EQ(0, kvxhw_set_vtb_wiredor_bias(vi_, 0x01));
  EXPECT_EQ(KVXHW_ERROR_INVALID_MASK, kvxhw_set_vtb_pulse(vi_, 0x100));
  EXPECT_EQ(
      "kvxhw_set_vtb_pulse 5\n"
      "kvxhw_set_dio_pulse 129\n"
      "kvxhw_set_vtb_wiredor 3\n"
      "kvxhw_set_vtb_wiredor_bias 1\n"
      "kvxhw_set_vtb_pulse 256\n",
      CallLog(resource_));
}

}  // namespace
}  // namespace kvx::emu::test
