// Trigger bus and digital I/O ports, limit events, LAN event source state.
#include "call_entry.h"

using namespace kvx::emu;

namespace {

// Changes line state and raises the edges the change makes.
template <class F>
ViStatus ChangeLines(ViSession vi, const char* function, const ArgWriter& args, F change) {
  // Setters that can alter a line level belong on this path. Writing a Lines field without it
  // would change the level without raising the edge.
  return Change(vi, function, args, [&](Instrument& in) {
    // The levels have to be taken before the change runs, because LinesChanged needs the old
    // values to find out which lines moved.
    uint8_t vtb = in.lines.VtbLevel(), dio = in.lines.DioLevel();
    ViStatus st = change(in);
    // A failed change raises no edges. This relies on the change functions below checking their
    // arguments before they write anything.
    if (st == KVXHW_SUCCESS) in.LinesChanged(vtb, dio, in.Now());
    return st;
  });
}

// Replaces one whole eight-bit register, chosen by a pointer to a member of Lines, so the VTB and
// digital I/O setters need no code of their own.
ViStatus SetMask(ViSession vi, const char* function, ViInt32 mask, uint8_t Lines::*field) {
  return ChangeLines(vi, function, ArgWriter().Int(mask), [&](Instrument& in) {
    // The check works on the full 32-bit value, ahead of the narrowing. Without it a mask of 256
    // would be cut to 0 and clear every line.
    if (!Lines::ValidMask(mask)) return KVXHW_ERROR_INVALID_MASK;
    in.lines.*field = static_cast<uint8_t>(mask);
    return KVXHW_SUCCESS;
  });
}

// Sends a pulse on bus 0, the trigger bus, or bus 1, digital I/O. It uses Change and not
// ChangeLines, since no stored register is modified; Instrument::Pulse is given the lines and the
// time.
ViStatus PulseLines(ViSession vi, const char* function, int bus, ViInt32 mask) {
  return Change(vi, function, ArgWriter().Int(mask), [&](Instrument& in) {
    if (!Lines::ValidMask(mask)) return KVXHW_ERROR_INVALID_MASK;
    // Digital I/O pulses only leave lines enabled as outputs.
    uint8_t lines = static_cast<uint8_t>(bus == 0 ? mask : mask & in.lines.dio_enable);
    // For digital I/O, mask 0x0F with dio_enable 0x05 pulses only 0x05. If no requested line is
    // enabled, lines is 0 and the call still succeeds. A trigger bus mask arrives here unfiltered.
    in.Pulse(bus, lines, in.Now());
    return KVXHW_SUCCESS;
  });
}

ViStatus GetLineFlag(ViSession vi, const char* function, ViInt16 line, ViBoolean* flag, uint8_t Lines::*field) {
  return Call(vi, function, Access::kRead, ArgWriter().Int(line), [&](Instrument& in, Session&, auto&) {
    if (!Lines::ValidLine(line)) return KVXHW_ERROR_INVALID_LINE;
    if (ViStatus st = NeedAll(flag)) return st;
    *flag = Flag((in.lines.*field >> line) & 1);
    return KVXHW_SUCCESS;
  });
}

// Changes one line's bit and keeps the other seven, in contrast to SetMask, which replaces them
// all.
ViStatus SetLineFlag(ViSession vi, const char* function, ViInt16 line, ViBoolean flag, uint8_t Lines::*field) {
  return ChangeLines(vi, function, ArgWriter().Int(line).Int(flag), [&](Instrument& in) {
    if (!Lines::ValidLine(line)) return KVXHW_ERROR_INVALID_LINE;
    uint8_t bit = static_cast<uint8_t>(1u << line);
    // A reference to the live register, so the assignment below takes effect at once. The release
    // of a latched event also happens inside this change, so LinesChanged sees any level that
    // drops because of it.
    uint8_t& bits = in.lines.*field;
    bits = static_cast<uint8_t>(flag ? (bits | bit) : (bits & ~bit));
    // A latch let go no longer holds an event from the past.
    if (field == &Lines::limit_latch && !flag) in.lines.limit_active &= static_cast<uint8_t>(~bit);
    return KVXHW_SUCCESS;
  });
}

}  // namespace

