// Fixture for tests of the emulated instrument: a fresh instrument per test
// under the virtual clock, one open session, and small helpers for reads.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kvxhw.h"
#include "kvxhw_emu.h"

namespace kvx::emu::test {

inline std::string CallLog(const std::string& resource) {
  int n = kvxhw_emu_call_log(resource.c_str(), nullptr, 0);
  std::string text(static_cast<size_t>(n), '\0');
  kvxhw_emu_call_log(resource.c_str(), text.data(), n);
  text.resize(static_cast<size_t>(n) - 1);
  return text;
}

struct Scans {
  ViStatus status = 0;
  int count = 0;
  std::vector<double> seconds, fractions, readings, cjc;
  double Time(int k) const { return seconds[k] + fractions[k]; }
};

class EmuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kvxhw_emu_reset();
    resource_ = "TCPIP0::emu-test::INSTR";
    ASSERT_EQ(0, kvxhw_emu_set(rsrc(), "clock", "virtual"));
    ASSERT_EQ(0, kvxhw_init(rsrc(), 0, 0, &vi_));
  }
  void TearDown() override { kvxhw_emu_reset(); }

  const char* rsrc() const { return resource_.c_str(); }
  void Set(const char* key, const std::string& value) {
    ASSERT_EQ(0, kvxhw_emu_set(rsrc(), key, value.c_str())) << key << "=" << value;
  }
  double Now() {
    double s = 0, f = 0;
    EXPECT_EQ(0, kvxhw_get_system_time(vi_, &s, &f));
    return s + f;
  }
  ViInt32 FifoCount() {
    ViInt32 n = -1;
    EXPECT_EQ(0, kvxhw_get_fifo_count(vi_, &n));
    return n;
  }
  void ScanList(std::vector<ViInt32> channels) {
    ASSERT_EQ(0, kvxhw_set_scanlist(vi_, channels.data(), static_cast<ViInt32>(channels.size())));
  }
  // Reads up to n scans of the current scan list with the CJC variant.
  Scans Read(int n, int max_time_s = 0, bool otd = false) {
    ViInt32 channels[51], count = 0;
    EXPECT_EQ(0, kvxhw_get_scanlist(vi_, channels, &count));
    Scans s;
    s.seconds.assign(n, -1);
    s.fractions.assign(n, -1);
    s.readings.assign(static_cast<size_t>(n) * count, -1);
    s.cjc.assign(static_cast<size_t>(n) * 12, -1);
    ViInt32 scans = -1, readings = -1, cjc = -1;
    auto read = otd ? kvxhw_read_fifo_otdEx : kvxhw_read_fifoEx;
    s.status = read(vi_, n, s.seconds.data(), s.fractions.data(), &scans, n * count, s.readings.data(), &readings,
                    n * 12, s.cjc.data(), &cjc, max_time_s);
    s.count = scans;
    s.readings.resize(static_cast<size_t>(readings < 0 ? 0 : readings));
    s.cjc.resize(static_cast<size_t>(cjc < 0 ? 0 : cjc));
    return s;
  }
  // One scan of a single channel taken right now with immediate triggering.
  double Measure(ViInt32 channel) {
    ScanList({channel});
    EXPECT_EQ(0, kvxhw_init_imm(vi_));
    Scans s = Read(1, 1);
    EXPECT_EQ(1, s.count);
    // Let the scan finish so that the instrument is idle again.
    EXPECT_EQ(0, kvxhw_emu_advance(rsrc(), 0.01));
    return s.readings.empty() ? NAN : s.readings[0];
  }

  std::string resource_;
  ViSession vi_ = 0;
};

}  // namespace kvx::emu::test
