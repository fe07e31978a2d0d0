// UTF-8 well-formedness, so that a store with broken text is refused where
// it is read instead of surfacing as replacement characters later.
#pragma once

#include <string_view>

namespace kvx::iviconfig {

bool valid_utf8(std::string_view s);

}  // namespace kvx::iviconfig
