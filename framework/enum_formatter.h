#pragma once
// IEnumFormatter: converts between the values and the names of the type
// library's enumerations ("KelvixDetectionEnum", 1 <-> "KelvixDetectionFall").
// A name or value it does not know is reported through the driver's error
// reporter with "Unrecognized enum name '%s'." or "Unexpected value '%s' for
// enum '%s'." and the invalid-argument code.

#include <kvxcom/kvxcom.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace kvx {

class IEnumFormatter {
public:
    // The name of `value` in enumeration `enumName`; *name changes only on success.
    virtual HRESULT EnumValueToName(std::string_view enumName, std::int32_t value, std::string* name) noexcept = 0;
    // The value of an enumeration member named exactly `name` (member names
    // are unique across the type library); *value changes only on success.
    virtual HRESULT EnumNameToValue(std::string_view name, std::int32_t* value) noexcept = 0;

protected:
    ~IEnumFormatter() = default;
};

}  // namespace kvx
