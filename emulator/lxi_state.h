// The instrument's LXI side: LAN event identifiers and filters per LAN
// source and layer, the LAN event log, the LXI domain and the 1588 clock
// flags.
#pragma once

#include <array>
#include <deque>
#include <string>

#include "clock.h"

namespace kvx::emu {

struct LxiState {
  static constexpr size_t kLogCapacity = 256;

  std::array<std::string, 8> arm_id, arm_filter, trig_id, trig_filter;
  std::deque<std::string> log;
  bool log_enabled = false;
  int overflow_mode = 0;  // 0 overwrite the oldest, 1 ignore the new entry
  bool log_overflowed = false;
  int domain = 0;

  void PowerOn() { *this = LxiState{}; }

  // Records an arrived event when the log is on.
  void Log(Nanos t, int lan, const std::string& event_id);
  // A layer accepts an event on a LAN source when its identifier for that
  // source is empty or equal to the event's.
  static bool Accepts(const std::string& configured, const std::string& event_id) {
    return configured.empty() || configured == event_id;
  }
};

}  // namespace kvx::emu
