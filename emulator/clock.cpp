/*
 * Keeps a reading that either follows the host or stands still. The real reading is real_base_
 * plus the steady time since host_base_, so later changes to the host's wall clock do not move it.
 * SetVirtual hands the current reading to the side that takes over.
 */
#include "clock.h"

#include <algorithm>
#include <cmath>

namespace kvx::emu {

// 0.0000015 s is 1.5 microseconds, which rounds to 2 and gives 2000 ns.
Nanos MicrosecondNanos(double seconds) { return static_cast<Nanos>(std::llround(seconds * 1e6)) * 1000; }

double Seconds(Nanos t) { return static_cast<double>(t) / 1e9; }

Clock::Clock() {
  using namespace std::chrono;
  real_base_ = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
  host_base_ = steady_clock::now();
}

Nanos Clock::Now() const {
  if (virtual_) return virtual_now_;
  using namespace std::chrono;
  return real_base_ + duration_cast<nanoseconds>(steady_clock::now() - host_base_).count();
}

void Clock::SetVirtual(bool on) {
  if (on == virtual_) return;
  Nanos now = Now();
  virtual_ = on;
  if (on) {
    virtual_now_ = now;
  } else {
    real_base_ = now;
    host_base_ = std::chrono::steady_clock::now();
  }
}

void Clock::AdvanceTo(Nanos t) {
  if (virtual_) virtual_now_ = std::max(virtual_now_, t);
}

void Clock::Restart(Nanos t) {
  if (virtual_) virtual_now_ = t;
}

std::chrono::steady_clock::time_point Clock::HostTimeAt(Nanos t) const {
  // Far-future times are capped so the addition cannot overflow.
  constexpr Nanos kMaxWait = 3600 * kNanosPerSecond;
  // The cap is one hour from now, so a caller waiting for a later time must wait again.
  Nanos delta = std::min(t - real_base_, kMaxWait + (Now() - real_base_));
  return host_base_ + std::chrono::nanoseconds(std::max<Nanos>(delta, 0));
}

}  // namespace kvx::emu
