// Many threads and sessions at once: reads that wait do not block other
// sessions, concurrent readers share the FIFO without losing or repeating a
// scan, and independent instruments run side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "kvxhw.h"
#include "kvxhw_emu.h"

namespace {

// Drives the emulator from several threads, each with its own session, and judges the result by
// the scans that come out. Every test resets the emulator first, so it meets no instrument or
// session left by another. Worker lambdas report through atomics or through a vector slot of their
// own, and the main thread reads the slots only after join. The first test stays on the real
// clock, while the other two switch to the virtual one.
constexpr ViUInt16 kNone[4] = {0, 0, 0, 0};

TEST(Concurrency, AWaitingReadDoesNotBlockOtherSessions) {
  kvxhw_emu_reset();
  const char* r = "TCPIP0::shared-bench::INSTR";
  ViSession reader = 0, other = 0;
  ASSERT_EQ(0, kvxhw_init(r, 0, 0, &reader));
  ASSERT_EQ(0, kvxhw_init(r, 0, 0, &other));
  ViInt32 ch = 0;
  ASSERT_EQ(0, kvxhw_set_scanlist(other, &ch, 1));
  // Empty masks and zero flags leave only the software trigger, so the FIFO stays empty until
  // kvxhw_soft_trigger below.
  ASSERT_EQ(0, kvxhw_set_trigger_sourceEx(other, kNone, kNone, kNone, 0, 0, 0));
  ASSERT_EQ(0, kvxhw_init_imm(other));

  // -1 means the read has not returned; 0 would mean that it returned without a scan.
  std::atomic<int> got{-1};
  std::thread t([&] {
    double sec = 0, frac = 0, reading = 0;
    ViInt32 scans = 0, readings = 0;
    // Waits (real clock) until the trigger below; 30 s only if it is blocked.
    EXPECT_EQ(0, kvxhw_read_fifo(reader, 1, &sec, &frac, &scans, 1, &reading, &readings, 30));
    got = scans;
  });
  while (kvxhw_emu_call_count(r, "kvxhw_read_fifo") < 1) std::this_thread::yield();
  // The reader is inside its read now; other sessions carry on meanwhile.
  ViInt32 count = -1;
  for (int i = 0; i < 100; ++i) ASSERT_EQ(0, kvxhw_get_fifo_count(other, &count));
  EXPECT_EQ(-1, got.load());
  ASSERT_EQ(0, kvxhw_soft_trigger(other));
  t.join();
  EXPECT_EQ(1, got.load());  // a blocked trigger would have come after the read gave up
  kvxhw_emu_reset();
}

TEST(Concurrency, ReadersShareTheFifoWithoutLossOrRepeats) {
  kvxhw_emu_reset();
  const char* r = "TCPIP0::two-readers::INSTR";
  ASSERT_EQ(0, kvxhw_emu_set(r, "clock", "virtual"));
  ViSession control = 0;
  ASSERT_EQ(0, kvxhw_init(r, 0, 0, &control));
  ViInt32 list[] = {0, 1, 2};
  ASSERT_EQ(0, kvxhw_set_scanlist(control, list, 3));
  constexpr int kTotal = 6000;
  ASSERT_EQ(0, kvxhw_set_trigger_count(control, kTotal));
  ASSERT_EQ(0, kvxhw_init_imm(control));

  std::atomic<int> total{0};
  std::vector<std::vector<double>> times(3);
  std::vector<std::thread> threads;
  for (int k = 0; k < 3; ++k) {
    // k is captured by value, because each thread needs its own index after the loop has moved on.
    threads.emplace_back([&, k] {
      ViSession vi = 0;
      ASSERT_EQ(0, kvxhw_init(r, 0, 0, &vi));
      std::vector<double> sec(64), frac(64), readings(64 * 3);
      // The shared total ends the loop, whatever share one reader got. A read that finds nothing
      // must return status 0 with zero scans, after which the total is checked again.
      while (total.load() < kTotal) {
        ViInt32 scans = 0, n = 0;
        ASSERT_EQ(0, kvxhw_read_fifo(vi, 64, sec.data(), frac.data(), &scans, 64 * 3, readings.data(), &n, 1));
        // Only thread k touches times[k], and the outer vector keeps its size, so no lock is
        // needed.
        for (int i = 0; i < scans; ++i) times[k].push_back(sec[i] + frac[i]);
        total += scans;
      }
    });
  }
  for (auto& t : threads) t.join();
  std::vector<double> all;
  for (auto& v : times) {
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
    all.insert(all.end(), v.begin(), v.end());
  }
  EXPECT_EQ(static_cast<size_t>(kTotal), all.size());
  std::sort(all.begin(), all.end());
  // Sorting puts equal times side by side, so finding no equal neighbours means no scan was handed
  // out twice.
  EXPECT_EQ(all.end(), std::adjacent_find(all.begin(), all.end()));
  kvxhw_emu_reset();
}

TEST(Concurrency, InstrumentsRunSideBySide) {
  kvxhw_emu_reset();
  std::vector<std::thread> threads;
  std::atomic<int> exact{0};
  for (int k = 0; k < 4; ++k) {
    threads.emplace_back([&, k] {
      std::string r = "TCPIP0::side-" + std::to_string(k) + "::INSTR";
      ASSERT_EQ(0, kvxhw_emu_set(r.c_str(), "clock", "virtual"));
      ViSession vi = 0;
      ASSERT_EQ(0, kvxhw_init(r.c_str(), 0, 0, &vi));
      for (int round = 0; round < 20; ++round) {
        ViInt32 ch = round % 48;
        ASSERT_EQ(0, kvxhw_set_scanlist(vi, &ch, 1));
        ASSERT_EQ(0, kvxhw_set_trig_source_timer(vi, 0.01 * (k + 1)));
        ASSERT_EQ(0, kvxhw_set_trigger_count(vi, 25));
        ASSERT_EQ(0, kvxhw_init_imm(vi));
        double sec[25], frac[25], v[25];
        ViInt32 scans = 0, n = 0;
        // No other call advances the clock here, so the waiting read itself has to carry virtual
        // time over the timer periods.
        ASSERT_EQ(0, kvxhw_read_fifo(vi, 25, sec, frac, &scans, 25, v, &n, 60));
        if (scans == 25) ++exact;
        // The slowest timer runs at 0.04 s, so 25 triggers span 24 x 0.04 = 0.96 s. The extra
        // second lets the last scan finish before the next round changes settings.
        ASSERT_EQ(0, kvxhw_emu_advance(r.c_str(), 1));
      }
    });
  }
  for (auto& t : threads) t.join();
  // 4 instruments x 20 rounds, each counted only if it gave exactly 25 scans.
  EXPECT_EQ(80, exact.load());
  kvxhw_emu_reset();
}

}  // namespace
