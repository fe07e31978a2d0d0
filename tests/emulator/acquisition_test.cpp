// Scan list, FIFO configuration, FIFO reads and their layout.
#include <vector>

#include "emu_fixture.h"

namespace kvx::emu::test {
namespace {

// Sets up scan lists, triggers and the FIFO of the emulated instrument, starts acquisitions and
// checks the scans that come back. Time is virtual: it moves through kvxhw_emu_advance and through
// reads that wait, so scan times and timeouts can be compared closely without real delays. Scan
// list and FIFO settings come before kvxhw_init_imm, because both are refused while an acquisition
// runs.
TEST_F(EmuTest, ScanListIsASetOfUsableChannelsInAscendingOrder) {
  // Channel 4 must be marked before the table is used, since the row {1, 4} relies on it.
  ViInt32 bad = 4;
  ASSERT_EQ(0, kvxhw_mark_channels_as_known_bad(vi_, &bad, 1));
  // The one valid list stands first, so the rows after it also prove that a refused list leaves
  // the stored one alone. Forty-nine entries exceed the 48 channels, and the count is reported
  // before the repeated zeros are.
  struct Case {
    std::vector<ViInt32> channels;
    ViStatus expected;
  } cases[] = {
      {{9, 2, 30}, 0},
      {{}, KVXHW_ERROR_SCANLIST_EMPTY},
      {{1, 1}, KVXHW_ERROR_SCANLIST_DUPLICATE},
      {{1, 48}, KVXHW_ERROR_INVALID_CHANNEL},
      {{-1}, KVXHW_ERROR_INVALID_CHANNEL},
      {{1, 4}, KVXHW_ERROR_SCANLIST_KNOWN_BAD},
      {std::vector<ViInt32>(49, 0), KVXHW_ERROR_INVALID_COUNT},
  };
  for (Case& c : cases) {
    EXPECT_EQ(c.expected, kvxhw_set_scanlist(vi_, c.channels.data(), static_cast<ViInt32>(c.channels.size())))
        << testing::PrintToString(c.channels);
  }
  ViInt32 list[51], count = 0;
  ASSERT_EQ(0, kvxhw_get_scanlist(vi_, list, &count));
  ASSERT_EQ(3, count);
  EXPECT_EQ((std::vector<ViInt32>{2, 9, 30}), std::vector<ViInt32>(list, list + count));

  // Marking a member known bad drops it from the list.
  ViInt32 nine = 9;
  ASSERT_EQ(0, kvxhw_mark_channels_as_known_bad(vi_, &nine, 1));
  ASSERT_EQ(0, kvxhw_get_scanlist(vi_, list, &count));
  EXPECT_EQ((std::vector<ViInt32>{2, 30}), std::vector<ViInt32>(list, list + count));
  EXPECT_EQ(KVXHW_ERROR_NULL_POINTER, kvxhw_get_scanlist(vi_, nullptr, &count));
}

TEST_F(EmuTest, ReadsDeliverScansInScanListOrderWithCjcValues) {
  Set("temperature.2", "100");
  Set("temperature.5", "-40");
  Set("cjc_temperature", "23.5");
  // The list is given as 5, 2, but scans deliver channel 2 first because the stored list is
  // ascending.
  ScanList({5, 2});
  ASSERT_EQ(0, kvxhw_set_fifo_config(vi_, 1, 0, 1, 1));
  ASSERT_EQ(0, kvxhw_set_trigger_count(vi_, 3));
  ASSERT_EQ(0, kvxhw_init_imm(vi_));
  Scans s = Read(3, 1);
  ASSERT_EQ(0, s.status);
  ASSERT_EQ(3, s.count);
  // Three scans of two channels give 6 readings, and 12 CJC values per scan give 36.
  ASSERT_EQ(6u, s.readings.size());
  ASSERT_EQ(36u, s.cjc.size());
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(100.0, s.readings[2 * k], 1e-3);  // channel 2 comes first
    EXPECT_NEAR(-40.0, s.readings[2 * k + 1], 1e-3);
    for (int j = 0; j < 12; ++j) EXPECT_DOUBLE_EQ(23.5, s.cjc[12 * k + j]);
  }
  // The plain read leaves the CJC values out.
  ASSERT_EQ(0, kvxhw_emu_advance(rsrc(), 1));
  ASSERT_EQ(0, kvxhw_init_imm(vi_));
  double sec[2], frac[2], rd[4];
  ViInt32 scans = 0, readings = 0;
  ASSERT_EQ(0, kvxhw_read_fifo(vi_, 2, sec, frac, &scans, 4, rd, &readings, 1));
  EXPECT_EQ(2, scans);
  EXPECT_EQ(4, readings);
  // Index 2 is the first reading of the second scan, so 100 there shows that two readings per scan
  // follow each other with nothing between.
  EXPECT_NEAR(100.0, rd[2], 1e-3);
}

TEST_F(EmuTest, ReadArgumentsAreChecked) {
  ScanList({0, 1});
  double sec[4], frac[4], rd[8];
  // The counts start at 9 so that the empty request at the end must write its zeros.
  ViInt32 scans = 9, readings = 9;
  // Four scans of two channels need room for 8 readings; 7 is one short.
  EXPECT_EQ(KVXHW_ERROR_BUFFER_TOO_SMALL, kvxhw_read_fifo(vi_, 4, sec, frac, &scans, 7, rd, &readings, 0));
  EXPECT_EQ(KVXHW_ERROR_INVALID_COUNT, kvxhw_read_fifo(vi_, -1, sec, frac, &scans, 8, rd, &readings, 0));
  EXPECT_EQ(KVXHW_ERROR_INVALID_VALUE, kvxhw_read_fifo(vi_, 1, sec, frac, &scans, 8, rd, &readings, -5));
  EXPECT_EQ(KVXHW_ERROR_NULL_POINTER, kvxhw_read_fifo(vi_, 1, sec, nullptr, &scans, 8, rd, &readings, 0));
  EXPECT_EQ(KVXHW_ERROR_NULL_POINTER, kvxhw_read_fifo(vi_, 1, sec, frac, nullptr, 8, rd, &readings, 0));
  ASSERT_EQ(0, kvxhw_set_fifo_config(vi_, 1, 0, 1, 1));
  double cjc[12];
  ViInt32 cjc_read = 0;
  // Here the readings fit (4 of 8), but two scans need 24 CJC values and the buffer holds 12.
  EXPECT_EQ(KVXHW_ERROR_BUFFER_TOO_SMALL,
            kvxhw_read_fifoEx(vi_, 2, sec, frac, &scans, 8, rd, &readings, 12, cjc, &cjc_read, 0));
  // A request of nothing is fine and needs no buffers.
  EXPECT_EQ(0, kvxhw_read_fifo(vi_, 0, nullptr, nullptr, &scans, 0, nullptr, &readings, 0));
  EXPECT_EQ(0, scans);
  EXPECT_EQ(0, readings);
}

TEST_F(EmuTest, ReadWaitsByAdvancingTheVirtualClockAndReturnsWhatCame) {
  ScanList({0});
  ASSERT_EQ(0, kvxhw_set_trigger_count(vi_, 5));
  ASSERT_EQ(0, kvxhw_set_trigger_timer(vi_, 2.0));
  ViUInt16 none[4] = {0, 0, 0, 0};
  ASSERT_EQ(0, kvxhw_set_trigger_sourceEx(vi_, none, none, none, 0, 0, 1));
  ASSERT_EQ(0, kvxhw_set_alarm_enable(vi_, 1));
  double start = Now();
  ASSERT_EQ(0, kvxhw_init_imm(vi_));
  // Ticks at 0, 2, 4, 6, 8 s: three scans within 5 s.
  Scans s = Read(5, 5);
  // A read that times out with fewer scans than asked for still succeeds, so callers must look at
  // the count.
  ASSERT_EQ(0, s.status);
  EXPECT_EQ(3, s.count);
  EXPECT_NEAR(start + 5.0, Now(), 1e-6);
  // The scans at 6 s and 8 s remain, so this read ends 3 s into its 60 s limit.
  s = Read(2, 60);
  EXPECT_EQ(2, s.count);
  EXPECT_NEAR(start + 8.0, Now(), 1e-6);  // returned as soon as the last came
  // Nothing more comes: the read waits its full time, as on an instrument.
  s = Read(1, 3);
  EXPECT_EQ(0, s.status);
  EXPECT_EQ(0, s.count);
  EXPECT_NEAR(start + 11.0, Now(), 1e-6);
}

TEST_F(EmuTest, FullFifoStallsWhenBlockingAndDropsTheOldestOtherwise) {
  ScanList({0});
  ASSERT_EQ(0, kvxhw_set_trigger_infinite(vi_, 1));
  ASSERT_EQ(0, kvxhw_set_fifo_config(vi_, 0, 0, 1, 1));
  ASSERT_EQ(0, kvxhw_init_imm(vi_));
  ASSERT_EQ(0, kvxhw_emu_advance(rsrc(), 100.0));  // 100000 scans' worth at 1 kHz
  ViInt32 count = 0;
  ASSERT_EQ(0, kvxhw_get_fifo_count(vi_, &count));
  // The FIFO holds 65536 scans, and blocking mode stops there with the earliest ones kept.
  EXPECT_EQ(65536, count);
  Scans first = Read(1);
  ASSERT_EQ(1, first.count);
  double t0 = first.Time(0);
  ASSERT_EQ(0, kvxhw_abort(vi_));

  // Only the last argument differs from the first setup: 1 stalls a full FIFO, 0 overwrites its
  // oldest scan. The abort above has to come first, since the setting is refused during an
  // acquisition.
  ASSERT_EQ(0, kvxhw_set_fifo_config(vi_, 0, 0, 1, 0));
  ASSERT_EQ(0, kvxhw_init_imm(vi_));
  double start = Now();
  ASSERT_EQ(0, kvxhw_emu_advance(rsrc(), 100.0));
  ASSERT_EQ(0, kvxhw_get_fifo_count(vi_, &count));
  EXPECT_EQ(65536, count);
  Scans oldest = Read(1);
  ASSERT_EQ(1, oldest.count);
  // The newest scan lies at start + 100 s and the oldest of 65536 lies 65535 steps of 1 ms
  // earlier, so at start + 34.465 s.
  EXPECT_NEAR(start + 100.0 - 65535 * 0.001, oldest.Time(0), 1e-6);
  EXPECT_GT(oldest.Time(0), t0);
}

TEST_F(EmuTest, InitiateClearsTheFifoAndAbortKeepsIt) {
  ScanList({0});
  ASSERT_EQ(0, kvxhw_set_trigger_infinite(vi_, 1));
  ASSERT_EQ(0, kvxhw_init_imm(vi_));
  EXPECT_EQ(KVXHW_ERROR_ACQUISITION_ACTIVE, kvxhw_init_imm(vi_));
  EXPECT_EQ(KVXHW_ERROR_ACQUISITION_ACTIVE, kvxhw_set_scanlist(vi_, std::vector<ViInt32>{1}.data(), 1));
  EXPECT_EQ(KVXHW_ERROR_ACQUISITION_ACTIVE, kvxhw_set_fifo_config(vi_, 1, 0, 1, 1));
  // Scans fall at 0, 1, ... 10 ms, which makes 11. The extra half millisecond keeps the end away
  // from a tick, where rounding could change the count.
  ASSERT_EQ(0, kvxhw_emu_advance(rsrc(), 0.0105));
  ASSERT_EQ(0, kvxhw_abort(vi_));
  // Time passing after the abort must add no scans.
  ASSERT_EQ(0, kvxhw_emu_advance(rsrc(), 5));
  ViInt32 count = 0;
  ASSERT_EQ(0, kvxhw_get_fifo_count(vi_, &count));
  EXPECT_EQ(11, count);
  ASSERT_EQ(0, kvxhw_init_imm(vi_));
  ASSERT_EQ(0, kvxhw_get_fifo_count(vi_, &count));
  EXPECT_EQ(1, count);  // the new acquisition's first scan only
  // The acquisition is still active here. The count stays 0 because the virtual clock does not
  // move before it is read.
  ASSERT_EQ(0, kvxhw_reset_fifo(vi_));
  ASSERT_EQ(0, kvxhw_get_fifo_count(vi_, &count));
  EXPECT_EQ(0, count);
}

}  // namespace
}  // namespace kvx::emu::test
