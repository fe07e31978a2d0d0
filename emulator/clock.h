// The instrument clock, in integer nanoseconds so that scheduled times
// (timer ticks, delays, alarms) add up exactly. Real by default: it follows
// the host's wall clock. Virtual on request: it stands still until someone
// advances it, which makes timed acquisitions instant and exact in tests.
#pragma once

#include <chrono>
#include <cstdint>

namespace kvx::emu {

using Nanos = int64_t;
constexpr Nanos kNanosPerSecond = 1'000'000'000;
constexpr Nanos kNever = INT64_MAX;

// Seconds to nanoseconds rounded to whole microseconds, the resolution of
// every time setting of the instrument.
Nanos MicrosecondNanos(double seconds);
double Seconds(Nanos t);

class Clock {
 public:
  Clock();

  Nanos Now() const;
  bool IsVirtual() const { return virtual_; }
  // Switching keeps the current reading, so time never jumps.
  void SetVirtual(bool on);
  // Virtual clock only; never moves backwards.
  void AdvanceTo(Nanos t);
  // Virtual clock only: sets the reading outright.
  void Restart(Nanos t);
  // Real clock: the host time at which the clock will read t.
  std::chrono::steady_clock::time_point HostTimeAt(Nanos t) const;

 private:
  bool virtual_ = false;
  Nanos virtual_now_ = 0;
  Nanos real_base_ = 0;
  std::chrono::steady_clock::time_point host_base_;
};

}  // namespace kvx::emu
