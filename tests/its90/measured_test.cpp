// What a thermocouple input reads with cold-junction compensation: the right
// type reads the junction, a wrongly wired type or a wrong compensation
// temperature reads off by the amount the thermoelectric EMFs dictate.
#include <gtest/gtest.h>

#include <initializer_list>

#include "its90.h"

namespace kvx::emu::its90 {
namespace {

TEST(Its90Measured, MatchingTypeReadsTheJunction) {
  const struct {
    Type type;
    double junction, terminals;
  } cases[] = {
      {Type::K, 350.0, 25.0},  {Type::K, -150.0, 31.5}, {Type::J, 1000.0, 18.0},
      {Type::T, -200.0, 23.0}, {Type::E, 640.0, 45.0},  {Type::N, 1250.0, 28.0},
      {Type::R, 1500.0, 22.0}, {Type::S, 300.0, 26.0},  {Type::B, 900.0, 24.0},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(MeasuredTemperatureC(c.type, c.type, c.junction, c.terminals, c.terminals), c.junction, 1e-3)
        << Letter(c.type) << " at " << c.junction;
  }
}

// Expected readings from the printed reference tables, by hand:
// J wired, read as K: 16.327 - 1.277 + 1.000 = 16.050 mV, about 391.8 C on K.
struct Reading {
  const char* what;
  Type wired, conv;
  double junction, terminals, compensation;
  double low, high;  // where the reading must fall
};

TEST(Its90Measured, MismatchesReadWhereTheirEmfPoints) {
  const Reading cases[] = {
      {"J wired, read as K", Type::J, Type::K, 300.0, 25.0, 25.0, 390.0, 394.0},
      {"K wired, read as J", Type::K, Type::J, 300.0, 25.0, 25.0, 229.0, 233.0},
      {"S wired, read as R", Type::S, Type::R, 1000.0, 25.0, 25.0, 925.0, 935.0},
      {"compensation 5 C high", Type::K, Type::K, 100.0, 25.0, 30.0, 104.0, 106.0},
      {"compensation 2 C low", Type::T, Type::T, -50.0, 22.0, 20.0, -53.5, -51.5},
      {"junction above the range", Type::K, Type::K, 1500.0, 25.0, 25.0, 1372.0, 1372.0},
      {"junction below the range", Type::J, Type::J, -220.0, 25.0, 25.0, -210.0, -210.0},
  };
  for (const Reading& c : cases) {
    const double reading = MeasuredTemperatureC(c.wired, c.conv, c.junction, c.terminals, c.compensation);
    EXPECT_GE(reading, c.low) << c.what;
    EXPECT_LE(reading, c.high) << c.what;
    if (c.low == c.high) continue;
    // Inside the range the reading is exact: its EMF on the conversion type
    // equals what the terminals see plus the compensation EMF.
    const double emf = EmfMillivolts(c.wired, c.junction) - EmfMillivolts(c.wired, c.terminals) +
                       EmfMillivolts(c.conv, c.compensation);
    EXPECT_NEAR(EmfMillivolts(c.conv, reading), emf, 1e-7) << c.what;
  }
}

TEST(Its90Measured, CompensationErrorMovesTheReadingTheSameWay) {
  for (double error : {-3.0, -0.5, 0.5, 3.0}) {
    const double reading = MeasuredTemperatureC(Type::N, Type::N, 600.0, 25.0, 25.0 + error);
    EXPECT_GT((reading - 600.0) * error, 0.0) << error;
  }
}

}  // namespace
}  // namespace kvx::emu::its90
