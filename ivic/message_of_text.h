#pragma once
// From a description back to its message: the driver's texts are its message
// table's templates with the inserts filled in, so a description names the
// message (and with it the status) it was made from.

#include <ivi/ivitypes.h>

#include <optional>
#include <string_view>

namespace kvx::ivic {

// The IVI-C status of the first message whose template, inserts matching any
// text, gives `description` (followed by nothing, or by a line of extra
// text); empty when no message does. Success is never the answer.
std::optional<ViStatus> StatusOfDescription(std::string_view description) noexcept;

}  // namespace kvx::ivic
