// Channel settings, user conversion polynomials, accumulated limit status.
#include <algorithm>

#include "call_entry.h"

using namespace kvx::emu;

namespace {

// Starts the argument record that the channel setters share: the list, then its count. The caller
// appends the new value.
ArgWriter ListArgs(const ViInt32* channels, ViInt32 count) {
  ArgWriter w;
  // A negative count would make no sense as a length, so the list is shown empty while the count
  // is recorded as given: -2 gives no entries and then -2.
  w.Ints(channels, std::max<ViInt32>(count, 0)).Int(count);
  return w;
}

// Reads one channel's settings after checking the index and the outputs.
template <class... Out, class F>
ViStatus GetChannel(ViSession vi, const char* function, ViInt32 channel, F read, Out*... out) {
  // The lambda captures the output pointers as a pack, so one function serves getters with one
  // output or several.
  return Call(vi, function, Access::kRead, ArgWriter().Int(channel), [&](Instrument& in, Session&, auto&) {
    // The index is checked before in.bank[channel] is evaluated, and the outputs before read
    // writes through them. With both wrong, the channel error is the one returned.
    if (ViStatus st = ChannelBank::CheckChannel(channel)) return st;
    if (ViStatus st = NeedAll(out...)) return st;
    // read gets the settings and also the instrument, because the channel type comes from the
    // instrument's traits and not from the settings.
    read(in.bank[channel], in);
    return KVXHW_SUCCESS;
  });
}

// Getter for two doubles, chosen by pointers to members of ChannelSettings. The pointers a and b
// appear twice on purpose: the lambda writes through them, and the trailing arguments give them to
// the null check that runs first.
ViStatus GetPair(ViSession vi, const char* function, ViInt32 channel, ViReal64* a, ViReal64* b,
                 double ChannelSettings::*first, double ChannelSettings::*second) {
  return GetChannel(
      vi, function, channel,
      [&](const ChannelSettings& s, Instrument&) {
        *a = s.*first;
        *b = s.*second;
      },
      a, b);
}

// Common path of the setters. It checks nothing itself: the bank method called by set receives the
// list as given, and its status becomes the result. No test for a running acquisition is made at
// this level either.
template <class F>
ViStatus SetChannels(ViSession vi, const char* function, const ArgWriter& args, F set) {
  return Call(vi, function, Access::kWrite, args, [&](Instrument& in, Session&, auto&) { return set(in.bank); });
}

}  // namespace

ViStatus kvxhw_get_channel_count(ViSession vi, ViInt32* count) {
  // The count is a constant, yet the request still goes through Call like any other, so it depends
  // on the session handle in the same way.
  return Call(vi, "kvxhw_get_channel_count", Access::kRead, ArgWriter(), [&](Instrument&, Session&, auto&) {
    if (ViStatus st = NeedAll(count)) return st;
    *count = KVXHW_CHANNEL_COUNT;
    return KVXHW_SUCCESS;
  });
}

// The lambda uses the captured channel number; by the time it runs, GetChannel has already checked
// it.
ViStatus kvxhw_get_channel_type(ViSession vi, ViInt32 channel, ViInt32* type) {
  return GetChannel(
      vi, "kvxhw_get_channel_type", channel,
      [&](const ChannelSettings&, Instrument& in) { *type = ChannelTypeOf(in.traits, channel); }, type);
}

ViStatus kvxhw_get_channel_conversion(ViSession vi, ViInt32 channel, ViInt32* conversion) {
  return GetChannel(
      vi, "kvxhw_get_channel_conversion", channel,
      [&](const ChannelSettings& s, Instrument&) { *conversion = s.conversion; }, conversion);
}

// The new value is appended after the list and the count, so the recorded order matches the
// parameter order.
ViStatus kvxhw_set_channel_conversion(ViSession vi, const ViInt32 channels[], ViInt32 count, ViInt32 conversion) {
  return SetChannels(vi, "kvxhw_set_channel_conversion", ListArgs(channels, count).Int(conversion),
                     [&](ChannelBank& b) { return b.SetConversion(channels, count, conversion); });
}

ViStatus kvxhw_get_filt_freq(ViSession vi, ViInt32 channel, ViReal64* hertz) {
  return GetChannel(
      vi, "kvxhw_get_filt_freq", channel, [&](const ChannelSettings& s, Instrument&) { *hertz = s.filter_hz; }, hertz);
}

ViStatus kvxhw_set_filt_freq(ViSession vi, const ViInt32 channels[], ViInt32 count, ViReal64 hertz) {
  return SetChannels(vi, "kvxhw_set_filt_freq", ListArgs(channels, count).Real(hertz),
                     [&](ChannelBank& b) { return b.SetFilter(channels, count, hertz); });
}

