// What the inputs read. Each thermocouple junction has a true temperature
// (a per-channel base, a slow drift and a little noise growing with the
// filter frequency, all fixed by the seed), the terminal block has 12 CJC
// sensors near 25 degC, and the instrument converts the terminal EMF with
// the ITS-90 reference functions, the CJC temperature (or the user's), user
// polynomials, Fahrenheit and the linear correction.
//
// The exact conversion chain costs a numeric inversion; a scan needs one
// reading per channel many thousand times a second. So each channel keeps
// the exact reading at an operating point and its slopes in junction and
// CJC temperature. Readings whose slowly drifting temperatures stay within
// 50 mK of that point are taken from the tangent, and the junction noise is
// added through the slope; the error of the tangent there is far below
// 1 mK, and a fixed temperature reads the exact value.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>

#include "channel_bank.h"
#include "clock.h"
#include "its90/its90.h"
#include "kvxhw.h"

namespace kvx::emu {

// Readings beyond what a conversion can express (and open inputs under
// open-transducer detection) report this value with the sign of the excess.
constexpr double kOverload = 9.9e37;

// The physical side: what is wired where, and what the emulator's user fixed.
struct Environment {
  uint64_t seed = 1;
  std::array<double, KVXHW_CHANNEL_COUNT> fixed_junction_c;  // NaN: synthetic
  std::array<its90::Type, KVXHW_CHANNEL_COUNT> wired;
  double fixed_cjc_c;  // NaN: synthetic
  std::bitset<KVXHW_CHANNEL_COUNT> open;
  uint64_t version = 0;  // bumped by every change

  Environment();
};

// Where the readings of one scan go besides the FIFO.
struct LimitSink {
  // Accumulated limit status, entries per channel index (51 wide).
  std::array<std::array<ViBoolean, KVXHW_CHANNEL_TABLE_SIZE>, 4>* accumulated;
  // Limits crossed by this scan per channel index: bit 0 set-0 lower,
  // bit 1 set-0 upper, bit 2 set-1 lower, bit 3 set-1 upper.
  std::array<uint8_t, KVXHW_CHANNEL_COUNT>* crossed;
};

// Calibration state that affects readings: an uncalibrated channel carries
// an EMF offset.
struct CalibrationView {
  std::bitset<KVXHW_CHANNEL_COUNT> calibrated;
  uint64_t version = 0;
};

class Synthesizer {
 public:
  // The CJC sensor temperatures of the terminal block at time t, degC.
  void CjcTemperatures(const Environment& env, Nanos t, double out[KVXHW_CJC_SENSOR_COUNT]);

  // One scan at time t over the scan-list channels `list` (n of them).
  // Writes n readings, 12 CJC values when cjc_out is not null, and the
  // open-transducer bits by scan-list position.
  void MakeScan(Nanos t, const int* list, int n, const ChannelBank& bank, const Environment& env,
                const CalibrationView& cal, bool celsius, double* readings, double* cjc_out, uint64_t* open_mask,
                const LimitSink& sink);

  // The exact reading of channel ch for a junction at tj and terminals at
  // tc (degC): the whole conversion chain without shortcuts.
  static double ExactReading(const ChannelSettings& s, const ChannelBank& bank, its90::Type wired, double tj, double tc,
                             double emf_offset_mv, bool celsius);

  // The EMF offset of channel ch while it has no calibration data, mV.
  static double UncalibratedOffsetMv(uint64_t seed, int ch);

 private:
  struct Tangent {
    uint64_t bank_version = UINT64_MAX, env_version = 0, cal_version = 0;
    bool celsius = true;
    double tj0 = 0, tc0 = 0, r0 = 0, dr_dtj = 0, dr_dtc = 0;
    bool flat = false;  // overload: no slope
    double auto_lower = 0, auto_upper = 0;  // set 0 without manual limits
  };
  // tj is the smooth junction temperature; noise is added on top of it.
  double Reading(int ch, double tj, double noise, double tc, const ChannelBank& bank, const Environment& env,
                 const CalibrationView& cal, bool celsius);
  void Refresh(Tangent& tg, int ch, double tj, double tc, const ChannelBank& bank, const Environment& env,
               const CalibrationView& cal, bool celsius);

  struct Drift {
    double base, amplitude, omega, phase;
    // The drift is slow (minutes); it is evaluated on a 10 ms grid.
    Nanos slot = INT64_MIN;
    double value = 0;
    double At(Nanos t);
  };
  void EnsureDrift(uint64_t seed);

  std::array<Tangent, KVXHW_CHANNEL_COUNT> tangent_{};
  std::array<Drift, KVXHW_CHANNEL_COUNT> drift_{};
  std::array<Drift, KVXHW_CJC_SENSOR_COUNT> cjc_drift_{};
  uint64_t drift_seed_ = 0;
  bool drift_valid_ = false;
};

}  // namespace kvx::emu
