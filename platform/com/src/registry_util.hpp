// Small registry helpers for the runtime's own lookups and registration
// code, over the public registry functions (so that a redirected
// HKEY_CLASSES_ROOT applies to them too).
#pragma once

#include <kvxcom/kvxcom.h>

#include <optional>
#include <string>
#include <string_view>

namespace kvx::com {

// Owns an open key.
class RegKey {
public:
    RegKey() = default;
    ~RegKey() { Close(); }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;

    LONG Open(HKEY parent, std::string_view subKey, REGSAM sam = KEY_READ);
    LONG Create(HKEY parent, std::string_view subKey);
    void Close();
    HKEY get() const { return key_; }

    // The string value (null name: the default value), when present and a string.
    std::optional<std::string> GetString(const char* name = nullptr) const;
    LONG SetString(const char* name, std::string_view value) const;

private:
    HKEY key_ = nullptr;
};

// The default string value of root\subKey, if any.
std::optional<std::string> ReadDefaultString(HKEY root, std::string_view subKey);
// Creates root\subKey and sets its default value.
LONG WriteDefaultString(HKEY root, std::string_view subKey, std::string_view value);

HRESULT HresultFromRegistry(LONG rc);

}  // namespace kvx::com
