/*
 * Derives digital I/O levels from limit events: SetTable selects the event-driven lines, ApplyScan
 * updates their event state after a scan, and DioLevel merges that state with static outputs and
 * outside levels.
 */
#include "lines.h"

namespace kvx::emu {

void Lines::SetTable(int line, const ViInt16* table) {
  uint8_t bit = static_cast<uint8_t>(1u << line);
  bool any = false;
  for (int k = 0; k < KVXHW_CHANNEL_TABLE_SIZE; ++k) {
    limit_table[line][k] = table[k];
    any = any || table[k] != 0;
  }
  limit_driven = any ? (limit_driven | bit) : (limit_driven & static_cast<uint8_t>(~bit));
  // Even a latched event is dropped with the old table.
  limit_active &= static_cast<uint8_t>(~bit);
}

uint8_t Lines::DioLevel() const {
  uint8_t driven = limit_driven;
  // An inverted line is high while its event is absent: 0 ^ 1 = 1.
  uint8_t limit_level = static_cast<uint8_t>(limit_active ^ limit_invert);
  uint8_t own = static_cast<uint8_t>((driven & limit_level) | (~driven & dio_output));
  return static_cast<uint8_t>((own & dio_enable) | (dio_external & ~dio_enable));
}

void Lines::ApplyScan(const int* list, int n, const std::array<uint8_t, KVXHW_CHANNEL_COUNT>& crossed) {
  for (int l = 0; l < 8; ++l) {
    if (!(limit_driven & (1u << l))) continue;
    const auto& table = limit_table[l];
    bool present = false;
    for (int p = 0; p < n && !present; ++p) present = (table[list[p]] & crossed[list[p]]) != 0;
    uint8_t bit = static_cast<uint8_t>(1u << l);
    if (present) {
      // A latched line keeps this bit through later scans without the event.
      limit_active |= bit;
    } else if (!(limit_latch & bit)) {
      limit_active &= static_cast<uint8_t>(~bit);
    }
  }
}

}  // namespace kvx::emu
