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

inline double Evaluate(const Segment& s, double t) {
  double e = s.c[s.count - 1];
  for (int i = s.count - 2; i >= 0; --i) e = e * t + s.c[i];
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

// The value and its derivative in one Horner pass; the two chains run side by
// side, so this costs little more than the value alone.
inline EmfAndSlope EvaluateWithSlope(const Segment& s, double t) {
  double e = s.c[s.count - 1];
  double de = 0.0;
  for (int i = s.count - 2; i >= 0; --i) {
    de = de * t + e;
    e = e * t + s.c[i];
  }
  if (s.has_gauss) {
    const double d = t - s.a2;
    const double g = s.a0 * std::exp(s.a1 * d * d);
    e += g;
    de += 2.0 * s.a1 * d * g;
  }
  return {e, de};
}

inline double EmfAt(const TypeTable& table, double t) { return Evaluate(SegmentAt(table, t), t); }

inline EmfAndSlope EmfAndSlopeAt(const TypeTable& table, double t) {
  return EvaluateWithSlope(SegmentAt(table, t), t);
}

inline bool IsValid(int type_index) {
  return static_cast<unsigned>(type_index) < static_cast<unsigned>(kTypeCount);
}

}  // namespace kvx::emu::its90::detail
