/*
 * Synthesizes the readings of a scan from seeded drift and noise or from fixed temperatures.
 * MakeScan obtains the CJC temperatures first, then takes each connected channel's value from a
 * cached tangent through Reading; Refresh rebuilds that tangent from ExactReading when a version,
 * the unit or the operating point has moved. Open inputs bypass the tangent. Drift and noise are
 * pure functions of seed, index and time, so they repeat for the same seed. The caches change
 * during a scan and no lock is taken, so calls on one Synthesizer must not overlap.
 */
#include "measurement.h"

#include <cmath>
#include <limits>

namespace kvx::emu {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Drift phases are taken relative to this instrument time (the start of the
// virtual clock) so that sine arguments stay small.
constexpr Nanos kDriftEpoch = 1'700'000'000LL * kNanosPerSecond;
constexpr double kWindow = 0.05;  // degC around a tangent's operating point
constexpr double kStep = 0.01;    // degC, for the slopes

uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

// The top 53 bits of the hash, scaled by 2^-53, give a value in [0, 1). Argument a separates the
// quantities drawn and b the channel or sensor; reusing an a for a second quantity would tie the
// two together.
double Uniform(uint64_t seed, uint64_t a, uint64_t b) {
  return static_cast<double>(Mix(seed ^ Mix(a * 0x100000001B3ULL + b)) >> 11) * 0x1.0p-53;
}

// Roughly normal with unit deviation: the sum of four 16-bit uniforms.
double Normal(uint64_t h) {
  double s = static_cast<double>(h & 0xFFFF) + static_cast<double>((h >> 16) & 0xFFFF) +
             static_cast<double>((h >> 32) & 0xFFFF) + static_cast<double>(h >> 48);
  // Four uniforms on [0, 1) sum to mean 2 and variance 4/12, so subtracting 2 and multiplying by
  // the square root of 3 gives unit deviation. Results stay within about +-3.46.
  return (s / 65536.0 - 2.0) * 1.7320508075688772;
}

double Noise(uint64_t seed, int ch, Nanos t) {
  return Normal(Mix(seed ^ Mix(static_cast<uint64_t>(t) ^ (static_cast<uint64_t>(ch + 1) << 56))));
}

double Horner(const Polynomial& c, double x) {
  double y = 0.0;
  for (int i = KVXHW_POLYNOMIAL_SIZE - 1; i >= 0; --i) y = y * x + c[i];
  return y;
}

// The table is indexed by the distance from the J constant, so its order must follow the KVXHW
// constants. On false *type is left unset.
bool ThermocoupleType(int conversion, its90::Type* type) {
  static constexpr its90::Type kByConversion[] = {its90::Type::J, its90::Type::K, its90::Type::T, its90::Type::E,
                                                  its90::Type::B, its90::Type::S, its90::Type::R, its90::Type::N};
  if (conversion < KVXHW_CONVERSION_TYPE_J || conversion > KVXHW_CONVERSION_TYPE_N) return false;
  *type = kByConversion[conversion - KVXHW_CONVERSION_TYPE_J];
  return true;
}

double ToUnits(double celsius_value, bool celsius) { return celsius ? celsius_value : celsius_value * 1.8 + 32.0; }

// Set 0 compares against the conversion's own span unless manual limits are on.
void Set0Limits(const ChannelSettings& s, bool celsius, double* lower, double* upper) {
  if (s.set0_manual) {
    *lower = s.set0_lower;
    *upper = s.set0_upper;
    return;
  }
  its90::Type type;
  if (ThermocoupleType(s.conversion, &type)) {
    // The span is tabulated in degC but compared with readings in the selected unit, so both ends
    // are converted.
    its90::Range r = its90::TemperatureRange(type);
    *lower = ToUnits(r.low_c, celsius);
    *upper = ToUnits(r.high_c, celsius);
  } else if (s.conversion == KVXHW_CONVERSION_VOLTAGE) {
    *lower = -s.range_v;
    *upper = s.range_v;
  } else {
    *lower = -kNoLimit;
    *upper = kNoLimit;
  }
}

}  // namespace

Environment::Environment() {
  // NaN marks a temperature as not fixed. The member has no default value, so it must be filled
  // here before a scan tests it.
  fixed_junction_c.fill(std::numeric_limits<double>::quiet_NaN());
  wired.fill(its90::Type::K);
  fixed_cjc_c = std::numeric_limits<double>::quiet_NaN();
}

double Synthesizer::UncalibratedOffsetMv(uint64_t seed, int ch) {
  // 10 to 30 uV of either sign: about half a degree on a type K input.
  double u = Uniform(seed, 9, ch);
  // In mV: a draw of 0.5 gives 0.010 + 0.020 * 0.5 = 0.020, which is 20 uV. The sign comes from
  // the separate draw above.
  double magnitude = 0.010 + 0.020 * Uniform(seed, 10, ch);
  return u < 0.5 ? -magnitude : magnitude;
}

double Synthesizer::Drift::At(Nanos t) {
  constexpr Nanos kGrid = 10'000'000;
  Nanos key = t / kGrid;
  // Times within one 10 ms slot share a value, so a burst of scans costs one sine.
  if (key != slot) {
    slot = key;
    value = base + amplitude * std::sin(omega * static_cast<double>(key * kGrid - kDriftEpoch) * 1e-9 + phase);
  }
  return value;
}

void Synthesizer::EnsureDrift(uint64_t seed) {
  if (drift_valid_ && drift_seed_ == seed) return;
  // Per-channel base 21 to 25 degC drifting by 0.1 to 0.4 K over 200 to
  // 800 s; CJC sensors 24.7 to 25.3 degC drifting by a few hundredths.
  for (int ch = 0; ch < KVXHW_CHANNEL_COUNT; ++ch) {
    // Assigning a whole new Drift also puts slot back to INT64_MIN, so a value cached under the
    // previous seed cannot be returned.
    drift_[ch] = Drift{21.0 + 4.0 * Uniform(seed, 1, ch), 0.1 + 0.3 * Uniform(seed, 2, ch),
                       2 * kPi / (200.0 + 600.0 * Uniform(seed, 3, ch)), 2 * kPi * Uniform(seed, 4, ch)};
  }
  for (int j = 0; j < KVXHW_CJC_SENSOR_COUNT; ++j) {
    cjc_drift_[j] = Drift{24.7 + 0.6 * Uniform(seed, 5, j), 0.03 + 0.04 * Uniform(seed, 6, j),
                          2 * kPi / (600.0 + 600.0 * Uniform(seed, 7, j)), 2 * kPi * Uniform(seed, 8, j)};
  }
  drift_seed_ = seed;
  drift_valid_ = true;
}

void Synthesizer::CjcTemperatures(const Environment& env, Nanos t, double out[KVXHW_CJC_SENSOR_COUNT]) {
  if (!std::isnan(env.fixed_cjc_c)) {
    for (int j = 0; j < KVXHW_CJC_SENSOR_COUNT; ++j) out[j] = env.fixed_cjc_c;
    return;
  }
  EnsureDrift(env.seed);
  for (int j = 0; j < KVXHW_CJC_SENSOR_COUNT; ++j) out[j] = cjc_drift_[j].At(t);
}

double Synthesizer::ExactReading(const ChannelSettings& s, const ChannelBank& bank, its90::Type wired, double tj,
                                 double tc, double emf_offset_mv, bool celsius) {
  // The EMF below arises at the real terminal temperature tc, while compensation may use the
  // user's value; a difference between the two shows in the reading.
  double tcomp = s.user_cjc_enabled ? s.user_cjc_c : tc;
  // With the wired type equal to the converted type, tcomp equal to tc and no offset, the terminal
  // terms cancel and the inversion yields tj again.
  double x = its90::EmfMillivolts(wired, tj) - its90::EmfMillivolts(wired, tc) + emf_offset_mv;
  double value;
  its90::Type type;
  if (ThermocoupleType(s.conversion, &type)) {
    bool in_range = true;
    double t = its90::TemperatureC(type, x + its90::EmfMillivolts(type, tcomp), &in_range);
    if (!in_range) {
      its90::Range r = its90::TemperatureRange(type);
      // The side of the span's middle tells which end was exceeded. Returning here skips gain and
      // offset, so overloads keep the exact value that Refresh tests for.
      return t > 0.5 * (r.low_c + r.high_c) ? kOverload : -kOverload;
    }
    value = ToUnits(t, celsius);
  } else if (s.conversion == KVXHW_CONVERSION_VOLTAGE) {
    value = x / 1000.0;
    // A 1 V range reads up to 1.05 V in either direction before it reports an overload.
    if (std::fabs(value) > 1.05 * s.range_v) return value > 0 ? kOverload : -kOverload;
  } else {
    int u = s.conversion - KVXHW_CONVERSION_USER0;
    // forward turns the compensation temperature into EMF and inverse turns the sum into the
    // reading. The celsius flag has no effect on user conversions.
    value = Horner(bank.inverse(u), x + Horner(bank.forward(u), tcomp));
  }
  // Applied after the unit conversion: gain 2 and offset 1 turn a reading of 25 into 51 in either
  // unit.
  return s.gain * value + s.offset;
}

void Synthesizer::Refresh(Tangent& tg, int ch, double tj, double tc, const ChannelBank& bank, const Environment& env,
                          const CalibrationView& cal, bool celsius) {
  const ChannelSettings& s = bank[ch];
  double offset = cal.calibrated[ch] ? 0.0 : UncalibratedOffsetMv(env.seed, ch);
  auto exact = [&](double j, double c) { return ExactReading(s, bank, env.wired[ch], j, c, offset, celsius); };
  tg.bank_version = bank.version();
  tg.env_version = env.version;
  tg.cal_version = cal.version;
  tg.celsius = celsius;
  tg.tj0 = tj;
  tg.tc0 = tc;
  tg.r0 = exact(tj, tc);
  Set0Limits(s, celsius, &tg.auto_lower, &tg.auto_upper);
  double samples[4] = {exact(tj + kStep, tc), exact(tj - kStep, tc), exact(tj, tc + kStep), exact(tj, tc - kStep)};
  // One overloaded or non-finite sample is enough to drop the slopes, since a difference taken
  // across the jump to 9.9e37 would be meaningless. Reading then returns r0 alone.
  tg.flat = std::fabs(tg.r0) >= kOverload || !std::isfinite(tg.r0);
  for (double v : samples) tg.flat = tg.flat || std::fabs(v) >= kOverload || !std::isfinite(v);
  // Two-sided difference over 0.02 degC: samples of 25.01 and 24.99 give slope 1, and the same
  // step in Fahrenheit gives 1.8.
  tg.dr_dtj = tg.flat ? 0.0 : (samples[0] - samples[1]) / (2 * kStep);
  tg.dr_dtc = tg.flat ? 0.0 : (samples[2] - samples[3]) / (2 * kStep);
}

double Synthesizer::Reading(int ch, double tj, double noise, double tc, const ChannelBank& bank,
                            const Environment& env, const CalibrationView& cal, bool celsius) {
  Tangent& tg = tangent_[ch];
  // Noise is left out of the window test, so a noisy channel does not force refreshes. A new
  // tangent's bank_version of UINT64_MAX makes its first use refresh.
  if (tg.bank_version != bank.version() || tg.env_version != env.version || tg.cal_version != cal.version ||
      tg.celsius != celsius || std::fabs(tj - tg.tj0) > kWindow || std::fabs(tc - tg.tc0) > kWindow) {
    Refresh(tg, ch, tj, tc, bank, env, cal, celsius);
  }
  if (tg.flat) return tg.r0;
  return tg.r0 + tg.dr_dtj * (tj - tg.tj0 + noise) + tg.dr_dtc * (tc - tg.tc0);
}

void Synthesizer::MakeScan(Nanos t, const int* list, int n, const ChannelBank& bank, const Environment& env,
                           const CalibrationView& cal, bool celsius, double* readings, double* cjc_out,
                           uint64_t* open_mask, const LimitSink& sink) {
  double cjc[KVXHW_CJC_SENSOR_COUNT];
  CjcTemperatures(env, t, cjc);
  // CjcTemperatures returns before setting up the drifts when the CJC temperature is fixed, yet
  // junction drifts may still be needed below.
  EnsureDrift(env.seed);
  auto& acc = *sink.accumulated;
  for (int p = 0; p < n; ++p) {
    int ch = list[p];
    const ChannelSettings& set = bank[ch];
    // Each sensor serves four neighbouring channels: 0 to 3 use sensor 0, and 47 uses sensor 11.
    double tc = cjc[ch / 4];
    double r;
    double lower0, upper0;
    if (env.open[ch]) {
      Set0Limits(set, celsius, &lower0, &upper0);
      if (set.otd) {
        // The mask bit below is set by scan-list position, not channel, and is never cleared here,
        // so the mask must be zero on entry, as ScanFifo::Push leaves it.
        r = kOverload;
        *open_mask |= uint64_t{1} << p;
      } else {
        // A floating input: the terminals' own temperature, very noisy.
        double offset = cal.calibrated[ch] ? 0.0 : UncalibratedOffsetMv(env.seed, ch);
        // Noise of 2 K would leave the tangent's 50 mK window on most scans, so the full chain is
        // evaluated directly.
        r = ExactReading(set, bank, env.wired[ch], tc + 2.0 * Noise(env.seed, ch, t), tc, offset, celsius);
      }
    } else {
      double tj = env.fixed_junction_c[ch];
      double noise = 0.0;
      if (std::isnan(tj)) {
        tj = drift_[ch].At(t);
        // 5 mK rms at 4 Hz, growing with the square root of the bandwidth.
        noise = 0.005 * std::sqrt(set.filter_hz / 4.0) * Noise(env.seed, ch, t);
      }
      r = Reading(ch, tj, noise, tc, bank, env, cal, celsius);
      // Read after Reading, which may just have recomputed the automatic limits for a new unit or
      // conversion.
      lower0 = set.set0_manual ? set.set0_lower : tangent_[ch].auto_lower;
      upper0 = set.set0_manual ? set.set0_upper : tangent_[ch].auto_upper;
    }
    readings[p] = r;

    // A reading of 120 against set 0 of 0 to 100 and set 1 of -10 to 110 sets bits 1 and 3, giving
    // 10. A value equal to a limit does not cross it.
    uint8_t bits = static_cast<uint8_t>((r < lower0) | (r > upper0) << 1 | (r < set.set1_lower) << 2 |
                                        (r > set.set1_upper) << 3);
    (*sink.crossed)[ch] = bits;
    // crossed is overwritten by each scan, while the accumulated flags are only set here and
    // persist across scans.
    if (bits) {
      for (int k = 0; k < 4; ++k) {
        if (bits & (1 << k)) acc[k][ch] = 1;
      }
    }
  }
  if (cjc_out != nullptr) {
    for (int j = 0; j < KVXHW_CJC_SENSOR_COUNT; ++j) cjc_out[j] = ToUnits(cjc[j], celsius);
  }
}

}  // namespace kvx::emu
