// Forward reference functions against published ITS-90 table values, the
// letters and ranges of the types, and extrapolation past the range.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>

#include "its90.h"

namespace kvx::emu::its90 {
namespace {

// Checks the forward conversion from temperature to EMF, together with the type letters and ranges
// it is built on. Fixed table points pin EmfMillivolts in absolute terms, and the step comparison
// then covers its behaviour just past the ends that TemperatureRange reports. The letter tests
// convert in both directions. The last test passes an invalid type through the whole interface and
// expects NaN, '?' or false rather than a number that looks real.
struct TableValue {
  Type type;
  double t_c;
  double emf_mv;  // as printed in the reference tables, to 1 uV
};

TEST(Its90Forward, ReproducesReferenceTableValues) {
  const TableValue values[] = {
      {Type::K, 100.0, 4.096},   {Type::J, 100.0, 5.269},   {Type::T, 200.0, 9.288},
      {Type::S, 1000.0, 9.587},  {Type::K, 1000.0, 41.276}, {Type::E, 500.0, 37.005},
      {Type::N, 500.0, 16.748},  {Type::R, 1000.0, 10.506}, {Type::B, 1000.0, 4.834},
      {Type::T, -100.0, -3.379}, {Type::K, 500.0, 20.644},  {Type::K, -200.0, -5.891},
      {Type::K, 1372.0, 54.886}, {Type::J, 760.0, 42.919},  {Type::T, 400.0, 20.872},
      {Type::E, 1000.0, 76.373}, {Type::N, 1300.0, 47.513}, {Type::B, 1820.0, 13.820},
      {Type::B, 20.0, -0.003},   {Type::K, 0.0, 0.0},
  };
  for (const TableValue& v : values) {
    // The tables print to 0.001 mV, so a correct value may differ from the printed one by half of
    // that: 4.096 stands for 4.0955 to 4.0965.
    EXPECT_NEAR(EmfMillivolts(v.type, v.t_c), v.emf_mv, 0.0005) << Letter(v.type) << " at " << v.t_c;
  }
}

TEST(Its90Forward, RangesAreThoseOfTheReferenceFunctions) {
  const struct {
    Type type;
    double low, high;
  } ranges[] = {
      {Type::B, 0.0, 1820.0},   {Type::E, -270.0, 1000.0}, {Type::J, -210.0, 1200.0},
      {Type::K, -270.0, 1372.0}, {Type::N, -270.0, 1300.0}, {Type::R, -50.0, 1768.1},
      {Type::S, -50.0, 1768.1}, {Type::T, -270.0, 400.0},
  };
  for (const auto& r : ranges) {
    const Range got = TemperatureRange(r.type);
    EXPECT_EQ(got.low_c, r.low) << Letter(r.type);
    EXPECT_EQ(got.high_c, r.high) << Letter(r.type);
  }
}

TEST(Its90Forward, ExtrapolatesSmoothlyPastBothEnds) {
  // The step just outside the range continues the step just inside it; a
  // clamped or zeroed continuation would not.
  constexpr double kStep = 0.1;
  for (Type type : {Type::B, Type::E, Type::J, Type::K, Type::N, Type::R, Type::S, Type::T}) {
    const Range range = TemperatureRange(type);
    for (double end : {range.low_c, range.high_c}) {
      // At the high end of K this is E(1372.0) - E(1371.9), compared with E(1372.1) - E(1372.0).
      // At a low end the roles swap, since end - kStep is then the point past the range.
      const double inside = EmfMillivolts(type, end) - EmfMillivolts(type, end - kStep);
      const double outside = EmfMillivolts(type, end + kStep) - EmfMillivolts(type, end);
      // The tolerance is a tenth of the step itself, so it scales with each type's sensitivity. A
      // clamped EMF would give a step of 0 and miss by the full amount.
      EXPECT_NEAR(outside, inside, 0.1 * std::fabs(inside)) << Letter(type) << " at " << end;
    }
  }
}

TEST(Its90Forward, NonFiniteTemperatureGivesNonFiniteEmf) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  for (Type type : {Type::B, Type::E, Type::J, Type::K, Type::N, Type::R, Type::S, Type::T}) {
    EXPECT_FALSE(std::isfinite(EmfMillivolts(type, kInf))) << Letter(type);
    EXPECT_FALSE(std::isfinite(EmfMillivolts(type, -kInf))) << Letter(type);
    EXPECT_TRUE(std::isnan(EmfMillivolts(type, std::nan("")))) << Letter(type);
  }
}

TEST(Its90Types, LettersRoundTripInEitherCase) {
  const char letters[] = "BEJKNRST";
  for (char upper : letters) {
    // The array holds the string's terminating null, which the range loop would otherwise visit as
    // a ninth letter.
    if (upper == '\0') break;
    for (char letter : {upper, static_cast<char>(upper - 'A' + 'a')}) {
      Type type = Type::B;
      ASSERT_TRUE(TypeFromLetter(letter, &type)) << letter;
      EXPECT_EQ(Letter(type), upper);
    }
  }
}

TEST(Its90Types, RejectsUnknownLettersAndBadArguments) {
  Type type = Type::K;
  for (char letter : {'A', 'C', 'L', 'l', '\0', ' ', '1', static_cast<char>(0xC4)}) {
    EXPECT_FALSE(TypeFromLetter(letter, &type)) << static_cast<int>(letter);
    // K is not among the rejected letters, so a store made by a failing call would show here.
    EXPECT_EQ(type, Type::K) << "left untouched";
  }
  EXPECT_FALSE(TypeFromLetter('K', nullptr));

  const Type bogus = static_cast<Type>(42);
  EXPECT_EQ(Letter(bogus), '?');
  EXPECT_TRUE(std::isnan(EmfMillivolts(bogus, 100.0)));
  EXPECT_TRUE(std::isnan(TemperatureRange(bogus).low_c));
  // Starts as true so that the false below must have been written by the call.
  bool in_range = true;
  EXPECT_TRUE(std::isnan(TemperatureC(bogus, 1.0, &in_range)));
  EXPECT_FALSE(in_range);
  EXPECT_TRUE(std::isnan(MeasuredTemperatureC(bogus, Type::K, 100.0, 25.0, 25.0)));
  EXPECT_TRUE(std::isnan(MeasuredTemperatureC(Type::K, bogus, 100.0, 25.0, 25.0)));
}

}  // namespace
}  // namespace kvx::emu::its90
