/*
 * Holds the settings of each channel and lets a change through only when the whole request is
 * valid. A setter runs CheckChannelList, then checks its value, then hands a small lambda to
 * Apply, which writes the listed channels and bumps version_. Because checks come before the first
 * write, a request is carried out in full or not at all. The user polynomials follow the same
 * order without Apply, since they belong to a conversion and not to a channel.
 */
#include "channel_bank.h"

#include <cmath>

namespace kvx::emu {
namespace {

constexpr double kFilters[] = {4.0, 15.0, 40.0, 100.0, 500.0, 1000.0};
constexpr double kUserCjcLow = -100.0, kUserCjcHigh = 200.0;

// Relies on the thermocouple constants lying next to each other from J to N, with no other
// conversion between them.
bool IsThermocoupleConversion(int c) { return c >= KVXHW_CONVERSION_TYPE_J && c <= KVXHW_CONVERSION_TYPE_N; }

}  // namespace

// ChannelSettings defaults to a type K thermocouple on the 0.1 V range, so voltage channels need
// both fields replaced. version_ is bumped and not zeroed: a reset could repeat an older number
// and make a stale cache look current.
void ChannelBank::PowerOn(const ModelTraits& traits) {
  traits_ = traits;
  for (int i = 0; i < KVXHW_CHANNEL_COUNT; ++i) {
    ChannelSettings s;
    if (ChannelTypeOf(traits, i) == KVXHW_CHANNEL_TYPE_VOLTAGE) {
      s.conversion = KVXHW_CONVERSION_VOLTAGE;
      s.range_v = 10.0;
    }
    ch_[i] = s;
  }
  forward_ = {};
  inverse_ = {};
  ++version_;
}

ViStatus ChannelBank::CheckChannel(ViInt32 channel) {
  return channel >= 0 && channel < KVXHW_CHANNEL_COUNT ? KVXHW_SUCCESS : KVXHW_ERROR_INVALID_CHANNEL;
}

// An empty list is valid even with a null pointer, and the setters then succeed without changing a
// channel.
ViStatus ChannelBank::CheckChannelList(const ViInt32* ch, ViInt32 n) {
  if (n < 0) return KVXHW_ERROR_INVALID_COUNT;
  if (n > 0 && ch == nullptr) return KVXHW_ERROR_NULL_POINTER;
  for (ViInt32 i = 0; i < n; ++i) {
    // The declaration inside the if works because success is zero: a nonzero status ends the loop
    // and is returned.
    if (ViStatus st = CheckChannel(ch[i])) return st;
  }
  return KVXHW_SUCCESS;
}

// Does no checking and indexes ch_ directly, so CheckChannelList must have passed first. A channel
// listed twice is simply written twice; the version moves once per request, even for an empty
// list.
template <class F>
ViStatus ChannelBank::Apply(const ViInt32* ch, ViInt32 n, F set) {
  for (ViInt32 i = 0; i < n; ++i) set(ch_[ch[i]]);
  ++version_;
  return KVXHW_SUCCESS;
}

ViStatus ChannelBank::SetConversion(const ViInt32* ch, ViInt32 n, ViInt32 conversion) {
  if (ViStatus st = CheckChannelList(ch, n)) return st;
  if (conversion < KVXHW_CONVERSION_VOLTAGE || conversion > KVXHW_CONVERSION_USER1) return KVXHW_ERROR_INVALID_CONVERSION;
  if (IsThermocoupleConversion(conversion)) {
    // Looks at the whole list before Apply, so one voltage channel at the end of it refuses a
    // thermocouple type for all the others too.
    for (ViInt32 i = 0; i < n; ++i) {
      if (ChannelTypeOf(traits_, ch[i]) != KVXHW_CHANNEL_TYPE_TC) return KVXHW_ERROR_CONVERSION_NOT_SUPPORTED;
    }
  }
  return Apply(ch, n, [&](ChannelSettings& s) { s.conversion = conversion; });
}

ViStatus ChannelBank::SetFilter(const ViInt32* ch, ViInt32 n, double hz) {
  if (ViStatus st = CheckChannelList(ch, n)) return st;
  for (double f : kFilters) {
    // Stores the table value and not the request: 15.0000005 is stored as 15.0. NaN matches no
    // entry and is refused.
    if (std::fabs(hz - f) < 1e-6) return Apply(ch, n, [&](ChannelSettings& s) { s.filter_hz = f; });
  }
  return KVXHW_ERROR_INVALID_FILTER;
}

ViStatus ChannelBank::SetUserCjcEnabled(const ViInt32* ch, ViInt32 n, bool on) {
  if (ViStatus st = CheckChannelList(ch, n)) return st;
  return Apply(ch, n, [&](ChannelSettings& s) { s.user_cjc_enabled = on; });
}

ViStatus ChannelBank::SetUserCjc(const ViInt32* ch, ViInt32 n, double celsius) {
  if (ViStatus st = CheckChannelList(ch, n)) return st;
  // Written as a negated range test so that NaN, for which both comparisons are false, is refused.
  if (!(celsius >= kUserCjcLow && celsius <= kUserCjcHigh)) return KVXHW_ERROR_INVALID_VALUE;
  return Apply(ch, n, [&](ChannelSettings& s) { s.user_cjc_c = celsius; });
}

ViStatus ChannelBank::SetSet0Manual(const ViInt32* ch, ViInt32 n, bool on) {
  if (ViStatus st = CheckChannelList(ch, n)) return st;
  return Apply(ch, n, [&](ChannelSettings& s) { s.set0_manual = on; });
}

ViStatus ChannelBank::SetLimits(int set, const ViInt32* ch, ViInt32 n, double lower, double upper) {
  if (ViStatus st = CheckChannelList(ch, n)) return st;
  // NaN needs its own test because lower > upper is false for it. Equal limits are accepted.
  if (std::isnan(lower) || std::isnan(upper) || lower > upper) return KVXHW_ERROR_INVALID_LIMITS;
  return Apply(ch, n, [&](ChannelSettings& s) {
    (set == 0 ? s.set0_lower : s.set1_lower) = lower;
    (set == 0 ? s.set0_upper : s.set1_upper) = upper;
  });
}

ViStatus ChannelBank::SetLinearCorrection(const ViInt32* ch, ViInt32 n, double gain, double offset) {
  if (ViStatus st = CheckChannelList(ch, n)) return st;
  if (!std::isfinite(gain) || !std::isfinite(offset)) return KVXHW_ERROR_INVALID_VALUE;
  return Apply(ch, n, [&](ChannelSettings& s) {
    s.gain = gain;
    s.offset = offset;
  });
}

ViStatus ChannelBank::SetRange(const ViInt32* ch, ViInt32 n, double volts) {
  if (ViStatus st = CheckChannelList(ch, n)) return st;
  for (ViInt32 i = 0; i < n; ++i) {
    if (ChannelTypeOf(traits_, ch[i]) != KVXHW_CHANNEL_TYPE_VOLTAGE) return KVXHW_ERROR_RANGE_NOT_SUPPORTED;
  }
  // Refuses zero, negative values and NaN. Channel types were checked first, so a thermocouple
  // channel reports an unsupported range whatever the voltage.
  if (!(volts > 0.0)) return KVXHW_ERROR_INVALID_RANGE;
  for (double r : kRanges) {
    // Takes the first range that is large enough, so kRanges must stay in ascending order: 0.5
    // selects 1.0, and 10.5 fits none. The small factor keeps a request a rounding error above 0.1
    // from being raised to 1.0.
    if (volts <= r * (1 + 1e-9)) return Apply(ch, n, [&](ChannelSettings& s) { s.range_v = r; });
  }
  return KVXHW_ERROR_INVALID_RANGE;
}

ViStatus ChannelBank::SetOtd(const ViInt32* ch, ViInt32 n, bool on) {
  if (ViStatus st = CheckChannelList(ch, n)) return st;
  return Apply(ch, n, [&](ChannelSettings& s) { s.otd = on; });
}

ViStatus ChannelBank::SetUserPolynomials(ViInt32 conversion, const double* forward, ViInt32 nf, const double* inverse,
                                         ViInt32 ni) {
  if (forward == nullptr || inverse == nullptr) return KVXHW_ERROR_NULL_POINTER;
  if (conversion != KVXHW_CONVERSION_USER0 && conversion != KVXHW_CONVERSION_USER1) return KVXHW_ERROR_INVALID_POLYNOMIAL;
  if (nf != KVXHW_POLYNOMIAL_SIZE || ni != KVXHW_POLYNOMIAL_SIZE) return KVXHW_ERROR_INVALID_POLYNOMIAL;
  // Both arrays are checked in full before the copy below, so a bad last coefficient cannot leave
  // a half-written polynomial.
  for (int i = 0; i < KVXHW_POLYNOMIAL_SIZE; ++i) {
    if (!std::isfinite(forward[i]) || !std::isfinite(inverse[i])) return KVXHW_ERROR_INVALID_POLYNOMIAL;
  }
  // Gives index 0 or 1 into forward_ and inverse_, which requires USER1 to directly follow USER0.
  int u = conversion - KVXHW_CONVERSION_USER0;
  for (int i = 0; i < KVXHW_POLYNOMIAL_SIZE; ++i) {
    forward_[u][i] = forward[i];
    inverse_[u][i] = inverse[i];
  }
  ++version_;
  return KVXHW_SUCCESS;
}

// Takes no sizes: both buffers must have room for KVXHW_POLYNOMIAL_SIZE values.
ViStatus ChannelBank::GetUserPolynomials(ViInt32 conversion, double* forward, double* inverse) const {
  if (forward == nullptr || inverse == nullptr) return KVXHW_ERROR_NULL_POINTER;
  if (conversion != KVXHW_CONVERSION_USER0 && conversion != KVXHW_CONVERSION_USER1) return KVXHW_ERROR_INVALID_POLYNOMIAL;
  int u = conversion - KVXHW_CONVERSION_USER0;
  for (int i = 0; i < KVXHW_POLYNOMIAL_SIZE; ++i) {
    forward[i] = forward_[u][i];
    inverse[i] = inverse_[u][i];
  }
  return KVXHW_SUCCESS;
}

}  // namespace kvx::emu
