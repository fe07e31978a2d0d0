// ITS-90 thermocouple conversions used by the emulated instrument to turn a
// junction temperature into the reading a thermocouple input would report.
// Pure functions over constant tables; safe to call from any thread.
#pragma once

namespace kvx::emu::its90 {

enum class Type { B, E, J, K, N, R, S, T };

// Accepts the letters B, E, J, K, N, R, S, T in either case. Returns false
// (leaving *out untouched) for any other letter or a null out.
bool TypeFromLetter(char letter, Type* out);
// The upper-case letter of the type; '?' for a value outside the enumeration.
char Letter(Type);

struct Range {
  double low_c;
  double high_c;
};
// The range over which the reference function is defined.
Range TemperatureRange(Type);

// Thermoelectric EMF in millivolts at t_c (deg C) with the reference junction
// at 0 deg C. Outside the range the nearest segment is extrapolated.
// A value outside the enumeration gives NaN.
double EmfMillivolts(Type, double t_c);

// The temperature whose EMF is emf_mv, solved on the forward function to well
// within 1 mK. EMF beyond the ends of the invertible range is clamped to the
// end temperature and *in_range (when given) is set false; a NaN EMF gives NaN
// and false.
//
// Type B: its EMF falls from 0 deg C to a minimum near 21 deg C and only then
// rises, so below about 42 deg C two temperatures share one EMF. The inverse
// covers the rising part only: an EMF between that minimum and 0 mV gives the
// temperature on the rising side (above the minimum), and an EMF below the
// minimum clamps to the temperature of the minimum.
double TemperatureC(Type, double emf_mv, bool* in_range = nullptr);

// What a thermocouple input reads: a `wired` junction at t_junction_c whose
// wires meet the terminal block (cold junction) at t_cjc_c, converted as type
// `conv` with the compensation temperature t_comp_c (t_cjc_c unless the user
// CJC temperature is enabled). Returns deg C, clamped as TemperatureC clamps.
double MeasuredTemperatureC(Type wired, Type conv, double t_junction_c, double t_cjc_c,
                            double t_comp_c);

}  // namespace kvx::emu::its90
