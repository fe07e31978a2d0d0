#pragma once
// Texts of the IVI-C status codes, as kvx_error_message hands them out. The
// %1-style insertion marks stay in the texts: there is nothing to fill them.

#include <ivi/ivitypes.h>

#include <span>
#include <string_view>

namespace kvx::ivic {

struct StatusMessage {
    ViStatus status;
    std::string_view text;
};

// Every row, in a fixed order (success, IVI errors, driver errors, the
// attribute and session errors, then the warnings).
std::span<const StatusMessage> StatusMessages() noexcept;

// The text of a status, or null when the table has none.
const std::string_view* FindStatusMessage(ViStatus status) noexcept;

}  // namespace kvx::ivic
