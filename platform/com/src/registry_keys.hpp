// The registry functions in one text encoding (UTF-8 names, value data as
// stored: strings in UTF-16LE); the W and A entry points convert to this.
#pragma once

#include "registry_tree.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace kvx::com::reg {

// subKey null or "" names hKey itself.
LONG OpenKey(HKEY hKey, const char* subKey, REGSAM sam, HKEY* result);
LONG CreateKey(HKEY hKey, const char* subKey, REGSAM sam, HKEY* result, DWORD* disposition);
LONG CloseKey(HKEY hKey);
LONG QueryValue(HKEY hKey, std::string_view name, DWORD* type, std::vector<uint8_t>* data);
LONG SetValue(HKEY hKey, std::string_view name, DWORD type, std::vector<uint8_t> data);
LONG DeleteValue(HKEY hKey, std::string_view name);
LONG DeleteKey(HKEY hKey, const char* subKey);
LONG DeleteTree(HKEY hKey, const char* subKey);
LONG EnumKey(HKEY hKey, DWORD index, std::string* name);
LONG EnumValue(HKEY hKey, DWORD index, Value* value);
LONG OverridePredefinedKey(HKEY hKey, HKEY newKey);

}  // namespace kvx::com::reg
