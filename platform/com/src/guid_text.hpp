// The registry form of a GUID, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#pragma once

#include <kvxcom/kvxcom.h>

#include <string>
#include <string_view>

namespace kvx::com {

std::string GuidToString(const GUID& guid);
std::u16string GuidToString16(const GUID& guid);
// Accepts exactly the braced form, hex digits in either case.
bool ParseGuid(std::u16string_view text, GUID* out) noexcept;
bool ParseGuid(std::string_view text, GUID* out) noexcept;

}  // namespace kvx::com
