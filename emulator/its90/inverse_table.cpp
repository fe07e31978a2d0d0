#include "inverse_table.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "forward.h"

namespace kvx::emu::its90::detail {

namespace {

constexpr double kSolveTolerance = 1e-9;  // deg C
constexpr int kMaxIterations = 200;
// What a single accepted Newton step may leave behind (deg C); four orders
// below the 1 mK the conversions promise.
constexpr double kStepErrorBound = 1e-7;
constexpr double kInf = std::numeric_limits<double>::infinity();

double SlopeAt(const TypeTable& table, double t) { return EmfAndSlopeAt(table, t).slope; }

// Where the EMF starts rising for good: the low end of the range, or, when the
// EMF first falls (type B), the temperature of its minimum.
double RisingStart(const TypeTable& table, double low, double high) {
  if (SlopeAt(table, low) > 0.0) return low;
  const double step = (high - low) / 1024.0;
  double below = low;
  double above = low + step;
  while (above < high && SlopeAt(table, above) <= 0.0) {
    below = above;
    above += step;
  }
  above = std::min(above, high);
  for (int i = 0; i < kMaxIterations && above - below > 1e-12; ++i) {
    const double mid = 0.5 * (below + above);
    (SlopeAt(table, mid) > 0.0 ? above : below) = mid;
  }
  return above;
}

// The factor C in |error after a Newton step| <= C * step^2 over [a, b]:
// max |E''| / (2 min E'), from samples that include the segment joins, where
// E' may jump. +inf when E' is not positive somewhere.
double NewtonErrorFactor(const TypeTable& table, double a, double b) {
  constexpr int kSamples = 9;
  constexpr double h = 1e-3;
  double max_curvature = 0.0;
  double min_slope = kInf;
  auto visit = [&](double t) {
    min_slope = std::min(min_slope, SlopeAt(table, t));
    const double curvature = (SlopeAt(table, t + h) - SlopeAt(table, t - h)) / (2.0 * h);
    max_curvature = std::max(max_curvature, std::fabs(curvature));
  };
  for (int i = 0; i < kSamples; ++i) visit(a + (b - a) * i / (kSamples - 1));
  for (double join : table.upper) {
    if (join > a && join < b) visit(join);
  }
  if (!(min_slope > 0.0)) return kInf;
  return max_curvature / (2.0 * min_slope);
}

// Cubic Hermite estimate over one cell from the end temperatures and their
// derivatives per unit cell; falls back to a straight line where the cubic
// could leave the cell (steep ends, as at the minimum of type B).
InverseCell MakeCell(const TypeTable& table, double cell_mv, double t0, double t1) {
  const double rise = t1 - t0;
  const double d0 = cell_mv / SlopeAt(table, t0);
  const double d1 = cell_mv / SlopeAt(table, t1);
  InverseCell cell{t0, rise, 0.0, 0.0, t1, -1.0, -1};
  if (d0 >= 0.0 && d1 >= 0.0 && d0 <= 3.0 * rise && d1 <= 3.0 * rise) {
    cell.c1 = d0;
    cell.c2 = 3.0 * rise - 2.0 * d0 - d1;
    cell.c3 = d0 + d1 - 2.0 * rise;
  }
  const double factor = 2.0 * NewtonErrorFactor(table, t0, t1);  // 2: sampling margin
  if (!std::isinf(factor)) cell.step_limit = std::min(rise, std::sqrt(kStepErrorBound / factor));
  return cell;
}

// Whether single Newton steps from the estimate are accepted all through the
// cell, judged on samples with a margin of two.
bool EstimateGoodEnough(const TypeTable& table, const InverseCell& cell, double e0, double cell_mv) {
  constexpr int kSamples = 32;
  for (int i = 0; i <= kSamples; ++i) {
    const double u = static_cast<double>(i) / kSamples;
    const double start = cell.c0 + u * (cell.c1 + u * (cell.c2 + u * cell.c3));
    const EmfAndSlope at = EmfAndSlopeAt(table, start);
    const double step = (e0 + u * cell_mv - at.emf) / at.slope;
    if (!(2.0 * std::fabs(step) <= cell.step_limit)) return false;
  }
  return true;
}

// Cells of equal EMF between e0 and e0 + count * cell_mv, whose end
// temperatures are t0 and t1.
void MakeCells(const TypeTable& table, double e0, double cell_mv, double t0, double t1, InverseCell* cells,
               int count) {
  double left = t0;
  for (int k = 0; k < count; ++k) {
    double right = t1;
    if (k + 1 < count) {
      const double guess = left + cell_mv / SlopeAt(table, left);
      right = SolveBracketed(table, e0 + (k + 1) * cell_mv, left, t1, guess);
    }
    cells[k] = MakeCell(table, cell_mv, left, right);
    left = right;
  }
}

void Fill(const TypeTable& table, InverseTable& inv) {
  const double low = table.segments[0].t_low;
  const double high = table.segments[table.segment_count - 1].t_high;
  inv.t_low = RisingStart(table, low, high);
  inv.t_high = high;
  inv.e_low = EmfAt(table, inv.t_low);
  inv.e_high = EmfAt(table, high);
  const double cell_mv = (inv.e_high - inv.e_low) / kInverseCells;
  inv.cells_per_mv = 1.0 / cell_mv;
  MakeCells(table, inv.e_low, cell_mv, inv.t_low, high, inv.cells, kInverseCells);

  int split = 0;
  for (int k = 0; k < kInverseCells && split < kMaxSplitCells; ++k) {
    InverseCell& cell = inv.cells[k];
    const double e0 = inv.e_low + k * cell_mv;
    if (EstimateGoodEnough(table, cell, e0, cell_mv)) continue;
    cell.split = split * kSubCells;
    MakeCells(table, e0, cell_mv / kSubCells, cell.c0, cell.t_end, &inv.sub_cells[cell.split], kSubCells);
    ++split;
  }
}

struct AllInverseTables {
  InverseTable of[kTypeCount];
  AllInverseTables() {
    for (int i = 0; i < kTypeCount; ++i) Fill(kReferenceTables[i], of[i]);
  }
};

}  // namespace

double SolveBracketed(const TypeTable& table, double emf, double lo, double hi, double start) {
  double t = (start > lo && start < hi) ? start : 0.5 * (lo + hi);
  for (int i = 0; i < kMaxIterations; ++i) {
    const EmfAndSlope at = EmfAndSlopeAt(table, t);
    const double f = at.emf - emf;
    if (f == 0.0) return t;
    (f < 0.0 ? lo : hi) = t;
    double next = t - f / at.slope;
    if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
    if (std::fabs(next - t) <= kSolveTolerance || hi - lo <= kSolveTolerance) return next;
    t = next;
  }
  return t;
}

const InverseTable& InverseTableOf(int type_index) {
  static const AllInverseTables tables;
  return tables.of[type_index];
}

}  // namespace kvx::emu::its90::detail