ViStatus kvxhw_get_user_cjc_enable(ViSession vi, ViInt32 channel, ViBoolean* enabled) {
  return GetChannel(
      vi, "kvxhw_get_user_cjc_enable", channel,
      [&](const ChannelSettings& s, Instrument&) { *enabled = Flag(s.user_cjc_enabled); }, enabled);
}

// The record keeps the raw ViBoolean while the bank gets a plain bool: an argument of 5 is
// recorded as 5 and applied as true.
ViStatus kvxhw_set_user_cjc_enable(ViSession vi, const ViInt32 channels[], ViInt32 count, ViBoolean enabled) {
  return SetChannels(vi, "kvxhw_set_user_cjc_enable", ListArgs(channels, count).Int(enabled),
                     [&](ChannelBank& b) { return b.SetUserCjcEnabled(channels, count, enabled != 0); });
}

// The temperature and its enable flag are separate fields, so this value is returned whether or
// not the flag is set.
ViStatus kvxhw_get_user_cjc_temp(ViSession vi, ViInt32 channel, ViReal64* celsius) {
  return GetChannel(
      vi, "kvxhw_get_user_cjc_temp", channel, [&](const ChannelSettings& s, Instrument&) { *celsius = s.user_cjc_c; },
      celsius);
}

ViStatus kvxhw_set_user_cjc_temp(ViSession vi, const ViInt32 channels[], ViInt32 count, ViReal64 celsius) {
  return SetChannels(vi, "kvxhw_set_user_cjc_temp", ListArgs(channels, count).Real(celsius),
                     [&](ChannelBank& b) { return b.SetUserCjc(channels, count, celsius); });
}

ViStatus kvxhw_get_limit_set0_manual(ViSession vi, ViInt32 channel, ViBoolean* manual) {
  return GetChannel(
      vi, "kvxhw_get_limit_set0_manual", channel,
      [&](const ChannelSettings& s, Instrument&) { *manual = Flag(s.set0_manual); }, manual);
}

// The manual flag exists for limit set 0 only; set 1 has no counterpart among these calls.
ViStatus kvxhw_set_limit_set0_manual(ViSession vi, const ViInt32 channels[], ViInt32 count, ViBoolean manual) {
  return SetChannels(vi, "kvxhw_set_limit_set0_manual", ListArgs(channels, count).Int(manual),
                     [&](ChannelBank& b) { return b.SetSet0Manual(channels, count, manual != 0); });
}

// The member pointers must stand in the same order as the outputs. All are double, so swapping
// lower and upper would compile and return the limits reversed.
ViStatus kvxhw_get_limit_set0(ViSession vi, ViInt32 channel, ViReal64* lower, ViReal64* upper) {
  return GetPair(vi, "kvxhw_get_limit_set0", channel, lower, upper, &ChannelSettings::set0_lower, &ChannelSettings::set0_upper);
}

// Both limit sets share ChannelBank::SetLimits. The first argument picks the set, here 0, and has
// to agree with the fields that the matching getter reads.
ViStatus kvxhw_set_limit_set0(ViSession vi, const ViInt32 channels[], ViInt32 count, ViReal64 lower, ViReal64 upper) {
  return SetChannels(vi, "kvxhw_set_limit_set0", ListArgs(channels, count).Real(lower).Real(upper),
                     [&](ChannelBank& b) { return b.SetLimits(0, channels, count, lower, upper); });
}

ViStatus kvxhw_get_limit_set1(ViSession vi, ViInt32 channel, ViReal64* lower, ViReal64* upper) {
  return GetPair(vi, "kvxhw_get_limit_set1", channel, lower, upper, &ChannelSettings::set1_lower, &ChannelSettings::set1_upper);
}

// The 1 selects the second set, whose values kvxhw_get_limit_set1 reads back.
ViStatus kvxhw_set_limit_set1(ViSession vi, const ViInt32 channels[], ViInt32 count, ViReal64 lower, ViReal64 upper) {
  return SetChannels(vi, "kvxhw_set_limit_set1", ListArgs(channels, count).Real(lower).Real(upper),
                     [&](ChannelBank& b) { return b.SetLimits(1, channels, count, lower, upper); });
}

// Gain and offset are kept per channel and read as a pair, in the order in which
// kvxhw_set_linear_correction takes them.
ViStatus kvxhw_get_linear_correction(ViSession vi, ViInt32 channel, ViReal64* gain, ViReal64* offset) {
  return GetPair(vi, "kvxhw_get_linear_correction", channel, gain, offset, &ChannelSettings::gain, &ChannelSettings::offset);
}

