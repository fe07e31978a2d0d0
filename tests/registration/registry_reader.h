/*
 * Reads registry keys for the checks. A RegKey opens its path on construction and closes it on
 * destruction; a failed open leaves a null handle, which exists() reports and which makes Value()
 * and Subkeys() answer empty instead of failing. Braced turns a GUID into the form used in key
 * names.
 */
#pragma once
// Reads back what registration wrote, key by key, from the registry file.

#include <kvxcom/comptr.hpp>
#include <kvxcom/kvxcom.h>

#include <optional>
#include <string>
#include <vector>

namespace kvx::test {

inline std::string Braced(const GUID& g) {
    // A braced GUID takes 38 characters and a terminator, so 40 is enough.
    OLECHAR buf[40] = {};
    StringFromGUID2(g, buf, 40);
    return com::Utf16ToUtf8(buf);
}

class RegKey {
public:
    RegKey(HKEY root, const std::string& path) {
        if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &h_) != ERROR_SUCCESS) h_ = nullptr;
    }
    ~RegKey() {
        if (h_ != nullptr) RegCloseKey(h_);
    }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;

    bool exists() const { return h_ != nullptr; }
    // A string value ("" names the default value).
    std::optional<std::string> Value(const char* name = "") const {
        if (h_ == nullptr) return std::nullopt;
        DWORD type = 0, size = 0;
        if (RegQueryValueExA(h_, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
            return std::nullopt;
        std::string data(size, '\0');
        if (RegQueryValueExA(h_, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS)
            return std::nullopt;
        // The reported size can count the stored terminator, so the text is cut at the first null
        // character.
        data.resize(data.find('\0') == std::string::npos ? data.size() : data.find('\0'));
        return data;
    }
    std::vector<std::string> Subkeys() const {
        std::vector<std::string> names;
        for (DWORD i = 0; h_ != nullptr; ++i) {
            char name[256];
            // The call overwrites size with the name's length, so it is set again for each key.
            DWORD size = sizeof name;
            if (RegEnumKeyExA(h_, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            names.emplace_back(name, size);
        }
        return names;
    }

private:
    HKEY h_ = nullptr;
};

}  // namespace kvx::test
