/*
 * Appends LAN events, stamped with time and source, to a log of at most 256 entries; once it is
 * full, overflow_mode decides whether the oldest or the new entry is lost.
 */
#include "lxi_state.h"

#include <cstdio>

namespace kvx::emu {

void LxiState::Log(Nanos t, int lan, const std::string& event_id) {
  if (!log_enabled) return;
  if (log.size() >= kLogCapacity) {
    log_overflowed = true;
    if (overflow_mode == 1) return;
    log.pop_front();
  }
  char stamp[48];
  std::snprintf(stamp, sizeof stamp, "%lld.%09lld LAN%d ", static_cast<long long>(t / kNanosPerSecond),
                static_cast<long long>(t % kNanosPerSecond), lan);
  log.push_back(stamp + event_id);
}

}  // namespace kvx::emu
