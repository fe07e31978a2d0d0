// GUID strings, ProgID lookups and GUID generation.
#include "boundary.hpp"
#include "guid_text.hpp"
#include "registry_util.hpp"

#include <kvxcom/comptr.hpp>

#include <fcntl.h>
#include <unistd.h>
#include <cstring>

namespace {

using namespace kvx::com;

// Turns GUIDs into text and back, resolves ProgIDs through HKEY_CLASSES_ROOT and makes random
// GUIDs. Strings handed out come from TaskString, which copies into CoTaskMemAlloc memory with a
// terminator, so the caller frees them with CoTaskMemFree; StringFromGUID2 fills the caller's
// buffer instead. View measures incoming strings for ParseGuid and the UTF-8 conversion.
// CLSIDFromString takes either form: text starting with a brace is parsed, anything else goes to
// CLSIDFromProgID.
LPOLESTR TaskString(std::u16string_view s) {
    auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc((s.size() + 1) * sizeof(OLECHAR)));
    if (out == nullptr) return nullptr;
    std::memcpy(out, s.data(), s.size() * sizeof(OLECHAR));
    out[s.size()] = 0;
    return out;
}

std::u16string_view View(LPCOLESTR s) {
    size_t n = 0;
    while (s[n] != 0) ++n;
    return {s, n};
}

HRESULT StringFromGuidTask(REFGUID guid, LPOLESTR* out) {
    if (out == nullptr) return E_INVALIDARG;
    *out = TaskString(GuidToString16(guid));
    return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

// read may return fewer bytes than asked for, so the loop goes on from done. An error or end of
// file stops it, and the result is true only when all n bytes were filled.
bool RandomBytes(uint8_t* out, size_t n) {
    const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < n) {
        const ssize_t r = read(fd, out + done, n - done);
        if (r <= 0) break;
        done += static_cast<size_t>(r);
    }
    close(fd);
    return done == n;
}

}  // namespace

extern "C" {

KVXCOM_API int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
    // The 38 characters of the braced form plus a terminator make 39, which is also the return
    // value on success; 0 means nothing was written.
    if (lpsz == nullptr || cchMax < 39) return 0;
    try {
        const std::string s = GuidToString(rguid);
        for (size_t i = 0; i < s.size(); ++i) lpsz[i] = static_cast<OLECHAR>(s[i]);
        lpsz[s.size()] = 0;
        return static_cast<int>(s.size() + 1);
    } catch (...) {
        return 0;
    }
}

KVXCOM_API HRESULT StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz) {
    return Guarded([&] { return StringFromGuidTask(rclsid, lplpsz); });
}

KVXCOM_API HRESULT StringFromIID(REFIID riid, LPOLESTR* lplpsz) {
    return Guarded([&] { return StringFromGuidTask(riid, lplpsz); });
}

KVXCOM_API HRESULT IIDFromString(LPCOLESTR lpsz, LPIID lpiid) {
    if (lpiid == nullptr) return E_INVALIDARG;
    if (lpsz == nullptr) {
        *lpiid = IID_NULL;
        return S_OK;
    }
    if (ParseGuid(View(lpsz), lpiid)) return S_OK;
    *lpiid = IID_NULL;
    return E_INVALIDARG;
}

KVXCOM_API HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid) {
    return Guarded([&]() -> HRESULT {
        if (lpszProgID == nullptr || lpclsid == nullptr) return E_INVALIDARG;
        *lpclsid = CLSID_NULL;
        const std::string progId = Utf16ToUtf8(View(lpszProgID));
        // A backslash would turn the ProgID into a path to a deeper key, so it is refused along
        // with the empty name.
        if (progId.empty() || progId.find('\\') != std::string::npos) return CO_E_CLASSSTRING;
        const auto text = ReadDefaultString(HKEY_CLASSES_ROOT, progId + "\\CLSID");
        // ParseGuid writes only on success, so a failure here leaves the CLSID_NULL stored above.
        if (!text || !ParseGuid(*text, lpclsid)) return CO_E_CLASSSTRING;
        return S_OK;
    });
}

KVXCOM_API HRESULT CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid) {
    if (pclsid == nullptr) return E_INVALIDARG;
    if (lpsz == nullptr) {
        *pclsid = CLSID_NULL;
        return S_OK;
    }
    if (lpsz[0] == u'{') {
        if (ParseGuid(View(lpsz), pclsid)) return S_OK;
        *pclsid = CLSID_NULL;
        return CO_E_CLASSSTRING;
    }
    const HRESULT hr = CLSIDFromProgID(lpsz, pclsid);
    // Only running out of memory keeps its own code; every other failure reads as a malformed
    // class string.
    return hr == E_OUTOFMEMORY ? hr : FAILED(hr) ? CO_E_CLASSSTRING : hr;
}

KVXCOM_API HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID) {
    return Guarded([&]() -> HRESULT {
        if (lplpszProgID == nullptr) return E_INVALIDARG;
        *lplpszProgID = nullptr;
        const auto progId = ReadDefaultString(HKEY_CLASSES_ROOT, "CLSID\\" + GuidToString(clsid) + "\\ProgID");
        if (!progId || progId->empty()) return REGDB_E_CLASSNOTREG;
        *lplpszProgID = TaskString(Utf8ToUtf16(*progId));
        return *lplpszProgID == nullptr ? E_OUTOFMEMORY : S_OK;
    });
}

KVXCOM_API HRESULT CoCreateGuid(GUID* pguid) {
    if (pguid == nullptr) return E_INVALIDARG;
    uint8_t b[16];
    if (!RandomBytes(b, sizeof b)) return E_FAIL;
    std::memcpy(&pguid->Data1, b, 4);
    std::memcpy(&pguid->Data2, b + 4, 2);
    // Version 4 (random) and variant 10xx, as RFC 4122 requires.
    pguid->Data3 = static_cast<uint16_t>((((b[6] << 8) | b[7]) & 0x0FFF) | 0x4000);
    std::memcpy(pguid->Data4, b + 8, 8);
    // Keeps the low six bits and sets the top two to 10, so a random 0xFF becomes 0xBF and 0x00
    // becomes 0x80.
    pguid->Data4[0] = static_cast<uint8_t>((pguid->Data4[0] & 0x3F) | 0x80);
    return S_OK;
}

}  // extern "C"
