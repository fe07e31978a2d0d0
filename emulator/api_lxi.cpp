// LXI: LAN event identifiers and filters, the LAN event log, 1588 time.
#include <cstring>

#include "call_entry.h"

using namespace kvx::emu;

namespace {

// Picks which of the four stored LXI strings a call works on, so that one GetText and one SetText
// serve all eight exported text functions.
enum class Text { kArmId, kArmFilter, kTrigId, kTrigFilter };

// Maps a kind and a lan index to the string held in the instrument. The index is not checked here,
// so callers must first rule out values outside 0 to 7. The reference points into the instrument
// and is meant for use while its lock is held.
std::string& Slot(Instrument& in, Text which, int lan) {
  switch (which) {
    case Text::kArmId:
      return in.lxi.arm_id[lan];
    case Text::kArmFilter:
      return in.lxi.arm_filter[lan];
    case Text::kTrigId:
      return in.lxi.trig_id[lan];
    case Text::kTrigFilter:
      break;
  }
  return in.lxi.trig_filter[lan];
}

// The LXI texts as the instrument answers them. With the key
// unterminated_texts a text that fits is followed by '#' up to the last byte
// of the buffer and no terminating zero, as a careless library might write it.
ViStatus CopyLxiText(const Instrument& in, const std::string& text, ViInt32 size, ViChar* out) {
  ViStatus st = CopyText(text, size, out);
  // A text of 3 characters in a buffer of 8 has its terminating zero at index 3 overwritten:
  // indexes 3 to 7 all become '#'. After a failed copy there is no room to fill, and size may not
  // even be positive.
  if (st == KVXHW_SUCCESS && in.props.unterminated_texts)
    std::memset(out + text.size(), '#', static_cast<size_t>(size) - text.size());
  return st;
}

// Filters and event identifiers differ in length limit and error code; SetText asks here which
// pair applies.
bool IsFilter(Text which) { return which == Text::kArmFilter || which == Text::kTrigFilter; }

ViStatus GetText(ViSession vi, const char* function, Text which, ViInt32 lan, ViInt32 size, ViChar* out) {
  return Call(vi, function, Access::kRead, ArgWriter().Int(lan).Int(size), [&](Instrument& in, Session&, auto&) {
    // Must come before Slot, which indexes with lan as it stands. A bad index is therefore
    // reported ahead of a null or short buffer, which CopyText judges later.
    if (lan < 0 || lan > 7) return KVXHW_ERROR_INVALID_LAN;
    return CopyLxiText(in, Slot(in, which, lan), size, out);
  });
}

// Stores the text only after every check has passed, so a refused call leaves the old one in
// place. An empty text is accepted and empties the slot.
ViStatus SetText(ViSession vi, const char* function, Text which, ViInt32 lan, ViConstString text) {
  return Call(vi, function, Access::kWrite, ArgWriter().Int(lan).Text(text), [&](Instrument& in, Session&, auto&) {
    if (lan < 0 || lan > 7) return KVXHW_ERROR_INVALID_LAN;
    if (ViStatus st = NeedAll(text)) return st;
    size_t max = IsFilter(which) ? KVXHW_LAN_FILTER_MAX : KVXHW_LAN_EVENT_ID_MAX;
    // Looking at no more than max + 1 bytes is enough to tell a text that fits from one that is
    // too long.
    size_t n = strnlen(text, max + 1);
    if (n > max) return IsFilter(which) ? KVXHW_ERROR_FILTER_TOO_LONG : KVXHW_ERROR_EVENT_ID_TOO_LONG;
    for (size_t i = 0; i < n; ++i) {
      unsigned char c = static_cast<unsigned char>(text[i]);
      // Only printable ASCII, space to tilde, is accepted. Byte 0xE9 counts as 233 after the cast
      // and is refused, as are tabs and line ends.
      if (c < 0x20 || c > 0x7E) return KVXHW_ERROR_INVALID_VALUE;
    }
    Slot(in, which, lan).assign(text, n);
    return KVXHW_SUCCESS;
  });
}

}  // namespace

// Like the seven functions after it, this only names a slot. The name string has to match the
// function, because BeginCall logs the call and looks up injected failures under it.
ViStatus kvxhw_get_arm_lan_eventID(ViSession vi, ViInt32 lan, ViInt32 size, ViChar event_id[]) {
  return GetText(vi, "kvxhw_get_arm_lan_eventID", Text::kArmId, lan, size, event_id);
}
ViStatus kvxhw_set_arm_lan_eventID(ViSession vi, ViInt32 lan, ViConstString event_id) {
  return SetText(vi, "kvxhw_set_arm_lan_eventID", Text::kArmId, lan, event_id);
}
ViStatus kvxhw_get_arm_lan_filter(ViSession vi, ViInt32 lan, ViInt32 size, ViChar filter[]) {
  return GetText(vi, "kvxhw_get_arm_lan_filter", Text::kArmFilter, lan, size, filter);
}
ViStatus kvxhw_set_arm_lan_filter(ViSession vi, ViInt32 lan, ViConstString filter) {
  return SetText(vi, "kvxhw_set_arm_lan_filter", Text::kArmFilter, lan, filter);
}
ViStatus kvxhw_get_trig_lan_eventID(ViSession vi, ViInt32 lan, ViInt32 size, ViChar event_id[]) {
  return GetText(vi, "kvxhw_get_trig_lan_eventID", Text::kTrigId, lan, size, event_id);
}
ViStatus kvxhw_set_trig_lan_eventID(ViSession vi, ViInt32 lan, ViConstString event_id) {
  return SetText(vi, "kvxhw_set_trig_lan_eventID", Text::kTrigId, lan, event_id);
}
ViStatus kvxhw_get_trig_lan_filter(ViSession vi, ViInt32 lan, ViInt32 size, ViChar filter[]) {
  return GetText(vi, "kvxhw_get_trig_lan_filter", Text::kTrigFilter, lan, size, filter);
}
ViStatus kvxhw_set_trig_lan_filter(ViSession vi, ViInt32 lan, ViConstString filter) {
  return SetText(vi, "kvxhw_set_trig_lan_filter", Text::kTrigFilter, lan, filter);
}