// Returns the level worked out by VtbLevel, whereas kvxhw_get_vtb_output returns the stored output
// register. The two can differ.
ViStatus kvxhw_get_vtb_input(ViSession vi, ViInt32* mask) {
  return GetOne(vi, "kvxhw_get_vtb_input", mask, [](Instrument& in) { return in.lines.VtbLevel(); });
}
ViStatus kvxhw_get_vtb_output(ViSession vi, ViInt32* mask) {
  return GetOne(vi, "kvxhw_get_vtb_output", mask, [](Instrument& in) { return in.lines.vtb_output; });
}
ViStatus kvxhw_set_vtb_output(ViSession vi, ViInt32 mask) {
  return SetMask(vi, "kvxhw_set_vtb_output", mask, &Lines::vtb_output);
}
ViStatus kvxhw_get_vtb_output_enable(ViSession vi, ViInt32* mask) {
  return GetOne(vi, "kvxhw_get_vtb_output_enable", mask, [](Instrument& in) { return in.lines.vtb_enable; });
}
// Enabling or disabling an output can move a line although the output register stays the same, so
// this too goes through the edge check.
ViStatus kvxhw_set_vtb_output_enable(ViSession vi, ViInt32 mask) {
  return SetMask(vi, "kvxhw_set_vtb_output_enable", mask, &Lines::vtb_enable);
}
ViStatus kvxhw_get_vtb_wiredor(ViSession vi, ViInt32* mask) {
  return GetOne(vi, "kvxhw_get_vtb_wiredor", mask, [](Instrument& in) { return in.lines.vtb_wiredor; });
}
// The wired-OR and bias masks take the same path as the outputs, so a level they change is
// reported as an edge as well.
ViStatus kvxhw_set_vtb_wiredor(ViSession vi, ViInt32 mask) {
  return SetMask(vi, "kvxhw_set_vtb_wiredor", mask, &Lines::vtb_wiredor);
}
ViStatus kvxhw_get_vtb_wiredor_bias(ViSession vi, ViInt32* mask) {
  return GetOne(vi, "kvxhw_get_vtb_wiredor_bias", mask, [](Instrument& in) { return in.lines.vtb_bias; });
}
ViStatus kvxhw_set_vtb_wiredor_bias(ViSession vi, ViInt32 mask) {
  return SetMask(vi, "kvxhw_set_vtb_wiredor_bias", mask, &Lines::vtb_bias);
}
ViStatus kvxhw_set_vtb_pulse(ViSession vi, ViInt32 mask) { return PulseLines(vi, "kvxhw_set_vtb_pulse", 0, mask); }

// As on the trigger bus, this is the computed level and not the register that kvxhw_set_dio_output
// writes.
ViStatus kvxhw_get_dio_input(ViSession vi, ViInt32* mask) {
  return GetOne(vi, "kvxhw_get_dio_input", mask, [](Instrument& in) { return in.lines.DioLevel(); });
}
ViStatus kvxhw_get_dio_output(ViSession vi, ViInt32* mask) {
  return GetOne(vi, "kvxhw_get_dio_output", mask, [](Instrument& in) { return in.lines.dio_output; });
}
ViStatus kvxhw_set_dio_output(ViSession vi, ViInt32 mask) {
  return SetMask(vi, "kvxhw_set_dio_output", mask, &Lines::dio_output);
}
ViStatus kvxhw_get_dio_output_enable(ViSession vi, ViInt32* mask) {
  return GetOne(vi, "kvxhw_get_dio_output_enable", mask, [](Instrument& in) { return in.lines.dio_enable; });
}
// This mask also filters kvxhw_set_dio_pulse, so a line has to be enabled here before it can be
// pulsed.
ViStatus kvxhw_set_dio_output_enable(ViSession vi, ViInt32 mask) {
  return SetMask(vi, "kvxhw_set_dio_output_enable", mask, &Lines::dio_enable);
}
ViStatus kvxhw_set_dio_pulse(ViSession vi, ViInt32 mask) { return PulseLines(vi, "kvxhw_set_dio_pulse", 1, mask); }

