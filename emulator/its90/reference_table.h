// Layout of the ITS-90 reference-function coefficients. The table itself is
// generated at build time from its90_thermocouple_reference.tsv.
#pragma once

namespace kvx::emu::its90::detail {

inline constexpr int kTypeCount = 8;
inline constexpr int kMaxSegments = 3;
inline constexpr int kMaxCoefficients = 16;  // even: see TypeTable::terms

// E(t) = sum c[i] * t^i (+ a0 * exp(a1 * (t - a2)^2) when has_gauss).
struct Segment {
  double t_low;
  double t_high;
  int count;  // number of c coefficients
  double c[kMaxCoefficients];
  bool has_gauss;
  double a0;
  double a1;
  double a2;
};

// Types with fewer than kMaxSegments segments repeat their last segment and
// carry +inf as the unused upper bounds, so that the segment index
// (t >= upper[0]) + (t >= upper[1]) is always valid, even for t = +inf.
// Every segment is evaluated over `terms` coefficients (the most any segment
// of the type has; the rest are zero, and c has room for one more zero to make
// the count even), so that the evaluation loop runs the same length whichever
// segment a temperature falls in and its exit branch is not mispredicted when
// readings move between segments.
struct TypeTable {
  char letter;
  int segment_count;  // real segments, without the repeated padding
  int terms;
  double upper[kMaxSegments - 1];
  Segment segments[kMaxSegments];
};

// Indexed by the value of Type (B, E, J, K, N, R, S, T).
extern const TypeTable kReferenceTables[kTypeCount];

}  // namespace kvx::emu::its90::detail
