/*
 * Steps an acquisition through nested arm and trigger layers by computing when the next transition
 * is due and replaying those that time has reached. NextWake gives the due time of the current
 * phase, AdvanceTo acts on it, and the handlers set the next phase and its times. Software, line
 * and LAN events start a layer only while that layer waits. Scans leave through the host, whose
 * refusal stalls the model until Resume.
 */
#include "trigger_model.h"

#include <algorithm>

namespace kvx::emu {
namespace {

// The first point of the grid origin + k*interval (k >= 0) not before `from`.
Nanos NextTick(Nanos origin, Nanos interval, Nanos from) {
  if (from <= origin) return origin;
  // Rounds up to whole intervals: with origin 0 and interval 100, from 250 gives k = 3 and tick
  // 300, and from 300 gives 300 itself. The interval must be above zero. The wide type keeps the
  // product from overflowing before the clamp to kNever.
  __int128 k = (static_cast<__int128>(from - origin) + interval - 1) / interval;
  __int128 t = origin + k * interval;
  return t > kNever ? kNever : static_cast<Nanos>(t);
}

Nanos NextAlarm(const AlarmConfig& a, Nanos from) {
  if (from <= a.time) return a.time;
  if (a.period <= 0) return kNever;
  __int128 k = (static_cast<__int128>(from - a.time) + a.period - 1) / a.period;
  // The first occurrence is k = 0, so a repeat of 2 allows three. With time 100 and period 50,
  // from 210 gives k = 3 and no further alarm.
  if (k > a.repeat) return kNever;
  __int128 t = a.time + k * a.period;
  return t > kNever ? kNever : static_cast<Nanos>(t);
}

bool Matches(const DetectionMasks& m, uint8_t rising, uint8_t falling, uint8_t high, uint8_t low) {
  return (m[kRise] & rising) || (m[kFall] & falling) || (m[kHigh] & high) || (m[kLow] & low);
}

}  // namespace

void TriggerModel::Initiate(Nanos now) {
  lan_seen_arm_ = lan_seen_trig_ = 0;
  StartArmLayer(now);
}

void TriggerModel::StartArmLayer(Nanos t) {
  arms_done_ = 0;
  arm_origin_ = t;
  phase_ = Phase::kArmWait;
  phase_start_ = t;
}

bool TriggerModel::Continuous(const LayerConfig& layer, Host& host) const {
  if (layer.immediate) return true;
  uint8_t vtb = 0, dio = 0;
  host.Levels(&vtb, &dio);
  // The complement is cast back to eight bits because ~vtb is an int with its upper bits set,
  // which would match bits 8 to 15 of a 16-bit low mask.
  return (layer.vtb[kHigh] & vtb) || (layer.vtb[kLow] & static_cast<uint8_t>(~vtb)) || (layer.dio[kHigh] & dio) ||
         (layer.dio[kLow] & static_cast<uint8_t>(~dio));
}

Nanos TriggerModel::NextLayerEvent(const LayerConfig& layer, Nanos origin, Host& host) const {
  if (Continuous(layer, host)) return phase_start_;
  if (!cfg.alarm_enabled) return kNever;
  if (layer.timer) return NextTick(origin, cfg.timer_interval, phase_start_);
  return NextAlarm(cfg.alarm, phase_start_);
}

Nanos TriggerModel::NextWake(Host& host) const {
  switch (phase_) {
    case Phase::kArmWait:
      return NextLayerEvent(cfg.arm, arm_origin_, host);
    case Phase::kTrigWait:
      return NextLayerEvent(cfg.trig, trig_origin_, host);
    case Phase::kArmDelay:
    case Phase::kTrigDelay:
    case Phase::kTrigBusy:
      return until_;
    case Phase::kIdle:
    case Phase::kStalled:
      break;
  }
  return kNever;
}

void TriggerModel::AdvanceTo(Nanos now, Host& host) {
  while (true) {
    Nanos t = NextWake(host);
    if (t > now) return;
    switch (phase_) {
      case Phase::kArmWait:
        ArmEvent(t);
        break;
      case Phase::kArmDelay:
        EnterTriggerLayer(t);
        break;
      case Phase::kTrigWait:
        TriggerEvent(t);
        break;
      case Phase::kTrigDelay:
        Scan(t, host);
        break;
      case Phase::kTrigBusy:
        AfterScan(t);
        break;
      case Phase::kIdle:
      case Phase::kStalled:
        return;
    }
  }
}

// Without this, a level that turned active at 50 in a layer waiting since 10 would date its event
// 10. The timer origins stay, so the tick grid does not shift.
void TriggerModel::Rebase(Nanos now) {
  if (phase_ == Phase::kArmWait || phase_ == Phase::kTrigWait) phase_start_ = std::max(phase_start_, now);
}

void TriggerModel::ArmEvent(Nanos t) {
  if (cfg.arm.delay > 0) {
    phase_ = Phase::kArmDelay;
    until_ = t + cfg.arm.delay;
  } else {
    EnterTriggerLayer(t);
  }
}

void TriggerModel::EnterTriggerLayer(Nanos t) {
  phase_ = Phase::kTrigWait;
  phase_start_ = t;
  trig_origin_ = t;
  triggers_done_ = 0;
}

// Even a zero delay passes through kTrigDelay, because the scan needs the host; after a software
// trigger the scan therefore comes with the next AdvanceTo.
void TriggerModel::TriggerEvent(Nanos t) {
  phase_ = Phase::kTrigDelay;
  until_ = t + cfg.trig.delay;
}

void TriggerModel::Scan(Nanos t, Host& host) {
  // A refused scan is not counted, so Resume tries it again, dated with the time of that call.
  if (!host.EmitScan(t)) {
    phase_ = Phase::kStalled;
    return;
  }
  ++triggers_done_;
  phase_ = Phase::kTrigBusy;
  until_ = t + scan_period;
}

void TriggerModel::Resume(Nanos now, Host& host) {
  if (phase_ == Phase::kStalled) Scan(now, host);
}

// Triggers count within one arm: an arm count of 2 and a trigger count of 3 give six scans before
// the model goes idle or, with init_cont, starts over.
void TriggerModel::AfterScan(Nanos t) {
  if (cfg.trig.infinite || triggers_done_ < cfg.trig.count) {
    phase_ = Phase::kTrigWait;
    phase_start_ = t;
    return;
  }
  ++arms_done_;
  if (cfg.arm.infinite || arms_done_ < cfg.arm.count) {
    phase_ = Phase::kArmWait;
    phase_start_ = t;
  } else if (cfg.init_cont) {
    StartArmLayer(t);
  } else {
    phase_ = Phase::kIdle;
  }
}

void TriggerModel::SoftArm(Nanos now) {
  if (phase_ == Phase::kArmWait) ArmEvent(now);
}

void TriggerModel::SoftTrigger(Nanos now) {
  if (phase_ == Phase::kTrigWait) TriggerEvent(now);
}

// One edge serves one layer: an edge that arms is not also taken as a trigger, even when arming
// has no delay.
void TriggerModel::Edges(int bus, uint8_t rising, uint8_t falling, uint8_t momentary_high, uint8_t momentary_low,
                         Nanos now) {
  if (phase_ == Phase::kArmWait) {
    const DetectionMasks& m = bus == 0 ? cfg.arm.vtb : cfg.arm.dio;
    if (Matches(m, rising, falling, momentary_high, momentary_low)) ArmEvent(now);
  } else if (phase_ == Phase::kTrigWait) {
    const DetectionMasks& m = bus == 0 ? cfg.trig.vtb : cfg.trig.dio;
    if (Matches(m, rising, falling, momentary_high, momentary_low)) TriggerEvent(now);
  }
}

void TriggerModel::LanEvent(int n, bool arm_accepts, bool trig_accepts, Nanos now) {
  uint8_t bit = static_cast<uint8_t>(1u << n);
  // Recorded in whatever phase and whether or not a mask enables the source. Initiate clears these
  // bits, but a restart through init_cont keeps them.
  if (arm_accepts) lan_seen_arm_ |= bit;
  if (trig_accepts) lan_seen_trig_ |= bit;
  auto enabled = [bit](const DetectionMasks& m) { return ((m[kRise] | m[kFall] | m[kHigh] | m[kLow]) & bit) != 0; };
  if (phase_ == Phase::kArmWait && arm_accepts && enabled(cfg.arm.lan)) {
    ArmEvent(now);
  } else if (phase_ == Phase::kTrigWait && trig_accepts && enabled(cfg.trig.lan)) {
    TriggerEvent(now);
  }
}

}  // namespace kvx::emu
