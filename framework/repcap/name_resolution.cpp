/*
 * Maps a client's text to the index of a repeated-capability instance, and an instance back to the
 * name its collection shows. Both directions read the CRepCapNameTables, whose virtual names
 * AddVirtualName enters with lower-cased keys, while published names are looked up exactly as
 * written.
 */
#include "framework/repcap/name_resolution.h"

#include "framework/text_util.h"

namespace kvx {

void CRepCapNameTables::Clear() noexcept {
    virtualToPhysical.clear();
    physicalToVirtual.clear();
    physicalNames.clear();
}

void CRepCapNameTables::AddVirtualName(std::string_view virtualName, std::string_view physicalName) {
    virtualToPhysical.insert_or_assign(ToLowerAscii(virtualName), std::string(physicalName));
    physicalToVirtual.insert_or_assign(ToLowerAscii(physicalName), std::string(virtualName));
}

std::size_t ResolveRepCapName(std::string_view clientText, std::span<const std::string> names,
                              const CRepCapNameTables& tables) {
    std::string_view name = TrimBlanks(clientText);
    if (names.size() == 1 && name.empty()) return 0;
    // The mapping is followed once, not chained. `name` then views a string inside the table, so
    // the table must not change before the loop ends.
    if (auto it = tables.virtualToPhysical.find(ToLowerAscii(name)); it != tables.virtualToPhysical.end())
        name = it->second;
    // Runs after the virtual lookup so that a physical name stored as "Channel!!CH1" is also cut
    // to "CH1". The part before "!!" is not checked.
    if (std::size_t bang = name.find("!!"); bang != std::string_view::npos) name = name.substr(bang + 2);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (EqualsNoCase(names[i], name)) return i;
    return std::string_view::npos;
}

std::string CollectionName(std::string_view repCapName, std::string_view instanceName,
                           const CRepCapNameTables& tables) {
    std::string qualified;
    qualified.reserve(repCapName.size() + 2 + instanceName.size());
    qualified.append(repCapName).append("!!").append(instanceName);
    if (tables.physicalNames.find(qualified) != tables.physicalNames.end()) return qualified;
    return std::string(instanceName);
}

}  // namespace kvx
