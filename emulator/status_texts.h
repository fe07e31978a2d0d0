// Texts of the library's status codes, as kvxhw_error_message reports them.
#pragma once

#include <string>

#include "kvxhw.h"

namespace kvx::emu {

// The fixed text of a known status; nullptr for a code the library never
// returns.
const char* KnownStatusText(ViStatus status);

// The text for any status: the known text, or a generic one naming the code.
std::string StatusText(ViStatus status);

// Every status the library can return, for documentation and tests.
struct StatusEntry {
  ViStatus status;
  const char* text;
};
const StatusEntry* AllStatuses(int* count);

}  // namespace kvx::emu
