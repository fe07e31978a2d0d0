// Evaluation of the reference functions, shared by the forward conversion and
// the inverse solver. Inline because both sit on the per-reading hot path.
#pragma once

#include <cmath>

#include "reference_table.h"

namespace kvx::emu::its90::detail {

// Outside the range the first or last segment continues (extrapolation).
// Branch-free so that mixed temperatures do not cost mispredictions.
inline const Segment& SegmentAt(const TypeTable& table, double t) {
  const int index = static_cast<int>(t >= table.upper[0]) + static_cast<int>(t >= table.upper[1]);
  return table.segments[index];
}

// Horner's rule on the even and the odd coefficients separately, both in t^2:
// E = P(t^2) + t Q(t^2). The two chains are independent, so the evaluation
// takes about half as long as one chain over all coefficients.
// Leading zero coefficients leave the sums exactly as they would be without.
inline double EmfAt(const TypeTable& table, double t) {
  const Segment& s = SegmentAt(table, t);
  const double t2 = t * t;
  const int pairs = (table.terms + 1) / 2;
  double even = s.c[2 * pairs - 2];
  double odd = s.c[2 * pairs - 1];
  for (int j = pairs - 2; j >= 0; --j) {
    even = even * t2 + s.c[2 * j];
    odd = odd * t2 + s.c[2 * j + 1];
  }
  double e = even + t * odd;
  if (s.has_gauss) {
    const double d = t - s.a2;
    e += s.a0 * std::exp(s.a1 * d * d);
  }
  return e;
}

struct EmfAndSlope {
  double emf;    // mV
  double slope;  // mV per deg C
};

// The value and its derivative in the same pass:
// E' = 2t P'(t^2) + Q(t^2) + 2t^2 Q'(t^2).
inline EmfAndSlope EmfAndSlopeAt(const TypeTable& table, double t) {
  const Segment& s = SegmentAt(table, t);
  const double t2 = t * t;
  const int pairs = (table.terms + 1) / 2;
  double even = s.c[2 * pairs - 2];
  double odd = s.c[2 * pairs - 1];
  double d_even = 0.0;
  double d_odd = 0.0;
  for (int j = pairs - 2; j >= 0; --j) {
    d_even = d_even * t2 + even;
    d_odd = d_odd * t2 + odd;
    even = even * t2 + s.c[2 * j];
    odd = odd * t2 + s.c[2 * j + 1];
  }
  double e = even + t * odd;
  double de = 2.0 * t * d_even + odd + 2.0 * t2 * d_odd;
  if (s.has_gauss) {
    const double d = t - s.a2;
    const double g = s.a0 * std::exp(s.a1 * d * d);
    e += g;
    de += 2.0 * s.a1 * d * g;
  }
  return {e, de};
}

inline bool IsValid(int type_index) {
  return static_cast<unsigned>(type_index) < static_cast<unsigned>(kTypeCount);
}

}  // namespace kvx::emu::its90::detail
