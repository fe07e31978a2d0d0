// Per-type starting points for solving the reference functions backwards:
// the invertible range split into cells of equal EMF, each with a cubic
// estimate of the temperature and the largest Newton step from it that can be
// trusted. Cells where the estimate is too rough for that (the steep low end
// of each type, kinks at segment joins) are split once more. Built on first use.
#pragma once

#include <algorithm>
#include <cmath>

#include "forward.h"
#include "reference_table.h"

namespace kvx::emu::its90::detail {

inline constexpr int kInverseCells = 256;
inline constexpr int kSubCells = 16;       // per split cell
inline constexpr int kMaxSplitCells = 8;   // per type

struct InverseCell {
  // Estimated temperature at fraction u of the cell: c0 + u(c1 + u(c2 + u c3)).
  // c0 and t_end are the exact temperatures at the cell's ends.
  double c0, c1, c2, c3;
  double t_end;
  // A Newton step from the estimate no larger than this leaves an error far
  // below 1 mK; a larger one (and any step, when negative) sends the solve to
  // the bracketed iteration.
  double step_limit;
  int split;  // first of its kSubCells sub-cells, or -1
};

struct InverseTable {
  double t_low;  // start of the rising part of the EMF
  double t_high;
  double e_low;  // EMF at t_low and t_high
  double e_high;
  double cells_per_mv;
  InverseCell cells[kInverseCells];
  InverseCell sub_cells[kMaxSplitCells * kSubCells];
};

// Indexed by the value of Type.
const InverseTable& InverseTableOf(int type_index);

// The cell whose estimate applies at emf (which lies in [e_low, e_high]), and
// the fraction u of the way through it.
inline const InverseCell& CellAt(const InverseTable& inv, double emf, double* u) {
  const double x = (emf - inv.e_low) * inv.cells_per_mv;
  const int k = x < kInverseCells - 1 ? static_cast<int>(x) : kInverseCells - 1;
  double fraction = x - k;
  const InverseCell* cell = &inv.cells[k];
  if (cell->split >= 0) {
    const double y = fraction * kSubCells;
    const int j = y < kSubCells - 1 ? static_cast<int>(y) : kSubCells - 1;
    fraction = y - j;
    cell = &inv.sub_cells[cell->split + j];
  }
  *u = fraction;
  return *cell;
}

// Safeguarded Newton iteration for E(t) = emf with E rising on [lo, hi]:
// steps that leave the bracket become bisections. Converges to 1e-9 deg C.
double SolveBracketed(const TypeTable& table, double emf, double lo, double hi, double start);

// The temperature whose EMF is emf (not NaN) on the rising part of the type's
// reference function, clamped to its ends; *inside tells whether it was.
inline double InvertEmf(int type_index, double emf, bool* inside) {
  const InverseTable& inv = InverseTableOf(type_index);
  if (emf < inv.e_low) {
    *inside = false;
    return inv.t_low;
  }
  if (emf > inv.e_high) {
    *inside = false;
    return inv.t_high;
  }
  *inside = true;
  double u = 0.0;
  const InverseCell& cell = CellAt(inv, emf, &u);
  const double start = cell.c0 + u * (cell.c1 + u * (cell.c2 + u * cell.c3));
  const TypeTable& table = kReferenceTables[type_index];
  // One Newton step from a close estimate is the common case; the bracketed
  // iteration covers steep or kinked cells.
  const EmfAndSlope at = EmfAndSlopeAt(table, start);
  const double step = (emf - at.emf) / at.slope;
  const double t = std::fabs(step) <= cell.step_limit ? start + step
                                                       : SolveBracketed(table, emf, cell.c0, cell.t_end, start);
  return std::clamp(t, inv.t_low, inv.t_high);
}

}  // namespace kvx::emu::its90::detail
