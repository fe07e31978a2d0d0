// Arm and trigger layers: sources, alarm enable, counts, delays, timer.
#include <cmath>

#include "call_entry.h"

using namespace kvx::emu;

namespace {

// Common upper limit in seconds for both layer delays, the timer interval and the alarm period.
// The checks use <=, so exactly 4294.0 is still accepted.
constexpr double kMaxSeconds = 4294.0;

// Each of the four masks may use only its low eight bits: 0x00FF passes, 0x0100 fails. All four
// elements are read, so callers check for null first.
bool ValidMasks(const ViUInt16 m[4]) {
  for (int i = 0; i < 4; ++i) {
    if (m[i] > 0xFF) return false;
  }
  return true;
}

// The two overloads differ only in direction, from caller array to configuration and back; the
// destination is the first argument in both.
void CopyMasks(DetectionMasks& to, const ViUInt16 from[4]) {
  for (int i = 0; i < 4; ++i) to[i] = from[i];
}

void CopyMasks(ViUInt16 to[4], const DetectionMasks& from) {
  for (int i = 0; i < 4; ++i) to[i] = from[i];
}

// Lets one body serve both layers: true selects the arm layer, false the trigger layer. The result
// refers to the live configuration, so writing through it takes effect directly.
LayerConfig& Layer(Instrument& in, bool arm) { return arm ? in.model.cfg.arm : in.model.cfg.trig; }

// Replaces all sources of one layer in one go. Every check comes before the first copy, so a bad
// mask in lan cannot leave vtb and dio already changed. The reserved flag is logged but not stored
// or checked.
ViStatus SetSources(ViSession vi, const char* function, bool arm, const ViUInt16 vtb[4], const ViUInt16 dio[4],
                    const ViUInt16 lan[4], ViBoolean reserved, ViBoolean immediate, ViBoolean timer) {
  ArgWriter args;
  args.Uints16(vtb, 4).Uints16(dio, 4).Uints16(lan, 4).Int(reserved).Int(immediate).Int(timer);
  return Call(vi, function, Access::kWrite, args, [&](Instrument& in, Session&, auto&) {
    if (ViStatus st = NeedAll(vtb, dio, lan)) return st;
    if (!ValidMasks(vtb) || !ValidMasks(dio) || !ValidMasks(lan)) return KVXHW_ERROR_INVALID_MASK;
    LayerConfig& layer = Layer(in, arm);
    CopyMasks(layer.vtb, vtb);
    CopyMasks(layer.dio, dio);
    CopyMasks(layer.lan, lan);
    layer.immediate = immediate != 0;
    layer.timer = timer != 0;
    return KVXHW_SUCCESS;
  });
}

// Counterpart of SetSources. With nothing stored for the reserved flag, it reads back as 0
// whatever was passed when setting.
ViStatus GetSources(ViSession vi, const char* function, bool arm, ViUInt16 vtb[4], ViUInt16 dio[4], ViUInt16 lan[4],
                    ViBoolean* reserved, ViBoolean* immediate, ViBoolean* timer) {
  return Call(vi, function, Access::kRead, ArgWriter(), [&](Instrument& in, Session&, auto&) {
    if (ViStatus st = NeedAll(vtb, dio, lan, reserved, immediate, timer)) return st;
    const LayerConfig& layer = Layer(in, arm);
    CopyMasks(vtb, layer.vtb);
    CopyMasks(dio, layer.dio);
    CopyMasks(lan, layer.lan);
    *reserved = 0;
    *immediate = Flag(layer.immediate);
    *timer = Flag(layer.timer);
    return KVXHW_SUCCESS;
  });
}

ViStatus SetDelay(ViSession vi, const char* function, bool arm, ViReal64 seconds) {
  return Change(vi, function, ArgWriter().Real(seconds), [&](Instrument& in) {
    // The range is tested as a negated whole so that NaN, for which every comparison is false, is
    // refused too. A delay of 0 is allowed. The flag also picks the error code, so the caller can
    // tell which layer was meant.
    if (!(seconds >= 0.0 && seconds <= kMaxSeconds)) return arm ? KVXHW_ERROR_ARM_DELAY : KVXHW_ERROR_TRIGGER_DELAY;
    Layer(in, arm).delay = MicrosecondNanos(seconds);
    return KVXHW_SUCCESS;
  });
}

// Accepts 1 ms up to kMaxSeconds, both included. Zero is refused here, unlike for a delay, and NaN
// fails both comparisons.
bool ValidInterval(double seconds) { return seconds >= 0.001 && seconds <= kMaxSeconds; }

}  // namespace

ViStatus kvxhw_set_arm_sourceEx(ViSession vi, const ViUInt16 trigger_bus[4], const ViUInt16 digital_io[4],
                                const ViUInt16 lan[4], ViBoolean reserved, ViBoolean immediate, ViBoolean timer) {
  return SetSources(vi, "kvxhw_set_arm_sourceEx", true, trigger_bus, digital_io, lan, reserved, immediate, timer);
}

