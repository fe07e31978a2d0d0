// Instrument descriptors: TCPIP[board]::host[::device]::INSTR, compared
// without regard to case. Two spellings of one instrument (board 0 written
// or not, device inst0 written or not) name the same emulated instrument.
#pragma once

#include <optional>
#include <string>

namespace kvx::emu {

// The canonical form "TCPIP<board>::<host>::<device>::INSTR" with host and
// device in lower case, or nothing when `descriptor` is not a descriptor
// of this form (null, empty, another interface type, bad characters).
std::optional<std::string> CanonicalResource(const char* descriptor);

}  // namespace kvx::emu