ViStatus kvxhw_clear_lan_eventlog(ViSession vi) {
  return Change(vi, "kvxhw_clear_lan_eventlog", ArgWriter(), [&](Instrument& in) {
    in.lxi.log.clear();
    // The overflow mark goes with the entries. Popping does not reset it, even when the last entry
    // is taken.
    in.lxi.log_overflowed = false;
    return KVXHW_SUCCESS;
  });
}

ViStatus kvxhw_pop_logged_LAN_event(ViSession vi, ViInt32 size, ViChar entry[]) {
  return Change(vi, "kvxhw_pop_logged_LAN_event", ArgWriter().Int(size), [&](Instrument& in) {
                // An empty log gives an empty entry, as the LXI event log does.
                const std::string next = in.lxi.log.empty() ? std::string() : in.lxi.log.front();
                ViStatus st = CopyLxiText(in, next, size, entry);
                // The entry leaves the log only once the caller has it: with a buffer that is too
                // small it stays in front, and a second call with a larger one still gets it.
                if (st == KVXHW_SUCCESS && !in.lxi.log.empty()) in.lxi.log.pop_front();
                return st;
              });
}

ViStatus kvxhw_get_lan_eventlog_enabled(ViSession vi, ViBoolean* enabled) {
  return GetOne(vi, "kvxhw_get_lan_eventlog_enabled", enabled, [](Instrument& in) { return Flag(in.lxi.log_enabled); });
}

ViStatus kvxhw_set_lan_eventlog_enabled(ViSession vi, ViBoolean enabled) {
  return Change(vi, "kvxhw_set_lan_eventlog_enabled", ArgWriter().Int(enabled), [&](Instrument& in) {
                // Switching the log off keeps the entries already stored; they can still be
                // counted and popped.
                in.lxi.log_enabled = enabled != 0;
                return KVXHW_SUCCESS;
              });
}

ViStatus kvxhw_get_lan_eventlog_count(ViSession vi, ViInt32* count) {
  return GetOne(vi, "kvxhw_get_lan_eventlog_count", count, [](Instrument& in) { return static_cast<ViInt32>(in.lxi.log.size()); });
}

ViStatus kvxhw_get_lan_eventlog_overflowmode(ViSession vi, ViInt32* mode) {
  return GetOne(vi, "kvxhw_get_lan_eventlog_overflowmode", mode, [](Instrument& in) { return in.lxi.overflow_mode; });
}

ViStatus kvxhw_set_lan_eventlog_overflowmode(ViSession vi, ViInt32 mode) {
  return Change(vi, "kvxhw_set_lan_eventlog_overflowmode", ArgWriter().Int(mode), [&](Instrument& in) {
                if (mode != 0 && mode != 1) return KVXHW_ERROR_INVALID_OVERFLOW_MODE;
                in.lxi.overflow_mode = mode;
                return KVXHW_SUCCESS;
              });
}

ViStatus kvxhw_get_system_time(ViSession vi, ViReal64* seconds, ViReal64* fraction) {
  return Call(vi, "kvxhw_get_system_time", Access::kRead, ArgWriter(), [&](Instrument& in, Session&, auto&) {
    if (ViStatus st = NeedAll(seconds, fraction)) return st;
    // Both outputs come from one reading of the clock, so they cannot fall on different sides of a
    // second. A reading of 2500000000 ns gives 2.0 seconds and a fraction of 0.5.
    Nanos now = in.Now();
    *seconds = static_cast<double>(now / kNanosPerSecond);
    *fraction = static_cast<double>(now % kNanosPerSecond) / 1e9;
    return KVXHW_SUCCESS;
  });
}

ViStatus kvxhw_get_ptp_info(ViSession vi, ViBoolean* is_master, ViBoolean* is_synchronized) {
  return Call(vi, "kvxhw_get_ptp_info", Access::kRead, ArgWriter(), [&](Instrument& in, Session&, auto&) {
    if (ViStatus st = NeedAll(is_master, is_synchronized)) return st;
    *is_master = Flag(in.props.ptp_master);
    *is_synchronized = Flag(in.props.ptp_synchronized);
    return KVXHW_SUCCESS;
  });
}

ViStatus kvxhw_get_utc_offset(ViSession vi, ViInt32* offset) {
  // The offset comes from the master clock: without one (neither master nor
  // synchronised to one) there is none to report.
  return GetOne(vi, "kvxhw_get_utc_offset", offset, [](Instrument& in) {
    return in.props.ptp_master || in.props.ptp_synchronized ? in.props.utc_offset : 0;
  });
}