ViStatus kvxhw_get_arm_sourceEx(ViSession vi, ViUInt16 trigger_bus[4], ViUInt16 digital_io[4], ViUInt16 lan[4],
                                ViBoolean* reserved, ViBoolean* immediate, ViBoolean* timer) {
  return GetSources(vi, "kvxhw_get_arm_sourceEx", true, trigger_bus, digital_io, lan, reserved, immediate, timer);
}

ViStatus kvxhw_set_trigger_sourceEx(ViSession vi, const ViUInt16 trigger_bus[4], const ViUInt16 digital_io[4],
                                    const ViUInt16 lan[4], ViBoolean reserved, ViBoolean immediate, ViBoolean timer) {
  return SetSources(vi, "kvxhw_set_trigger_sourceEx", false, trigger_bus, digital_io, lan, reserved, immediate, timer);
}

ViStatus kvxhw_get_trigger_sourceEx(ViSession vi, ViUInt16 trigger_bus[4], ViUInt16 digital_io[4], ViUInt16 lan[4],
                                    ViBoolean* reserved, ViBoolean* immediate, ViBoolean* timer) {
  return GetSources(vi, "kvxhw_get_trigger_sourceEx", false, trigger_bus, digital_io, lan, reserved, immediate, timer);
}

ViStatus kvxhw_get_alarm_enable(ViSession vi, ViBoolean* enabled) {
  return GetOne(vi, "kvxhw_get_alarm_enable", enabled, [](Instrument& in) { return Flag(in.model.cfg.alarm_enabled); });
}

ViStatus kvxhw_set_alarm_enable(ViSession vi, ViBoolean enabled) {
  return Change(vi, "kvxhw_set_alarm_enable", ArgWriter().Int(enabled), [&](Instrument& in) {
    in.model.cfg.alarm_enabled = enabled != 0;
    return KVXHW_SUCCESS;
  });
}

ViStatus kvxhw_get_arm_count(ViSession vi, ViInt32* count) {
  return GetOne(vi, "kvxhw_get_arm_count", count, [](Instrument& in) { return in.model.cfg.arm.count; });
}

ViStatus kvxhw_set_arm_count(ViSession vi, ViInt32 count) {
  return Change(vi, "kvxhw_set_arm_count", ArgWriter().Int(count), [&](Instrument& in) {
    // Zero and negative counts are refused; there is no upper limit other than that of ViInt32.
    if (count < 1) return KVXHW_ERROR_ARM_COUNT;
    in.model.cfg.arm.count = count;
    return KVXHW_SUCCESS;
  });
}

ViStatus kvxhw_get_trigger_count(ViSession vi, ViInt32* count) {
  return GetOne(vi, "kvxhw_get_trigger_count", count, [](Instrument& in) { return in.model.cfg.trig.count; });
}

ViStatus kvxhw_set_trigger_count(ViSession vi, ViInt32 count) {
  return Change(vi, "kvxhw_set_trigger_count", ArgWriter().Int(count), [&](Instrument& in) {
    if (count < 1) return KVXHW_ERROR_TRIGGER_COUNT;
    in.model.cfg.trig.count = count;
    return KVXHW_SUCCESS;
  });
}

ViStatus kvxhw_get_arm_delay(ViSession vi, ViReal64* seconds) {
  // The delay is kept in nanoseconds, so what is read back is the value after SetDelay's
  // conversion, not the double that was passed in.
  return GetOne(vi, "kvxhw_get_arm_delay", seconds, [](Instrument& in) { return Seconds(in.model.cfg.arm.delay); });
}

ViStatus kvxhw_set_arm_delay(ViSession vi, ViReal64 seconds) {
  return SetDelay(vi, "kvxhw_set_arm_delay", true, seconds);
}

ViStatus kvxhw_get_trigger_delay(ViSession vi, ViReal64* seconds) {
  return GetOne(vi, "kvxhw_get_trigger_delay", seconds, [](Instrument& in) { return Seconds(in.model.cfg.trig.delay); });
}

ViStatus kvxhw_set_trigger_delay(ViSession vi, ViReal64 seconds) {
  return SetDelay(vi, "kvxhw_set_trigger_delay", false, seconds);
}

ViStatus kvxhw_get_arm_infinite(ViSession vi, ViBoolean* infinite) {
  return GetOne(vi, "kvxhw_get_arm_infinite", infinite, [](Instrument& in) { return Flag(in.model.cfg.arm.infinite); });
}

ViStatus kvxhw_set_arm_infinite(ViSession vi, ViBoolean infinite) {
  return Change(vi, "kvxhw_set_arm_infinite", ArgWriter().Int(infinite), [&](Instrument& in) {
    // Only the flag changes. The arm count keeps its value and is there unchanged when infinite is
    // switched off again.
    in.model.cfg.arm.infinite = infinite != 0;
    return KVXHW_SUCCESS;
  });
}

