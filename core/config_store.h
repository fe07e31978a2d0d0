#pragma once
// Resource resolution of Initialize through the IVI configuration store:
// which driver session (or the driver's software module "kvx") a resource
// name selects, and what the driver object takes from it — logical name,
// I/O resource descriptor, the six options and DriverSetup, configurable
// initial settings, virtual names and published physical names — with the
// option string applied over them. A store that cannot be opened is not an
// error: the resource name is then the I/O resource descriptor.

#include <kvxcom/kvxcom.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "framework/error_reporter.h"
#include "framework/options.h"
#include "framework/repcap/name_resolution.h"

namespace kvx {

using InitialSettingValue = std::variant<std::string, std::int32_t, double, bool>;

// Configurable initial settings, keyed by the trimmed, lower-cased name.
class CInitialSettings {
public:
    void Clear() noexcept { values_.clear(); }
    // A later value of the same name replaces the earlier one.
    void Set(std::string lowerName, InitialSettingValue value);
    // Lookup by name, case ignored; null when absent.
    const InitialSettingValue* Find(std::string_view name) const;
    std::size_t Size() const noexcept { return values_.size(); }

private:
    std::unordered_map<std::string, InitialSettingValue, TextKeyHash, std::equal_to<>> values_;
};

// What resolution fills in on the driver object; cleared by the caller.
struct CResolutionTarget {
    std::string& logicalName;
    std::string& ioResourceDescriptor;
    OptionState& options;
    CInitialSettings& initialSettings;
    CRepCapNameTables& names;
    IErrorReporter& reporter;
};

// Resolves `resourceName` (not null) and applies `optionString` last but one
// (its DriverSetup part first); the session's software module's published
// names come last. The first failing step ends the work with its result.
HRESULT ResolveResourceName(BSTR resourceName, std::string_view optionString, CResolutionTarget& target);

}  // namespace kvx
