// The exported registry functions: text conversion (W: UTF-16, A: UTF-8)
// and the Windows buffer-size conventions around the operations of
// registry_keys.cpp.
#include "boundary.hpp"
#include "registry_keys.hpp"
#include "registry_store.hpp"

#include <kvxcom/comptr.hpp>

#include <cstring>
#include <optional>
#include <type_traits>

namespace {

using namespace kvx::com;

// Exports the registry functions over one set of reg operations that take names in UTF-8. W
// functions pass names through Narrow and CStr, while A functions hand them on as they are. String
// data is kept as UTF-16 bytes, so there it is the A functions that convert, through
// FromNarrowData and ToNarrowData. Results go back by CopyData for value bytes and CopyName for
// names. Narrow keeps a null pointer apart from an empty string, because some functions pass null
// on to reg as null.
std::optional<std::string> Narrow(LPCWSTR s) {
    if (s == nullptr) return std::nullopt;
    size_t n = 0;
    while (s[n] != 0) ++n;
    return Utf16ToUtf8({s, n});
}

// The pointer is valid only as long as the optional. Callers write CStr(Narrow(x)) inside an
// argument list, where the temporary lives until the call returns; storing the result in a
// variable first would leave it dangling.
const char* CStr(const std::optional<std::string>& s) { return s ? s->c_str() : nullptr; }

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

std::u16string UnitsOf(const std::vector<uint8_t>& bytes) {
    // Rounds down, so an odd trailing byte is dropped: 5 bytes give 2 units.
    std::u16string units(bytes.size() / 2, u'\0');
    // Low byte first: the bytes 41 00 become 0x0041. BytesOf does the reverse, and the two must
    // keep the same order or strings would change on a round trip through the A functions.
    for (size_t i = 0; i < units.size(); ++i) units[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return units;
}

std::vector<uint8_t> BytesOf(std::u16string_view units) {
    std::vector<uint8_t> bytes(units.size() * 2);
    for (size_t i = 0; i < units.size(); ++i) {
        bytes[2 * i] = static_cast<uint8_t>(units[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<uint8_t>(units[i] >> 8);
    }
    return bytes;
}

// Stored string data as the A functions show it: UTF-8 (terminators included).
std::vector<uint8_t> ToNarrowData(DWORD type, std::vector<uint8_t> data) {
    if (!IsStringType(type)) return data;
    const std::string s = Utf16ToUtf8(UnitsOf(data));
    return {s.begin(), s.end()};
}

// size counts UTF-8 bytes, but the UTF-16 form is what gets stored: the 4 bytes of "abc" with its
// terminator become 8. A terminator is stored only if the caller counted it in size.
std::vector<uint8_t> FromNarrowData(DWORD type, const BYTE* data, DWORD size) {
    if (data == nullptr) return {};
    if (!IsStringType(type)) return {data, data + size};
    return BytesOf(Utf8ToUtf16({reinterpret_cast<const char*>(data), size}));
}

// Copies value data out with the Windows rules: a null buffer asks for the
// size; a short buffer gives ERROR_MORE_DATA and the size needed.
LONG CopyData(const std::vector<uint8_t>& data, LPBYTE out, LPDWORD size) {
    if (out != nullptr && size == nullptr) return ERROR_INVALID_PARAMETER;
    // With neither pointer given, the caller only wants to know that the value exists, or its
    // type.
    if (size == nullptr) return ERROR_SUCCESS;
    const auto needed = static_cast<DWORD>(data.size());
    if (out != nullptr) {
        // With 6 bytes stored and room for 4, nothing is copied, *size becomes 6 and the caller
        // can retry with that.
        if (*size < needed) {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        // An empty vector may have a null data pointer, which memcpy must not be given.
        if (!data.empty()) std::memcpy(out, data.data(), data.size());
    }
    *size = needed;
    return ERROR_SUCCESS;
}

// Copies a name into a character buffer; *count is the capacity on entry
// and the length without terminator on success.
template <class Char>
LONG CopyName(std::basic_string_view<Char> name, Char* out, LPDWORD count) {
    if (out == nullptr || count == nullptr) return ERROR_INVALID_PARAMETER;
    // Unlike CopyData, this leaves *count alone on failure, so the caller is not told the length
    // needed. "abc" needs a count of 4 and comes back with 3.
    if (*count < name.size() + 1) return ERROR_MORE_DATA;
    std::memcpy(out, name.data(), name.size() * sizeof(Char));
    out[name.size()] = 0;
    *count = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// Reports an empty class name. Either pointer may be null, and the terminator is written only
// where *count shows room for it.
template <class Char>
void EmptyClass(Char* cls, LPDWORD count) {
    if (cls != nullptr && count != nullptr && *count > 0) cls[0] = 0;
    if (count != nullptr) *count = 0;
}

LONG Query(HKEY h, const char* name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size, bool narrow) {
    if (reserved != nullptr || (data != nullptr && size == nullptr)) return ERROR_INVALID_PARAMETER;
    DWORD t = REG_NONE;
    std::vector<uint8_t> bytes;
    const LONG rc = reg::QueryValue(h, name == nullptr ? "" : name, &t, &bytes);
    if (rc != ERROR_SUCCESS) return rc;
    // Set before the copy, so the type is reported even when CopyData returns ERROR_MORE_DATA.
    if (type != nullptr) *type = t;
    // The size rules apply to the converted bytes, so "abc" with its terminator, stored in 8
    // bytes, reports 4 in the A form.
    return CopyData(narrow ? ToNarrowData(t, std::move(bytes)) : bytes, data, size);
}

// A null name becomes the empty name, as in Query; in the registry that is the key's default
// value.
LONG Set(HKEY h, const char* name, DWORD type, std::vector<uint8_t> data) {
    return reg::SetValue(h, name == nullptr ? "" : name, type, std::move(data));
}

template <class Char>
std::basic_string<Char> NameAs(const std::string& utf8) {
    if constexpr (std::is_same_v<Char, char>)
        return utf8;
    else
        return Utf8ToUtf16(utf8);
}

// RegEnumKeyEx in either encoding.
template <class Char>
LONG EnumKeyAs(HKEY h, DWORD index, Char* name, LPDWORD count, Char* cls, LPDWORD clsCount) {
    if (name == nullptr || count == nullptr) return ERROR_INVALID_PARAMETER;
    std::string found;
    const LONG rc = reg::EnumKey(h, index, &found);
    if (rc != ERROR_SUCCESS) return rc;
    // Runs before the name is copied, so the class comes back empty even when the name does not
    // fit.
    EmptyClass(cls, clsCount);
    return CopyName<Char>(NameAs<Char>(found), name, count);
}

// RegEnumValue in either encoding; the A form shows string data as UTF-8.
template <class Char>
LONG EnumValueAs(HKEY h, DWORD index, Char* name, LPDWORD count, LPDWORD type, LPBYTE data, LPDWORD size) {
    if (name == nullptr || count == nullptr || (data != nullptr && size == nullptr)) return ERROR_INVALID_PARAMETER;
    reg::Value v;
    LONG rc = reg::EnumValue(h, index, &v);
    if (rc != ERROR_SUCCESS) return rc;
    // The name is copied first, and success replaces *count with its length. A caller who then
    // gets ERROR_MORE_DATA for the data must set *count back to the capacity before retrying:
    // after "abc" it holds 3, and 4 are needed.
    if ((rc = CopyName<Char>(NameAs<Char>(v.name), name, count)) != ERROR_SUCCESS) return rc;
    if (type != nullptr) *type = v.type;
    if constexpr (std::is_same_v<Char, char>) v.data = ToNarrowData(v.type, std::move(v.data));
    return CopyData(v.data, data, size);
}

}  // namespace

extern "C" {

KVXCOM_API LONG RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
    return GuardLong([&]() -> LONG { return reg::OpenKey(hKey, CStr(Narrow(lpSubKey)), samDesired, phkResult); });
}

KVXCOM_API LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
    return GuardLong([&]() -> LONG { return reg::OpenKey(hKey, lpSubKey, samDesired, phkResult); });
}

// The reserved, class, options and security arguments are unnamed and have no effect. A null
// subkey is refused here, while RegOpenKeyExW passes it on as null.
KVXCOM_API LONG RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD, REGSAM samDesired, void*,
                                PHKEY phkResult, LPDWORD lpdwDisposition) {
    return GuardLong([&]() -> LONG {
        if (lpSubKey == nullptr) return ERROR_INVALID_PARAMETER;
        return reg::CreateKey(hKey, CStr(Narrow(lpSubKey)), samDesired, phkResult, lpdwDisposition);
    });
}

KVXCOM_API LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD, REGSAM samDesired, void*,
                                PHKEY phkResult, LPDWORD lpdwDisposition) {
    return GuardLong([&]() -> LONG {
        if (lpSubKey == nullptr) return ERROR_INVALID_PARAMETER;
        return reg::CreateKey(hKey, lpSubKey, samDesired, phkResult, lpdwDisposition);
    });
}

KVXCOM_API LONG RegCloseKey(HKEY hKey) {
    return GuardLong([&]() -> LONG { return reg::CloseKey(hKey); });
}

KVXCOM_API LONG RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                                 LPDWORD lpcbData) {
    return GuardLong(
        [&]() -> LONG { return Query(hKey, CStr(Narrow(lpValueName)), lpReserved, lpType, lpData, lpcbData, false); });
}

KVXCOM_API LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                                 LPDWORD lpcbData) {
    return GuardLong([&]() -> LONG { return Query(hKey, lpValueName, lpReserved, lpType, lpData, lpcbData, true); });
}

