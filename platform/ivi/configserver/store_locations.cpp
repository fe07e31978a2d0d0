/*
 * Keeps one store path for the whole process and builds another from the registry. The getter and
 * setter share one string behind one mutex, while the registry lookup uses neither, so no order
 * between them is needed.
 */
#include "store_locations.hpp"

#include <mutex>
#include <vector>

namespace kvx::iviconfig {
namespace {

std::mutex& location_mutex() {
    static std::mutex m;
    return m;
}

std::string& default_location() {
    static std::string location;
    return location;
}

// Closes a registry key on every path.
struct KeyHolder {
    HKEY key = nullptr;
    ~KeyHolder() {
        if (key) RegCloseKey(key);
    }
};

}  // namespace

std::string process_default_location() {
    // The returned copy is made before the guard is released, so a concurrent set cannot change
    // the string halfway.
    std::lock_guard guard(location_mutex());
    return default_location();
}

void set_process_default_location(std::string location) {
    std::lock_guard guard(location_mutex());
    default_location() = std::move(location);
}

HRESULT master_location(std::string* out) {
    KeyHolder ivi;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\IVI", 0, KEY_READ, &ivi.key) != ERROR_SUCCESS)
        return IVICONFIG_E_NO_MASTER_LOCATION;
    DWORD type = 0;
    DWORD size = 0;
    // Without a buffer this query yields only the type and size.
    if (RegQueryValueExA(ivi.key, "IviStandardRootDir", nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return IVICONFIG_E_NO_MASTER_LOCATION;
    // The extra zero byte ends the text even when the stored value has no terminator.
    std::vector<char> buffer(size + 1, '\0');
    if (RegQueryValueExA(ivi.key, "IviStandardRootDir", nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()),
                         &size) != ERROR_SUCCESS)
        return IVICONFIG_E_NO_MASTER_LOCATION;
    std::string root(buffer.data());  // up to the terminator the value carries
    if (root.empty()) return IVICONFIG_E_NO_MASTER_LOCATION;
    // A root of C:\IVI gives C:\IVI/Data/IviConfigurationStore.xml.
    if (root.back() != '/' && root.back() != '\\') root += '/';
    *out = root + "Data/IviConfigurationStore.xml";
    return S_OK;
}

}  // namespace kvx::iviconfig
