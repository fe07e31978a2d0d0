// The properties kvxhw_emu_set changes: facts about the emulated hardware
// and its surroundings that no library call can set.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "instrument.h"

namespace kvx::emu {
namespace {

// The virtual clock starts here, so that runs under it are repeatable.
constexpr Nanos kVirtualEpoch = 1'700'000'000LL * kNanosPerSecond;

// The whole text must be a finite number: "12abc" leaves characters over, "1e999" sets errno, and
// "inf" and "nan" fail the finite test. errno is cleared first because strtod leaves it unchanged
// on success. On failure the output keeps its old value.
bool ParseDouble(const std::string& s, double* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(s.c_str(), &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// Both bounds are inclusive. strtoll itself accepts leading spaces, a plus sign and leading zeros,
// which is why IndexedKey compares the text again.
bool ParseInt(const std::string& s, long long low, long long high, long long* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(s.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < low || v > high) return false;
  *out = v;
  return true;
}

bool ParseBool(const std::string& s, bool* out) {
  if (s != "0" && s != "1") return false;
  *out = s == "1";
  return true;
}

bool PrintableText(const std::string& s) {
  if (s.empty() || s.size() > 63) return false;
  for (char c : s) {
    // Bytes above 0x7F are refused whether char is signed or not: they are either negative, so
    // below 0x20, or greater than 0x7E.
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

// "temperature.12" with prefix "temperature." gives 12.
bool IndexedKey(const std::string& key, const char* prefix, int* index) {
  std::string p(prefix);
  if (key.rfind(p, 0) != 0) return false;
  long long n;
  // A channel outside 0 to 47, or no digits at all, makes the key not match, so SetProperty ends
  // up reporting an unknown property and not a bad value.
  if (!ParseInt(key.substr(p.size()), 0, KVXHW_CHANNEL_COUNT - 1, &n)) return false;
  // Leading zeros or signs would make two keys for one channel.
  if (std::to_string(n) != key.substr(p.size())) return false;
  *index = static_cast<int>(n);
  return true;
}

}  // namespace

// Finds the branch for the key, checks the value and only then stores it, so a refused value
// leaves the instrument as it was. Branches that change env also bump env.version, and a new one
// must do the same. It does no locking or Sync itself: kvxhw_emu_set supplies both.
ViStatus Instrument::SetProperty(const std::string& key, const std::string& value) {
  const ViStatus bad = KVXHW_ERROR_INVALID_PROPERTY_VALUE;
  Nanos now = Now();
  double d = 0;
  long long i = 0;
  bool b = false;
  int ch = 0;

  if (key == "model" || key == "firmware" || key == "serial") {
    if (!PrintableText(value)) return bad;
    if (key == "model") {
      // The name must be stored first, because PowerOn looks up the traits from props.model.
      props.model = value;
      PowerOn();  // another model is another instrument
    } else {
      (key == "firmware" ? props.firmware : props.serial) = value;
    }
  } else if (key == "uptime_s") {
    if (!ParseDouble(value, &d) || d < 0 || d > 1e9) return bad;
    // Uptime is not stored; the power-on moment is moved back instead. A value of 60 puts it 60
    // seconds before now.
    props.power_on = now - static_cast<Nanos>(std::llround(d * 1e9));
  } else if (key == "seed") {
    if (!ParseInt(value, 0, INT64_MAX, &i)) return bad;
    env.seed = static_cast<uint64_t>(i);
    ++env.version;
  } else if (key == "clock") {
    if (value != "real" && value != "virtual") return bad;
    bool to_virtual = value == "virtual";
    // Asking for the virtual clock while it is already virtual changes nothing, so the time does
    // not go back to the epoch.
    if (to_virtual && !clock.IsVirtual()) {
      // The jump to the virtual epoch would tear running work apart.
      if (Acquiring()) return KVXHW_ERROR_ACQUISITION_ACTIVE;
      if (selfcal.running()) return KVXHW_ERROR_SELFCAL_RUNNING;
      if (selftest.running()) return KVXHW_ERROR_SELF_TEST_RUNNING;
      // The uptime is taken before the clock jumps and subtracted from the epoch afterwards. An
      // instrument that was up for 90 s still shows 90 s under the virtual clock.
      Nanos uptime = now - props.power_on;
      clock.SetVirtual(true);
      clock.Restart(kVirtualEpoch);
      props.power_on = kVirtualEpoch - uptime;
    } else if (!to_virtual) {
      // The real clock carries on from the virtual reading; it does not return to the host's time
      // of day.
      clock.SetVirtual(false);
    }
  } else if (key == "scan_rate_hz") {
    if (!ParseDouble(value, &d) || !(d > 0.001) || d > 100000.0) return bad;
    props.scan_rate_hz = d;
    // The period is in whole nanoseconds: 1000 Hz gives 1000000, and the highest rate, 100000 Hz,
    // gives 10000.
    model.scan_period = static_cast<Nanos>(std::llround(1e9 / d));
  } else if (IndexedKey(key, "temperature.", &ch)) {
    if (value == "auto") {
      // NaN stands for "no fixed temperature". It cannot be mistaken for a setting, since
      // ParseDouble refuses NaN.
      env.fixed_junction_c[ch] = std::nan("");
    } else {
      if (!ParseDouble(value, &d) || d < -270.0 || d > 1820.0) return bad;
      env.fixed_junction_c[ch] = d;
    }
    ++env.version;
  } else if (IndexedKey(key, "wired.", &ch)) {
    its90::Type type;
    if (value.size() != 1 || !its90::TypeFromLetter(value[0], &type)) return bad;
    env.wired[ch] = type;
    ++env.version;
  } else if (key == "cjc_temperature") {
    if (value == "auto") {
      env.fixed_cjc_c = std::nan("");
    } else {
      if (!ParseDouble(value, &d) || d < -50.0 || d > 150.0) return bad;
      env.fixed_cjc_c = d;
    }
    ++env.version;
  } else if (IndexedKey(key, "open.", &ch)) {
    if (!ParseBool(value, &b)) return bad;
    env.open[ch] = b;
    ++env.version;
  } else if (IndexedKey(key, "selfcal_fail.", &ch)) {
    if (!ParseBool(value, &b)) return bad;
    props.selfcal_fail[ch] = b;
  } else if (key == "selfcal_duration_s" || key == "self_test_duration_s") {
    if (!ParseDouble(value, &d) || d < 0.001 || d > 3600.0) return bad;
    (key == "selfcal_duration_s" ? props.selfcal_duration : props.self_test_duration) = MicrosecondNanos(d);
  } else if (key == "self_test_fail" || key == "fan_running" || key == "ptp_master" || key == "ptp_synchronized") {
    // The conditional chain below yields the chosen field itself, so a single assignment serves
    // four keys; a key added to the condition above needs its own arm, or it would set
    // ptp_synchronized.
    if (!ParseBool(value, &b)) return bad;
    (key == "self_test_fail"  ? props.self_test_fail
     : key == "fan_running"   ? props.fan_running
     : key == "ptp_master"    ? props.ptp_master
                              : props.ptp_synchronized) = b;
  } else if (key == "unterminated_texts") {
    if (!ParseBool(value, &b)) return bad;
    props.unterminated_texts = b;
  } else if (key == "utc_offset") {
    if (!ParseInt(value, -86400, 86400, &i)) return bad;
    props.utc_offset = static_cast<ViInt32>(i);
  } else if (key == "vtb_input" || key == "dio_input") {
    if (!ParseInt(value, 0, 255, &i)) return bad;
    // Both levels are read before the input changes, because LinesChanged finds edges by comparing
    // old and new. Writing the same input again therefore makes no edge.
    uint8_t vtb = lines.VtbLevel(), dio = lines.DioLevel();
    (key == "vtb_input" ? lines.vtb_external : lines.dio_external) = static_cast<uint8_t>(i);
    LinesChanged(vtb, dio, now);
  } else {
    return KVXHW_ERROR_UNKNOWN_PROPERTY;
  }
  return KVXHW_SUCCESS;
}

}  // namespace kvx::emu
