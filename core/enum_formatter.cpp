// The driver object's IEnumFormatter over the enumerations the type library
// declares (generated from the IDL).
#include <cstdio>
#include <kvxcom/guard.hpp>
#include <string>

#include "KelvixMeta.h"
#include "core/driver.h"

namespace kvx {

// Translates between enum values and member names by linear scans of the generated enum table. A
// miss leaves the output untouched and returns whatever the driver's reporter returns for the
// message.
HRESULT CDriver::EnumValueToName(std::string_view enumName, std::int32_t value, std::string* name) noexcept {
    if (name == nullptr) return E_POINTER;
    for (const gen::EnumInfo& e : gen::Enums()) {
        if (enumName != e.name) continue;
        for (unsigned k = 0; k < e.memberCount; ++k) {
            // If two members share a value, the one listed first gives the name.
            if (e.members[k].value == value)
                return com::Guarded([&] {
                    name->assign(e.members[k].name);
                    return S_OK;
                });
        }
        // A known enum without the value ends in the same message as an unknown enum name.
        break;
    }
    return com::Guarded([&] {
        // The longest value, -2147483648, takes 11 characters plus the terminator.
        char number[16];
        std::snprintf(number, sizeof number, "%d", static_cast<int>(value));
        const std::string text =
            std::string("Unexpected value '") + number + "' for enum '" + std::string(enumName) + "'.";
        return Reporter().ReportRawText(text, E_INVALIDARG);
    });
}

HRESULT CDriver::EnumNameToValue(std::string_view name, std::int32_t* value) noexcept {
    if (value == nullptr) return E_POINTER;
    // No enum name is given, so a member name found in several enums resolves to the first in
    // table order.
    for (const gen::EnumInfo& e : gen::Enums()) {
        for (unsigned k = 0; k < e.memberCount; ++k) {
            if (name == e.members[k].name) {
                *value = e.members[k].value;
                return S_OK;
            }
        }
    }
    return com::Guarded(
        [&] { return Reporter().ReportRawText("Unrecognized enum name '" + std::string(name) + "'.", E_INVALIDARG); });
}

}  // namespace kvx
