#pragma once
// How a client's text names one instance of a repeated capability, and the
// name tables that the configuration store fills for it: virtual names (both
// directions) and the qualified names ("RepCap!!Physical") a software module
// publishes.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "framework/options.h"

namespace kvx {

struct CRepCapNameTables {
    TextTable virtualToPhysical;  // lower-cased virtual name -> physical name
    TextTable physicalToVirtual;  // lower-cased physical name -> virtual name
    TextTable physicalNames;      // published name, as written -> its repeated capability

    void Clear() noexcept;
    // A later mapping of the same name replaces the earlier one.
    void AddVirtualName(std::string_view virtualName, std::string_view physicalName);
};

// The position in `names` of the instance that `clientText` names, or npos.
// The text is trimmed; a single instance is named by the empty text; a
// virtual name (case ignored) stands for its physical name; a qualified
// "RepCap!!Name" counts as Name; names compare without regard to ASCII case
// and the first match wins.
std::size_t ResolveRepCapName(std::string_view clientText, std::span<const std::string> names,
                              const CRepCapNameTables& tables);

// What a collection answers for an instance's name: the qualified name when
// the software module publishes it, else the plain name.
std::string CollectionName(std::string_view repCapName, std::string_view instanceName,
                           const CRepCapNameTables& tables);

}  // namespace kvx
