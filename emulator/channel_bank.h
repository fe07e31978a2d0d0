// The measurement settings of the 48 channels and the two user conversion
// polynomials, with their power-on defaults and the rules a setting must
// pass. A refused setting changes no channel.
#pragma once

#include <array>
#include <cstdint>

#include "kvxhw.h"
#include "model_traits.h"

namespace kvx::emu {

// Limit value that no reading crosses: the default of every limit.
constexpr double kNoLimit = 9.9e37;

struct ChannelSettings {
  int conversion = KVXHW_CONVERSION_TYPE_K;
  double filter_hz = 4.0;
  bool user_cjc_enabled = false;
  double user_cjc_c = 25.0;
  bool set0_manual = false;
  double set0_lower = -kNoLimit, set0_upper = kNoLimit;
  double set1_lower = -kNoLimit, set1_upper = kNoLimit;
  double gain = 1.0, offset = 0.0;
  double range_v = 0.1;
  bool otd = false;
};

using Polynomial = std::array<double, KVXHW_POLYNOMIAL_SIZE>;

class ChannelBank {
 public:
  void PowerOn(const ModelTraits& traits);

  const ChannelSettings& operator[](int channel) const { return ch_[channel]; }
  // Bumped by every change, so that derived per-channel caches know to
  // recompute.
  uint64_t version() const { return version_; }

  // Each setter first checks every listed channel (0 to 47) and the value;
  // only then applies it to all of them.
  ViStatus SetConversion(const ViInt32* ch, ViInt32 n, ViInt32 conversion);
  ViStatus SetFilter(const ViInt32* ch, ViInt32 n, double hz);
  ViStatus SetUserCjcEnabled(const ViInt32* ch, ViInt32 n, bool on);
  ViStatus SetUserCjc(const ViInt32* ch, ViInt32 n, double celsius);
  ViStatus SetSet0Manual(const ViInt32* ch, ViInt32 n, bool on);
  ViStatus SetLimits(int set, const ViInt32* ch, ViInt32 n, double lower, double upper);
  ViStatus SetLinearCorrection(const ViInt32* ch, ViInt32 n, double gain, double offset);
  ViStatus SetRange(const ViInt32* ch, ViInt32 n, double volts);
  ViStatus SetOtd(const ViInt32* ch, ViInt32 n, bool on);

  // conversion is KVXHW_CONVERSION_USER0 or USER1.
  ViStatus SetUserPolynomials(ViInt32 conversion, const double* forward, ViInt32 nf, const double* inverse, ViInt32 ni);
  ViStatus GetUserPolynomials(ViInt32 conversion, double* forward, double* inverse) const;
  const Polynomial& forward(int user) const { return forward_[user]; }
  const Polynomial& inverse(int user) const { return inverse_[user]; }

  static ViStatus CheckChannel(ViInt32 channel);
  static ViStatus CheckChannelList(const ViInt32* ch, ViInt32 n);
  // The voltage ranges a voltage channel has; a request is raised to the
  // next one.
  static constexpr double kRanges[] = {0.1, 1.0, 10.0};

 private:
  template <class F>
  ViStatus Apply(const ViInt32* ch, ViInt32 n, F set);

  ModelTraits traits_;
  std::array<ChannelSettings, KVXHW_CHANNEL_COUNT> ch_{};
  std::array<Polynomial, 2> forward_{}, inverse_{};
  uint64_t version_ = 0;
};

}  // namespace kvx::emu
