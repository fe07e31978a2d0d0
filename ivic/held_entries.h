#pragma once
// Event-log entries held for a session. Reading the next entry of the LAN
// event log removes it from the instrument, so an entry that does not fit
// the caller's buffer (a size query with a buffer of 0 included) is kept
// here and delivered whole by the session's next read instead of being lost.

#include <ivi/ivitypes.h>

#include <string>

namespace kvx::ivic {

// Takes the entry held for vi into `out`; false when none is held.
bool TakeHeldEntry(ViSession vi, std::string& out) noexcept;
// Holds `entry` for vi, replacing nothing (a session holds at most one: it
// reads the held entry before the instrument's next). False without memory.
bool HoldEntry(ViSession vi, std::string&& entry) noexcept;
// Forgets what vi holds: the log was cleared or the session ends.
void DropHeldEntry(ViSession vi) noexcept;

}  // namespace kvx::ivic
