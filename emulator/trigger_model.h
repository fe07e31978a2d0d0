// The arm/trigger state machine of an acquisition, driven by time. Nothing
// runs in the background: AdvanceTo(now) replays every transition up to
// `now` (timer ticks, alarm occurrences, delays, scans), so the model costs
// nothing while idle and is exact under a virtual clock. External events
// (software arm/trigger, line edges, LAN events) arrive at the current time
// after the model has been advanced to it.
#pragma once

#include <array>
#include <cstdint>

#include "clock.h"

namespace kvx::emu {

enum MaskIndex { kRise = 0, kFall = 1, kHigh = 2, kLow = 3 };
using DetectionMasks = std::array<uint16_t, 4>;

struct LayerConfig {
  DetectionMasks vtb{}, dio{}, lan{};
  bool immediate = true;
  bool timer = false;  // takes timer ticks (else alarm occurrences) while the alarm is enabled
  int32_t count = 1;
  bool infinite = false;
  Nanos delay = 0;
};

struct AlarmConfig {
  Nanos time = 0;    // first occurrence, instrument time
  Nanos period = 0;  // 0: no repetition
  int32_t repeat = 0;
};

struct TriggerConfig {
  LayerConfig arm, trig;
  bool alarm_enabled = false;
  Nanos timer_interval = kNanosPerSecond;
  bool init_cont = false;
  AlarmConfig alarm;
};

class TriggerModel {
 public:
  enum class Phase { kIdle, kArmWait, kArmDelay, kTrigWait, kTrigDelay, kTrigBusy, kStalled };

  // What the model needs from the instrument around it.
  class Host {
   public:
    virtual ~Host() = default;
    // Store one scan started at t; false when a full blocking FIFO refuses it.
    virtual bool EmitScan(Nanos t) = 0;
    // Current levels of the trigger bus and digital I/O lines (bit i, line i).
    virtual void Levels(uint8_t* vtb, uint8_t* dio) = 0;
  };

  TriggerConfig cfg;
  Nanos scan_period = kNanosPerSecond / 1000;

  Phase phase() const { return phase_; }
  bool idle() const { return phase_ == Phase::kIdle; }
  int32_t arms_done() const { return arms_done_; }
  int32_t triggers_done() const { return triggers_done_; }
  uint8_t lan_seen(bool arm_layer) const { return arm_layer ? lan_seen_arm_ : lan_seen_trig_; }

  void Initiate(Nanos now);
  void Abort() { phase_ = Phase::kIdle; }
  void AdvanceTo(Nanos now, Host& host);
  // After anything changed at `now` (configuration, levels): waiting layers
  // judge their sources afresh from `now` on.
  void Rebase(Nanos now);
  // Time of the next transition the model will make by itself; kNever.
  Nanos NextWake(Host& host) const;
  // A full FIFO got room again.
  void Resume(Nanos now, Host& host);

  void SoftArm(Nanos now);
  void SoftTrigger(Nanos now);
  // Edges on a bus (0 trigger bus, 1 digital I/O). A pulse is a rising and a
  // falling edge plus a momentary opposite level.
  void Edges(int bus, uint8_t rising, uint8_t falling, uint8_t momentary_high, uint8_t momentary_low, Nanos now);
  // A LAN event on source n; *_accepts tells whether the layer's event
  // identifier for that source matches.
  void LanEvent(int n, bool arm_accepts, bool trig_accepts, Nanos now);

 private:
  Nanos NextLayerEvent(const LayerConfig& layer, Nanos origin, Host& host) const;
  bool Continuous(const LayerConfig& layer, Host& host) const;
  void StartArmLayer(Nanos t);
  void ArmEvent(Nanos t);
  void EnterTriggerLayer(Nanos t);
  void TriggerEvent(Nanos t);
  void Scan(Nanos t, Host& host);
  void AfterScan(Nanos t);

  Phase phase_ = Phase::kIdle;
  Nanos phase_start_ = 0;
  Nanos until_ = 0;  // end of a delay or of a scan
  Nanos arm_origin_ = 0, trig_origin_ = 0;  // timer grids of the two layers
  int32_t arms_done_ = 0, triggers_done_ = 0;
  uint8_t lan_seen_arm_ = 0, lan_seen_trig_ = 0;
};

}  // namespace kvx::emu
