// The two eight-line ports: the LXI trigger bus and the digital I/O port.
// A line's level is what it drives when its output is enabled, else what the
// outside world applies to it (set through the control API). A digital I/O
// line whose limit-event table has any entry is driven by the limit event
// instead of its static output level.
#pragma once

#include <array>
#include <cstdint>

#include "kvxhw.h"

namespace kvx::emu {

struct Lines {
  uint8_t vtb_output = 0, vtb_enable = 0, vtb_wiredor = 0, vtb_bias = 0, vtb_external = 0;
  uint8_t dio_output = 0, dio_enable = 0, dio_external = 0;
  std::array<std::array<ViInt16, KVXHW_CHANNEL_TABLE_SIZE>, 8> limit_table{};
  uint8_t limit_invert = 0, limit_latch = 0;
  uint8_t limit_active = 0;  // per line: the limit event is present (or latched)
  uint8_t limit_driven = 0;  // per line: its limit-event table has an entry

  // Everything but the levels the outside world applies.
  void PowerOn() {
    Lines fresh;
    fresh.vtb_external = vtb_external;
    fresh.dio_external = dio_external;
    *this = fresh;
  }
  void SetTable(int line, const ViInt16* table);

  uint8_t VtbLevel() const { return static_cast<uint8_t>((vtb_output & vtb_enable) | (vtb_external & ~vtb_enable)); }
  uint8_t DioLevel() const;

  // Judges the limit events after a scan: crossed[ch] holds the limits the
  // scan's reading of channel ch crossed (bit 0 set-0 lower ... bit 3
  // set-1 upper); only channels in `list` took part.
  void ApplyScan(const int* list, int n, const std::array<uint8_t, KVXHW_CHANNEL_COUNT>& crossed);

  // A mask argument: bits 0 to 7 only.
  static bool ValidMask(ViInt32 mask) { return mask >= 0 && mask <= 0xFF; }
  static bool ValidLine(ViInt32 line) { return line >= 0 && line < 8; }
};

}  // namespace kvx::emu
