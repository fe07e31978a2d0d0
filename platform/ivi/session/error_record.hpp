// The last error recorded for a session or a thread: a status and its text.
#pragma once

#include <string>

#include "ivi/ivitypes.h"

namespace kvx::ivi {

struct ErrorRecord {
    ViStatus code = VI_SUCCESS;
    std::string description;

    void set(ViStatus c, ViConstString text);
    void clear();
    // The read-out rule of IviSession_GetError: copies into the caller's
    // buffer and clears the record when any text was delivered.
    ViStatus take(ViInt32 bufferSize, ViStatus* codeOut, ViChar* buffer);
};

}  // namespace kvx::ivi