ViStatus kvxhw_get_trigger_infinite(ViSession vi, ViBoolean* infinite) {
  return GetOne(vi, "kvxhw_get_trigger_infinite", infinite,
             [](Instrument& in) { return Flag(in.model.cfg.trig.infinite); });
}

ViStatus kvxhw_set_trigger_infinite(ViSession vi, ViBoolean infinite) {
  return Change(vi, "kvxhw_set_trigger_infinite", ArgWriter().Int(infinite), [&](Instrument& in) {
    in.model.cfg.trig.infinite = infinite != 0;
    return KVXHW_SUCCESS;
  });
}

ViStatus kvxhw_get_trigger_timer(ViSession vi, ViReal64* seconds) {
  return GetOne(vi, "kvxhw_get_trigger_timer", seconds, [](Instrument& in) { return Seconds(in.model.cfg.timer_interval); });
}

// Sets the interval only. It does not make the timer a trigger source; that takes
// kvxhw_set_trigger_sourceEx or kvxhw_set_trig_source_timer, and the latter overwrites this same
// interval.
ViStatus kvxhw_set_trigger_timer(ViSession vi, ViReal64 seconds) {
  return Change(vi, "kvxhw_set_trigger_timer", ArgWriter().Real(seconds), [&](Instrument& in) {
    if (!ValidInterval(seconds)) return KVXHW_ERROR_TIMER_INTERVAL;
    in.model.cfg.timer_interval = MicrosecondNanos(seconds);
    return KVXHW_SUCCESS;
  });
}

// Makes the timer the only trigger source in a single call. The interval is checked first, so a
// refused value leaves the previous sources alone. The arm layer and the trigger layer's count,
// delay and infinite flag are not touched.
ViStatus kvxhw_set_trig_source_timer(ViSession vi, ViReal64 seconds) {
  return Change(vi, "kvxhw_set_trig_source_timer", ArgWriter().Real(seconds), [&](Instrument& in) {
    if (!ValidInterval(seconds)) return KVXHW_ERROR_TIMER_INTERVAL;
    LayerConfig& trig = in.model.cfg.trig;
    // An empty DetectionMasks clears all four masks of each kind, so no bus, digital or LAN event
    // remains selected beside the timer.
    trig.vtb = trig.dio = trig.lan = DetectionMasks{};
    trig.immediate = false;
    trig.timer = true;
    in.model.cfg.alarm_enabled = true;
    in.model.cfg.timer_interval = MicrosecondNanos(seconds);
    return KVXHW_SUCCESS;
  });
}

ViStatus kvxhw_get_alarm(ViSession vi, ViReal64* time_seconds, ViReal64* time_fraction, ViReal64* period,
                         ViInt32* repeat_count) {
  return Call(vi, "kvxhw_get_alarm", Access::kRead, ArgWriter(), [&](Instrument& in, Session&, auto&) {
    if (ViStatus st = NeedAll(time_seconds, time_fraction, period, repeat_count)) return st;
    const AlarmConfig& a = in.model.cfg.alarm;
    *time_seconds = static_cast<double>(a.time / kNanosPerSecond);
    *time_fraction = static_cast<double>(a.time % kNanosPerSecond) / 1e9;
    *period = Seconds(a.period);
    *repeat_count = a.repeat;
    return KVXHW_SUCCESS;
  });
}

ViStatus kvxhw_set_alarm(ViSession vi, ViReal64 time_seconds, ViReal64 time_fraction, ViReal64 period,
                         ViInt32 repeat_count) {
  ArgWriter args;
  args.Real(time_seconds).Real(time_fraction).Real(period).Int(repeat_count);
  return Change(vi, "kvxhw_set_alarm", args, [&](Instrument& in) {
    // Written as negated ranges so that NaN is refused. The time may reach 4294967295, which is
    // 2^32 - 1, and the fraction must stay below 1. A period or repeat count of 0 is accepted.
    if (!(time_seconds >= 0.0 && time_seconds <= 4294967295.0) || !(time_fraction >= 0.0 && time_fraction < 1.0) ||
        !(period >= 0.0 && period <= kMaxSeconds) || repeat_count < 0) {
      return KVXHW_ERROR_INVALID_ALARM;
    }
    // Whole seconds are split off so that they can be multiplied as integers. The largest time is
    // about 4.3e18 ns, far beyond 2^53, where a double no longer holds every integer.
    double whole = std::floor(time_seconds);
    AlarmConfig& a = in.model.cfg.alarm;
    // A fractional part in time_seconds is added to time_fraction, and a sum above 1 carries over.
    // For 10.75 and 0.5 the whole part is 10 and the rest 1.25, giving 11.25 s, which
    // kvxhw_get_alarm returns as 11 and 0.25.
    a.time = static_cast<Nanos>(whole) * kNanosPerSecond + MicrosecondNanos(time_seconds - whole + time_fraction);
    a.period = MicrosecondNanos(period);
    a.repeat = repeat_count;
    return KVXHW_SUCCESS;
  });
}
