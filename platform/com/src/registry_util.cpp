// Registry helpers used by the runtime itself.
#include "registry_util.hpp"

#include <string>
#include <vector>

namespace kvx::com {

// Holds a registry handle that is closed on reopening and on destruction, and builds one-call
// reads and writes of a key's default string on it. Writes pass the registry status through, while
// reads turn every failure into an empty optional.
LONG RegKey::Open(HKEY parent, std::string_view subKey, REGSAM sam) {
    Close();
    return RegOpenKeyExA(parent, std::string(subKey).c_str(), 0, sam, &key_);
}

LONG RegKey::Create(HKEY parent, std::string_view subKey) {
    Close();
    return RegCreateKeyExA(parent, std::string(subKey).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr);
}

void RegKey::Close() {
    if (key_ != nullptr) RegCloseKey(key_);
    key_ = nullptr;
}

std::optional<std::string> RegKey::GetString(const char* name) const {
    DWORD type = 0, size = 0;
    // Without a buffer this call only reports type and size. If the value grows before the second
    // call, that call fails and the result is empty.
    if (RegQueryValueExA(key_, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
    std::vector<char> buf(size + 1, '\0');
    if (RegQueryValueExA(key_, name, nullptr, &type, reinterpret_cast<LPBYTE>(buf.data()), &size) != ERROR_SUCCESS)
        return std::nullopt;
    // Stored strings need not end in a NUL; the spare byte supplies one, and the result stops at
    // the first NUL.
    buf[size] = '\0';
    return std::string(buf.data());
}

LONG RegKey::SetString(const char* name, std::string_view value) const {
    const std::string v(value);
    // The terminator is stored too: "abc" is written as 4 bytes.
    return RegSetValueExA(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                          static_cast<DWORD>(v.size() + 1));
}

std::optional<std::string> ReadDefaultString(HKEY root, std::string_view subKey) {
    RegKey key;
    if (key.Open(root, subKey, KEY_QUERY_VALUE) != ERROR_SUCCESS) return std::nullopt;
    return key.GetString();
}

LONG WriteDefaultString(HKEY root, std::string_view subKey, std::string_view value) {
    RegKey key;
    const LONG rc = key.Create(root, subKey);
    return rc != ERROR_SUCCESS ? rc : key.SetString(nullptr, value);
}

HRESULT HresultFromRegistry(LONG rc) {
    // The generic mapping would turn ERROR_NOT_ENOUGH_MEMORY (8) into 0x80070008, which is not
    // E_OUTOFMEMORY.
    if (rc == ERROR_OUTOFMEMORY || rc == ERROR_NOT_ENOUGH_MEMORY) return E_OUTOFMEMORY;
    return HRESULT_FROM_WIN32(rc);
}

}  // namespace kvx::com