ViStatus kvxhw_get_dio_limit_event(ViSession vi, ViInt16 line, ViInt16 table[51]) {
  return Call(vi, "kvxhw_get_dio_limit_event", Access::kRead, ArgWriter().Int(line),
              [&](Instrument& in, Session&, auto&) {
                if (!Lines::ValidLine(line)) return KVXHW_ERROR_INVALID_LINE;
                if (ViStatus st = NeedAll(table)) return st;
                // Copies the complete table of one line. The caller's array must hold
                // KVXHW_CHANNEL_TABLE_SIZE entries, as no length is passed.
                for (int k = 0; k < KVXHW_CHANNEL_TABLE_SIZE; ++k) table[k] = in.lines.limit_table[line][k];
                return KVXHW_SUCCESS;
              });
}

// Runs through ChangeLines because a new table can change which limit events drive the line, and
// so its level. The whole table is replaced at once; there is no call for a single entry.
ViStatus kvxhw_set_dio_limit_event(ViSession vi, ViInt16 line, const ViInt16 table[51]) {
  return ChangeLines(vi, "kvxhw_set_dio_limit_event", ArgWriter().Int(line).Ints16(table, KVXHW_CHANNEL_TABLE_SIZE),
                     [&](Instrument& in) {
                       if (!Lines::ValidLine(line)) return KVXHW_ERROR_INVALID_LINE;
                       if (ViStatus st = NeedAll(table)) return st;
                       in.lines.SetTable(line, table);
                       return KVXHW_SUCCESS;
                     });
}

ViStatus kvxhw_get_dio_limit_event_invert(ViSession vi, ViInt16 line, ViBoolean* invert) {
  return GetLineFlag(vi, "kvxhw_get_dio_limit_event_invert", line, invert, &Lines::limit_invert);
}
// Inverting can flip a level without any new limit event, and ChangeLines then reports the edge.
ViStatus kvxhw_set_dio_limit_event_invert(ViSession vi, ViInt16 line, ViBoolean invert) {
  return SetLineFlag(vi, "kvxhw_set_dio_limit_event_invert", line, invert, &Lines::limit_invert);
}
ViStatus kvxhw_get_dio_limit_event_latch(ViSession vi, ViInt16 line, ViBoolean* latch) {
  return GetLineFlag(vi, "kvxhw_get_dio_limit_event_latch", line, latch, &Lines::limit_latch);
}
// Only switching the latch off clears the line's bit in limit_active. Switching it on leaves that
// bit as it is.
ViStatus kvxhw_set_dio_limit_event_latch(ViSession vi, ViInt16 line, ViBoolean latch) {
  return SetLineFlag(vi, "kvxhw_set_dio_limit_event_latch", line, latch, &Lines::limit_latch);
}

// Both states come from one model function, where true selects the arm side and false the trigger
// side. They are read within one call and so belong to the same moment.
ViStatus kvxhw_get_lan_event_source_state(ViSession vi, ViInt32* arm_state, ViInt32* trigger_state) {
  return Call(vi, "kvxhw_get_lan_event_source_state", Access::kRead, ArgWriter(),
              [&](Instrument& in, Session&, auto&) {
                if (ViStatus st = NeedAll(arm_state, trigger_state)) return st;
                *arm_state = in.model.lan_seen(true);
                *trigger_state = in.model.lan_seen(false);
                return KVXHW_SUCCESS;
              });
}