KVXCOM_API LONG RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
    return GuardLong([&]() -> LONG {
        // A null pointer is accepted with a zero size and stores an empty value.
        if (lpData == nullptr && cbData != 0) return ERROR_INVALID_PARAMETER;
        std::vector<uint8_t> data;
        if (lpData != nullptr) data.assign(lpData, lpData + cbData);
        return Set(hKey, CStr(Narrow(lpValueName)), dwType, std::move(data));
    });
}

KVXCOM_API LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
    return GuardLong([&]() -> LONG {
        if (lpData == nullptr && cbData != 0) return ERROR_INVALID_PARAMETER;
        return Set(hKey, lpValueName, dwType, FromNarrowData(dwType, lpData, cbData));
    });
}

KVXCOM_API LONG RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
    return GuardLong([&]() -> LONG {
        const auto name = Narrow(lpValueName);
        // A null name selects the empty name, just as it does when setting and querying.
        return reg::DeleteValue(hKey, name ? *name : std::string());
    });
}

KVXCOM_API LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
    return GuardLong([&]() -> LONG { return reg::DeleteValue(hKey, lpValueName == nullptr ? "" : lpValueName); });
}

KVXCOM_API LONG RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
    return GuardLong([&]() -> LONG { return reg::DeleteKey(hKey, CStr(Narrow(lpSubKey))); });
}

