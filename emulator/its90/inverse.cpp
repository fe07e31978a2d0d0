/*
 * Converts a thermocouple EMF to a temperature: a precomputed cell gives a cubic estimate, which
 * is refined against the forward function by one Newton step or, when that step is too long, by a
 * bracketed solve.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "forward.h"
#include "inverse_table.h"
#include "its90.h"

namespace kvx::emu::its90 {

double TemperatureC(Type type, double emf_mv, bool* in_range) {
  bool inside = false;
  double t = std::numeric_limits<double>::quiet_NaN();
  const int index = static_cast<int>(type);
  if (detail::IsValid(index) && !std::isnan(emf_mv)) {
    const detail::InverseTable& inv = detail::InverseTableOf(index);
    // Both comparisons are strict, so an EMF exactly at e_low or e_high still counts as inside.
    if (emf_mv < inv.e_low) {
      t = inv.t_low;
    } else if (emf_mv > inv.e_high) {
      t = inv.t_high;
    } else {
      inside = true;
      double u = 0.0;
      const detail::InverseCell& cell = detail::CellAt(inv, emf_mv, &u);
      const double start = cell.c0 + u * (cell.c1 + u * (cell.c2 + u * cell.c3));
      const detail::TypeTable& table = detail::kReferenceTables[index];
      // One Newton step from a close estimate is the common case; the
      // bracketed iteration covers steep or kinked cells.
      const detail::EmfAndSlope at = detail::EmfAndSlopeAt(table, start);
      const double step = (emf_mv - at.emf) / at.slope;
      // A NaN step, as from 0/0 at a flat slope, fails this comparison too and goes to the
      // bracketed solve.
      t = std::fabs(step) <= cell.step_limit
              ? start + step
              : detail::SolveBracketed(table, emf_mv, cell.c0, cell.t_end, start);
      t = std::clamp(t, inv.t_low, inv.t_high);
    }
  }
  if (in_range != nullptr) *in_range = inside;
  return t;
}

}  // namespace kvx::emu::its90
