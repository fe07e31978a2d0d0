#include "its90.h"

#include <cmath>
#include <limits>

#include "forward.h"
#include "inverse_table.h"
#include "reference_table.h"

namespace kvx::emu::its90 {

using detail::IsValid;
using detail::kReferenceTables;

namespace {
constexpr char kLetters[] = "BEJKNRST";  // in the order of Type
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}  // namespace

bool TypeFromLetter(char letter, Type* out) {
  if (out == nullptr) return false;
  const char upper = (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 'a' + 'A') : letter;
  for (int i = 0; i < detail::kTypeCount; ++i) {
    if (kLetters[i] == upper) {
      *out = static_cast<Type>(i);
      return true;
    }
  }
  return false;
}

char Letter(Type type) {
  const int index = static_cast<int>(type);
  return IsValid(index) ? kLetters[index] : '?';
}

Range TemperatureRange(Type type) {
  const int index = static_cast<int>(type);
  if (!IsValid(index)) return {kNaN, kNaN};
  const detail::TypeTable& table = kReferenceTables[index];
  return {table.segments[0].t_low, table.segments[table.segment_count - 1].t_high};
}

double EmfMillivolts(Type type, double t_c) {
  const int index = static_cast<int>(type);
  if (!IsValid(index)) return kNaN;
  return detail::EmfAt(kReferenceTables[index], t_c);
}

double TemperatureC(Type type, double emf_mv, bool* in_range) {
  const int index = static_cast<int>(type);
  bool inside = false;
  const double t = IsValid(index) && !std::isnan(emf_mv) ? detail::InvertEmf(index, emf_mv, &inside) : kNaN;
  if (in_range != nullptr) *in_range = inside;
  return t;
}

double MeasuredTemperatureC(Type wired, Type conv, double t_junction_c, double t_cjc_c,
                            double t_comp_c) {
  const int wired_index = static_cast<int>(wired);
  const int conv_index = static_cast<int>(conv);
  if (!IsValid(wired_index) || !IsValid(conv_index)) return kNaN;
  const detail::TypeTable& wired_table = kReferenceTables[wired_index];
  // The terminals see the wired pair's EMF between junction and terminal
  // block; the instrument adds the EMF its conversion type would have at the
  // compensation temperature. With matching type and temperature the two
  // cold-junction terms cancel exactly, so skip them.
  double emf = detail::EmfAt(wired_table, t_junction_c);
  if (wired != conv || t_cjc_c != t_comp_c) {
    emf = emf - detail::EmfAt(wired_table, t_cjc_c) + detail::EmfAt(kReferenceTables[conv_index], t_comp_c);
  }
  if (std::isnan(emf)) return kNaN;
  bool inside = false;
  return detail::InvertEmf(conv_index, emf, &inside);
}

}  // namespace kvx::emu::its90