KVXCOM_API LONG RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
    return GuardLong([&]() -> LONG { return reg::DeleteKey(hKey, lpSubKey); });
}

KVXCOM_API LONG RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey) {
    return GuardLong([&]() -> LONG { return reg::DeleteTree(hKey, CStr(Narrow(lpSubKey))); });
}

KVXCOM_API LONG RegDeleteTreeA(HKEY hKey, LPCSTR lpSubKey) {
    return GuardLong([&]() -> LONG { return reg::DeleteTree(hKey, lpSubKey); });
}

// The last argument, where Windows returns the last write time, is never written.
KVXCOM_API LONG RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD, LPWSTR lpClass,
                              LPDWORD lpcchClass, void*) {
    return GuardLong([&] { return EnumKeyAs<char16_t>(hKey, dwIndex, lpName, lpcchName, lpClass, lpcchClass); });
}

KVXCOM_API LONG RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD, LPSTR lpClass,
                              LPDWORD lpcchClass, void*) {
    return GuardLong([&] { return EnumKeyAs<char>(hKey, dwIndex, lpName, lpcchName, lpClass, lpcchClass); });
}

KVXCOM_API LONG RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD,
                              LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    return GuardLong(
        [&] { return EnumValueAs<char16_t>(hKey, dwIndex, lpValueName, lpcchValueName, lpType, lpData, lpcbData); });
}

KVXCOM_API LONG RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD,
                              LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    return GuardLong(
        [&] { return EnumValueAs<char>(hKey, dwIndex, lpValueName, lpcchValueName, lpType, lpData, lpcbData); });
}

KVXCOM_API LONG RegOverridePredefKey(HKEY hKey, HKEY hNewHKey) {
    return GuardLong([&]() -> LONG { return reg::OverridePredefinedKey(hKey, hNewHKey); });
}

KVXCOM_API void KvxSetRegistryFile(const char* path) {
    try {
        reg::SetRegistryFilePath(path);
    } catch (...) {
        // Out of memory: the previous location stays in use.
    }
}

KVXCOM_API DWORD KvxGetRegistryFile(char* buffer, DWORD size) {
    try {
        const std::string path = reg::RegistryFilePath();
        const auto needed = static_cast<DWORD>(path.size() + 1);
        // The path is copied only if it fits with its terminator, but the size needed is returned
        // either way, so a first call with a null buffer tells how much to allocate.
        if (buffer != nullptr && size >= needed) std::memcpy(buffer, path.c_str(), needed);
        return needed;
    } catch (...) {
        // The terminator makes every real size at least 1, so 0 can only mean failure.
        return 0;
    }
}

KVXCOM_API LONG KvxRegistryBeginUpdate(void) {
    return GuardLong([&]() -> LONG { return reg::BeginUpdate(); });
}

// Comparing with FALSE makes any nonzero BOOL count as a commit, not just TRUE.
KVXCOM_API LONG KvxRegistryEndUpdate(BOOL commit) {
    return GuardLong([&]() -> LONG { return reg::EndUpdate(commit != FALSE); });
}

}  // extern "C"
