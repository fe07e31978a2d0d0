// The inverse conversion: temperature -> EMF -> temperature over each type's
// whole range, clamping beyond the ends, and the two-valued start of type B.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <vector>

#include "its90.h"

namespace kvx::emu::its90 {
namespace {

// Drives TemperatureC with EMFs from EmfMillivolts, so the forward function serves as the
// reference for the inverse. SweepPoints supplies the temperatures for the round trip, and the
// remaining tests cover EMFs beyond the ends, NaN, and type B near its minimum. Type B is handled
// apart throughout, because its EMF first falls and then rises, so one EMF can belong to two
// temperatures.
constexpr double kMilliKelvin = 1e-3;
constexpr Type kAllTypes[] = {Type::B, Type::E, Type::J, Type::K, Type::N, Type::R, Type::S, Type::T};

// Type B's EMF stops falling and starts rising near 21.02 deg C.
constexpr double kBRisingFrom = 21.1;

// A dense sweep plus the places a table-driven solver gets wrong: the ends,
// and both sides of every join between reference-function segments.
std::vector<double> SweepPoints(Type type) {
  const Range range = TemperatureRange(type);
  // Below its minimum type B cannot round-trip, as the inverse answers with the temperature on the
  // rising side.
  const double low = type == Type::B ? kBRisingFrom : range.low_c;
  std::vector<double> points;
  // The end is added separately because steps of 0.0107 need not land on it. Type T, from -270 to
  // 400, gets about 62,600 points this way.
  for (double t = low; t < range.high_c; t += 0.0107) points.push_back(t);
  points.push_back(range.high_c);
  for (double join : {0.0, 630.615, 760.0, 1064.18, 1664.5}) {
    for (double d : {-1e-9, 0.0, 1e-9, 0.01}) {
      // One list of joins serves all the types, so points outside the range are dropped. For type
      // B this removes the points around 0, which lie below 21.1.
      if (join + d >= low && join + d <= range.high_c) points.push_back(join + d);
    }
  }
  return points;
}

TEST(Its90Inverse, RoundTripsWithinOneMilliKelvinOverTheRange) {
  for (Type type : kAllTypes) {
    double worst_error = 0.0;
    double worst_t = 0.0;
    int out_of_range = 0;
    for (double t : SweepPoints(type)) {
      bool in_range = false;
      const double back = TemperatureC(type, EmfMillivolts(type, t), &in_range);
      out_of_range += in_range ? 0 : 1;
      const double error = std::fabs(back - t);
      if (!(error <= worst_error)) {
        worst_error = error;
        worst_t = t;
      }
    }
    EXPECT_LT(worst_error, kMilliKelvin) << Letter(type) << " worst at " << worst_t;
    EXPECT_EQ(out_of_range, 0) << Letter(type);
  }
}

TEST(Its90Inverse, ClampsEmfBeyondTheEnds) {
  for (Type type : kAllTypes) {
    const Range range = TemperatureRange(type);
    const double e_high = EmfMillivolts(type, range.high_c);
    bool in_range = true;
    // Exact equality is meant: a clamped result is the range bound itself, not a solution close to
    // it.
    EXPECT_EQ(TemperatureC(type, e_high + 0.5, &in_range), range.high_c) << Letter(type);
    EXPECT_FALSE(in_range) << Letter(type);
    EXPECT_EQ(TemperatureC(type, std::numeric_limits<double>::infinity(), &in_range), range.high_c);
    EXPECT_FALSE(in_range) << Letter(type);

    if (type == Type::B) continue;  // its low end has a test of its own
    const double e_low = EmfMillivolts(type, range.low_c);
    in_range = true;
    EXPECT_EQ(TemperatureC(type, e_low - 0.5, &in_range), range.low_c) << Letter(type);
    EXPECT_FALSE(in_range) << Letter(type);
    EXPECT_EQ(TemperatureC(type, -std::numeric_limits<double>::infinity(), &in_range), range.low_c);
    EXPECT_FALSE(in_range) << Letter(type);
    // The EMF of the bound itself still counts as in range, so the limit is inclusive. The result
    // may come from the solver and gets a tolerance.
    EXPECT_NEAR(TemperatureC(type, e_low, &in_range), range.low_c, kMilliKelvin) << Letter(type);
    EXPECT_TRUE(in_range) << Letter(type);
  }
}

TEST(Its90Inverse, NanEmfIsNotANumberAndOutOfRange) {
  bool in_range = true;
  EXPECT_TRUE(std::isnan(TemperatureC(Type::K, std::nan(""), &in_range)));
  EXPECT_FALSE(in_range);
  EXPECT_TRUE(std::isnan(TemperatureC(Type::K, std::nan(""))));  // no flag wanted
}

TEST(Its90InverseTypeB, EmfOfTheFallingPartGivesTheRisingTwin) {
  for (double t = 0.0; t < 21.0; t += 0.37) {
    const double emf = EmfMillivolts(Type::B, t);
    bool in_range = false;
    const double twin = TemperatureC(Type::B, emf, &in_range);
    EXPECT_TRUE(in_range) << t;
    EXPECT_GT(twin, 21.0) << t;
    EXPECT_LT(twin, 43.0) << t;
    // The temperatures differ by design, so the match is checked on the EMF, to 1e-10 mV.
    EXPECT_NEAR(EmfMillivolts(Type::B, twin), emf, 1e-10) << t;
  }
}

TEST(Its90InverseTypeB, EmfBelowTheMinimumClampsToTheMinimum) {
  bool in_range = true;
  // Type B reads about -0.003 mV at 20 deg C, close to its minimum, so -0.01 mV is below anything
  // the type produces in its range.
  const double t_min = TemperatureC(Type::B, -0.01, &in_range);
  EXPECT_FALSE(in_range);
  EXPECT_GT(t_min, 20.0);
  EXPECT_LT(t_min, 22.0);
  const double e_min = EmfMillivolts(Type::B, t_min);
  // The EMF a hundredth of a degree to either side must not be lower, which places the returned
  // temperature at the minimum.
  EXPECT_LE(e_min, EmfMillivolts(Type::B, t_min - 0.01));
  EXPECT_LE(e_min, EmfMillivolts(Type::B, t_min + 0.01));
  EXPECT_NEAR(TemperatureC(Type::B, e_min, &in_range), t_min, kMilliKelvin);
  EXPECT_TRUE(in_range);
}

}  // namespace
}  // namespace kvx::emu::its90