ViStatus kvxhw_set_linear_correction(ViSession vi, const ViInt32 channels[], ViInt32 count, ViReal64 gain,
                                     ViReal64 offset) {
  return SetChannels(vi, "kvxhw_set_linear_correction", ListArgs(channels, count).Real(gain).Real(offset),
                     [&](ChannelBank& b) { return b.SetLinearCorrection(channels, count, gain, offset); });
}

ViStatus kvxhw_get_channel_range(ViSession vi, ViInt32 channel, ViReal64* volts) {
  return GetChannel(
      vi, "kvxhw_get_channel_range", channel, [&](const ChannelSettings& s, Instrument&) { *volts = s.range_v; },
      volts);
}

ViStatus kvxhw_set_channel_range(ViSession vi, const ViInt32 channels[], ViInt32 count, ViReal64 volts) {
  return SetChannels(vi, "kvxhw_set_channel_range", ListArgs(channels, count).Real(volts),
                     [&](ChannelBank& b) { return b.SetRange(channels, count, volts); });
}

ViStatus kvxhw_get_OTD_enable(ViSession vi, ViInt32 channel, ViBoolean* enabled) {
  return GetChannel(
      vi, "kvxhw_get_OTD_enable", channel, [&](const ChannelSettings& s, Instrument&) { *enabled = Flag(s.otd); },
      enabled);
}

// Sets the per-channel flag. It is independent of the kvxhw_read_fifo_otd calls, which ask for OTD
// data through the read request and do not look at this flag here.
ViStatus kvxhw_set_OTD_enable(ViSession vi, const ViInt32 channels[], ViInt32 count, ViBoolean enabled) {
  return SetChannels(vi, "kvxhw_set_OTD_enable", ListArgs(channels, count).Int(enabled),
                     [&](ChannelBank& b) { return b.SetOtd(channels, count, enabled != 0); });
}

ViStatus kvxhw_set_user_conversion(ViSession vi, ViInt32 conversion, const ViReal64 forward[], ViInt32 forward_count,
                                   const ViReal64 inverse[], ViInt32 inverse_count) {
  // Only a sane number of coefficients is shown; the call itself refuses
  // any count but 13.
  auto shown = [](ViInt32 n) { return std::clamp<ViInt32>(n, 0, KVXHW_POLYNOMIAL_SIZE); };
  ArgWriter args;
  // Each array is followed by its true count, so a wrong count stays visible in the record: with a
  // count of 20 only 13 coefficients are shown, then 20; with -1 none are shown, then -1.
  args.Int(conversion).Reals(forward, shown(forward_count)).Int(forward_count);
  args.Reals(inverse, shown(inverse_count)).Int(inverse_count);
  // The bank receives the original counts, not the clamped ones. Passing shown(forward_count)
  // would turn a count of 20 into 13 and hide the error. Forward and inverse go in one call, so
  // the bank can judge them together.
  return SetChannels(vi, "kvxhw_set_user_conversion", args, [&](ChannelBank& b) {
    return b.SetUserPolynomials(conversion, forward, forward_count, inverse, inverse_count);
  });
}

// Uses Call directly because the number names a conversion and not a channel, so the index check
// in GetChannel would not fit. The status comes from the bank.
ViStatus kvxhw_get_user_conversion(ViSession vi, ViInt32 conversion, ViReal64 forward[13], ViReal64 inverse[13]) {
  return Call(vi, "kvxhw_get_user_conversion", Access::kRead, ArgWriter().Int(conversion),
              [&](Instrument& in, Session&, auto&) { return in.bank.GetUserPolynomials(conversion, forward, inverse); });
}

ViStatus kvxhw_get_accum_limit_status(ViSession vi, ViBoolean set0_lower[51], ViBoolean set0_upper[51],
                                      ViBoolean set1_lower[51], ViBoolean set1_upper[51]) {
  return Call(vi, "kvxhw_get_accum_limit_status", Access::kRead, ArgWriter(), [&](Instrument& in, Session&, auto&) {
    // All four arrays are required, even if the caller wants only one of them.
    if (ViStatus st = NeedAll(set0_lower, set0_upper, set1_lower, set1_upper)) return st;
    // The order here must match the index order of in.accumulated: 0 and 1 are lower and upper of
    // set 0, 2 and 3 those of set 1. A changed order would deliver one limit's status under
    // another's name.
    ViBoolean* out[4] = {set0_lower, set0_upper, set1_lower, set1_upper};
    // Each copy has the full length of accumulated[k], so every caller array must have room for
    // that many entries. Reading leaves the accumulated status in place.
    for (int k = 0; k < 4; ++k) std::copy(in.accumulated[k].begin(), in.accumulated[k].end(), out[k]);
    return KVXHW_SUCCESS;
  });
}
