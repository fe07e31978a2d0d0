// What the inputs read: ITS-90 conversion, CJC, units, corrections, open
// transducers, limits and the synthetic temperatures.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "emu_fixture.h"

namespace kvx::emu::test {
namespace {

struct TypeInfo {
  char letter;
  ViInt32 conversion;
  double low, high;  // sampled span, degC
};
constexpr TypeInfo kTypes[] = {
    {'J', KVXHW_CONVERSION_TYPE_J, -209, 1199}, {'K', KVXHW_CONVERSION_TYPE_K, -269, 1371},
    {'T', KVXHW_CONVERSION_TYPE_T, -269, 399},  {'E', KVXHW_CONVERSION_TYPE_E, -269, 999},
    // Type B is double-valued below about 42 degC; the instrument reads the
    // rising branch, so its span starts above that.
    {'B', KVXHW_CONVERSION_TYPE_B, 50, 1819},   {'S', KVXHW_CONVERSION_TYPE_S, -49, 1767},
    {'R', KVXHW_CONVERSION_TYPE_R, -49, 1767},  {'N', KVXHW_CONVERSION_TYPE_N, -269, 1299},
};

class MeasurementTest : public EmuTest {
 protected:
  void Wire(ViInt32 channel, char type, ViInt32 conversion) {
    Set(("wired." + std::to_string(channel)).c_str(), std::string(1, type));
    ASSERT_EQ(0, kvxhw_set_channel_conversion(vi_, &channel, 1, conversion));
  }
  void Junction(ViInt32 channel, double celsius) {
    char value[32];
    std::snprintf(value, sizeof value, "%.17g", celsius);
    Set(("temperature." + std::to_string(channel)).c_str(), value);
  }
  // Standard deviation of channel 0 over n scans at the given filter.
  double Spread(double filter_hz, int n) {
    ViInt32 ch = 0;
    EXPECT_EQ(0, kvxhw_set_filt_freq(vi_, &ch, 1, filter_hz));
    EXPECT_EQ(0, kvxhw_set_trigger_count(vi_, n));
    EXPECT_EQ(0, kvxhw_init_imm(vi_));
    Scans s = Read(n, 10);
    EXPECT_EQ(n, s.count);
    EXPECT_EQ(0, kvxhw_emu_advance(rsrc(), 1));
    double mean = 0, sq = 0;
    for (double x : s.readings) mean += x / n;
    for (double x : s.readings) sq += (x - mean) * (x - mean) / (n - 1);
    return std::sqrt(sq);
  }
};

TEST_F(MeasurementTest, VoltageConversionReproducesTheNistTables) {
  Set("cjc_temperature", "0");
  struct Case {
    char type;
    double celsius, millivolts;
  } cases[] = {{'K', 100, 4.096}, {'J', 100, 5.269}, {'T', 200, 9.288}, {'S', 1000, 9.587},
               {'E', 500, 37.005}, {'N', -100, -2.407}, {'R', 1500, 17.451}, {'B', 1000, 4.834}};
  for (const Case& c : cases) {
    Wire(0, c.type, KVXHW_CONVERSION_VOLTAGE);
    Junction(0, c.celsius);
    EXPECT_NEAR(c.millivolts / 1000.0, Measure(0), 0.0005e-3) << c.type << " " << c.celsius;
  }
}

TEST_F(MeasurementTest, MatchingConversionReadsTheJunctionTemperatureWithinOneMillikelvin) {
  // Eight channels, one per type, swept over each type's range at once,
  // with the terminal block at 0 and at 25 degC.
  std::vector<ViInt32> channels;
  for (ViInt32 i = 0; i < 8; ++i) {
    Wire(i, kTypes[i].letter, kTypes[i].conversion);
    channels.push_back(i);
  }
  ScanList(channels);
  for (const char* cjc : {"0", "25"}) {
    Set("cjc_temperature", cjc);
    constexpr int kSteps = 24;
    for (int step = 0; step <= kSteps; ++step) {
      for (int i = 0; i < 8; ++i) {
        Junction(i, kTypes[i].low + (kTypes[i].high - kTypes[i].low) * step / kSteps);
      }
      ASSERT_EQ(0, kvxhw_init_imm(vi_));
      Scans s = Read(1, 1);
      ASSERT_EQ(1, s.count);
      for (int i = 0; i < 8; ++i) {
        double expected = kTypes[i].low + (kTypes[i].high - kTypes[i].low) * step / kSteps;
        EXPECT_NEAR(expected, s.readings[i], 1e-3) << kTypes[i].letter << " at " << expected << " cjc " << cjc;
      }
      ASSERT_EQ(0, kvxhw_emu_advance(rsrc(), 0.01));
    }
  }
}

TEST_F(MeasurementTest, ConversionChainAppliesCjcUnitsAndCorrections) {
  Set("cjc_temperature", "25");
  Junction(0, 100);
  // Another wire type than the conversion reads wrong, as on a real input.
  Wire(0, 'J', KVXHW_CONVERSION_TYPE_K);
  EXPECT_GT(std::fabs(Measure(0) - 100.0), 20.0);
  Wire(0, 'K', KVXHW_CONVERSION_TYPE_K);
  EXPECT_NEAR(100.0, Measure(0), 1e-3);

  ViInt32 ch = 0;
  ASSERT_EQ(0, kvxhw_set_linear_correction(vi_, &ch, 1, 2.0, 1.0));
  EXPECT_NEAR(201.0, Measure(0), 2e-3);
  ASSERT_EQ(0, kvxhw_set_linear_correction(vi_, &ch, 1, 1.0, 0.0));

  ASSERT_EQ(0, kvxhw_set_fifo_config(vi_, 1, 0, 0, 1));
  ScanList({0});
  ASSERT_EQ(0, kvxhw_init_imm(vi_));
  Scans f = Read(1, 1);
  ASSERT_EQ(1, f.count);
  EXPECT_NEAR(212.0, f.readings[0], 2e-3);
  EXPECT_DOUBLE_EQ(77.0, f.cjc[0]);
  ASSERT_EQ(0, kvxhw_emu_advance(rsrc(), 0.01));
  ASSERT_EQ(0, kvxhw_set_fifo_config(vi_, 0, 0, 1, 1));

  // The user CJC temperature replaces the sensors' in the compensation:
  // a junction at the block temperature then reads the user's value.
  Junction(0, 25);
  ASSERT_EQ(0, kvxhw_set_user_cjc_temp(vi_, &ch, 1, 30.0));
  ASSERT_EQ(0, kvxhw_set_user_cjc_enable(vi_, &ch, 1, 1));
  EXPECT_NEAR(30.0, Measure(0), 1e-3);
}

TEST_F(MeasurementTest, UserPolynomialsConvertTheTerminalEmf) {
  Set("cjc_temperature", "0");
  Junction(0, 100);
  double forward[13] = {0}, inverse[13] = {1.0, 2.0};
  ASSERT_EQ(0, kvxhw_set_user_conversion(vi_, KVXHW_CONVERSION_USER0, forward, 13, inverse, 13));
  ViInt32 ch = 0;
  ASSERT_EQ(0, kvxhw_set_channel_conversion(vi_, &ch, 1, KVXHW_CONVERSION_USER0));
  EXPECT_NEAR(1.0 + 2.0 * 4.096, Measure(0), 2e-3);  // EMF in mV through inverse
  // The forward polynomial gives the CJC's EMF from its temperature.
  Set("cjc_temperature", "10");
  forward[1] = 0.1;  // 1 mV at 10 degC
  ASSERT_EQ(0, kvxhw_set_user_conversion(vi_, KVXHW_CONVERSION_USER0, forward, 13, inverse, 13));
  double emf = 4.096 - 0.397;  // E_K(100) - E_K(10): what the terminals see
  EXPECT_NEAR(1.0 + 2.0 * (emf + 1.0), Measure(0), 3e-3);
}

// Both user conversions in one scan: each channel goes through its own
// pair, neither is turned into Fahrenheit, and the linear correction comes
// last, while a thermocouple conversion beside them still is converted.
TEST_F(MeasurementTest, EachUserConversionKeepsItsOwnPolynomialsInOneScan) {
  Set("cjc_temperature", "0");
  for (ViInt32 ch : {0, 1, 2}) Junction(ch, 100);  // 4.096 mV on type K
  double zero[13] = {0}, inverse0[13] = {0, 25.0}, inverse1[13] = {5.0, 0, 1.0};
  ASSERT_EQ(0, kvxhw_set_user_conversion(vi_, KVXHW_CONVERSION_USER0, zero, 13, inverse0, 13));
  ASSERT_EQ(0, kvxhw_set_user_conversion(vi_, KVXHW_CONVERSION_USER1, zero, 13, inverse1, 13));
  ViInt32 ch0 = 0, ch1 = 1;
  ASSERT_EQ(0, kvxhw_set_channel_conversion(vi_, &ch0, 1, KVXHW_CONVERSION_USER0));
  ASSERT_EQ(0, kvxhw_set_channel_conversion(vi_, &ch1, 1, KVXHW_CONVERSION_USER1));
  ASSERT_EQ(0, kvxhw_set_linear_correction(vi_, &ch1, 1, 2.0, -1.0));
  ASSERT_EQ(0, kvxhw_set_fifo_config(vi_, 0, 0, 0, 1));  // Fahrenheit
  ScanList({0, 1, 2});
  ASSERT_EQ(0, kvxhw_init_imm(vi_));
  Scans s = Read(1, 1);
  ASSERT_EQ(3u, s.readings.size());
  const double emf = 4.096;
  EXPECT_NEAR(25.0 * emf, s.readings[0], 2e-2);
  EXPECT_NEAR(2.0 * (5.0 + emf * emf) - 1.0, s.readings[1], 2e-2);
  EXPECT_NEAR(212.0, s.readings[2], 2e-3);
}

TEST_F(MeasurementTest, OpenTransducerReadsInfinityThroughTheOtdReads) {
  Set("cjc_temperature", "25");
  ScanList({3, 4});
  ViInt32 ch = 3;
  Set("open.3", "1");
  ASSERT_EQ(0, kvxhw_set_OTD_enable(vi_, &ch, 1, 1));
  ASSERT_EQ(0, kvxhw_set_trigger_count(vi_, 2));
  ASSERT_EQ(0, kvxhw_init_imm(vi_));
  ASSERT_EQ(0, kvxhw_emu_advance(rsrc(), 1));
  Scans otd = Read(1, 0, true);
  ASSERT_EQ(1, otd.count);
  EXPECT_TRUE(std::isinf(otd.readings[0]) && otd.readings[0] > 0);
  EXPECT_TRUE(std::isfinite(otd.readings[1]));
  Scans plain = Read(1);
  ASSERT_EQ(1, plain.count);
  EXPECT_GT(plain.readings[0], 1e37);  // overload, not infinity
  EXPECT_TRUE(std::isfinite(plain.readings[0]));
  ASSERT_EQ(0, kvxhw_init_imm(vi_));
  double sec, frac, rd[2];
  ViInt32 scans = 0, n = 0;
  ASSERT_EQ(0, kvxhw_read_fifo_otd(vi_, 1, &sec, &frac, &scans, 2, rd, &n, 1));
  ASSERT_EQ(1, scans);
  EXPECT_TRUE(std::isinf(rd[0]));
  ASSERT_EQ(0, kvxhw_emu_advance(rsrc(), 1));

  // Without detection the open input floats near the block temperature.
  ASSERT_EQ(0, kvxhw_set_OTD_enable(vi_, &ch, 1, 0));
  ASSERT_EQ(0, kvxhw_init_imm(vi_));
  Scans floating = Read(1, 1, true);
  ASSERT_EQ(1, floating.count);
  EXPECT_NEAR(25.0, floating.readings[0], 15.0);
}

TEST_F(MeasurementTest, LimitsAccumulateOverTheAcquisition) {
  Set("cjc_temperature", "25");
  ScanList({0, 1, 2});
  Junction(0, 100);
  Junction(1, -10);
  Junction(2, 1500);  // beyond type K: overload
  ViInt32 all[] = {0, 1, 2};
  ASSERT_EQ(0, kvxhw_set_limit_set1(vi_, all, 3, 0.0, 50.0));
  ASSERT_EQ(0, kvxhw_init_imm(vi_));
  ASSERT_EQ(0, kvxhw_emu_advance(rsrc(), 0.01));
  // Later readings within the limits do not clear what was accumulated.
  Junction(0, 20);
  ASSERT_EQ(0, kvxhw_set_trigger_count(vi_, 1));
  ViBoolean s0l[51], s0u[51], s1l[51], s1u[51];
  ASSERT_EQ(0, kvxhw_get_accum_limit_status(vi_, s0l, s0u, s1l, s1u));
  EXPECT_EQ((std::vector<int>{0, 0, 0}), (std::vector<int>{s0l[0], s0l[1], s0l[2]}));
  EXPECT_EQ((std::vector<int>{0, 0, 1}), (std::vector<int>{s0u[0], s0u[1], s0u[2]}));  // automatic set 0
  EXPECT_EQ((std::vector<int>{0, 1, 0}), (std::vector<int>{s1l[0], s1l[1], s1l[2]}));
  EXPECT_EQ((std::vector<int>{1, 0, 1}), (std::vector<int>{s1u[0], s1u[1], s1u[2]}));
  EXPECT_EQ(0, s1u[3] + s1u[47] + s1u[50]);

  // Manual set-0 limits replace the automatic ones; initiate starts afresh.
  ASSERT_EQ(0, kvxhw_set_limit_set0_manual(vi_, all, 3, 1));
  ASSERT_EQ(0, kvxhw_set_limit_set0(vi_, all, 3, 30.0, 40.0));
  ASSERT_EQ(0, kvxhw_init_imm(vi_));
  ASSERT_EQ(0, kvxhw_get_accum_limit_status(vi_, s0l, s0u, s1l, s1u));
  EXPECT_EQ((std::vector<int>{1, 1, 0}), (std::vector<int>{s0l[0], s0l[1], s0l[2]}));
  EXPECT_EQ((std::vector<int>{0, 0, 1}), (std::vector<int>{s0u[0], s0u[1], s0u[2]}));
  EXPECT_EQ(0, s1u[0]);
}

TEST_F(MeasurementTest, SyntheticTemperaturesLookRealAndRepeatForASeed) {
  ScanList({0});
  double quiet = Spread(4.0, 400);
  double loud = Spread(1000.0, 400);
  EXPECT_GT(quiet, 0.001);
  EXPECT_GT(loud, 5 * quiet);
  EXPECT_LT(loud, 0.5);

  auto readings = [&](const char* seed) {
    kvxhw_emu_reset();
    EXPECT_EQ(0, kvxhw_emu_set(rsrc(), "clock", "virtual"));
    EXPECT_EQ(0, kvxhw_emu_set(rsrc(), "seed", seed));
    EXPECT_EQ(0, kvxhw_init(rsrc(), 0, 0, &vi_));
    ScanList({0, 17, 40});
    EXPECT_EQ(0, kvxhw_set_trigger_count(vi_, 5));
    EXPECT_EQ(0, kvxhw_init_imm(vi_));
    return Read(5, 1).readings;
  };
  std::vector<double> a = readings("7"), b = readings("7"), c = readings("8");
  ASSERT_EQ(15u, a.size());
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  for (double v : a) EXPECT_TRUE(v > 15.0 && v < 30.0) << v;  // a lab near room temperature
}

}  // namespace
}  // namespace kvx::emu::test
