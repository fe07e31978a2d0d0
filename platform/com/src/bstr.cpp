// BSTR allocation. A BSTR points just past a 32-bit byte count and is
// followed by a 16-bit terminator, so SysStringLen is O(1) and the text can
// hold embedded nulls. The count sits in an 8-byte header to keep the text
// 8-byte aligned.
#include <kvxcom/kvxcom.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kHeader = 8;
constexpr size_t kMaxBytes = 0x7FFFFFF0u;

BSTR AllocBytes(const void* src, size_t bytes) {
    if (bytes > kMaxBytes) return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(kHeader + bytes + sizeof(OLECHAR) + 1));
    if (block == nullptr) return nullptr;
    const auto count = static_cast<uint32_t>(bytes);
    std::memcpy(block + kHeader - sizeof(count), &count, sizeof(count));
    unsigned char* text = block + kHeader;
    if (src != nullptr) std::memcpy(text, src, bytes);
    // Zero the terminator bytes (an odd byte length leaves it unaligned).
    std::memset(text + bytes, 0, sizeof(OLECHAR) + 1);
    return reinterpret_cast<BSTR>(text);
}

size_t Wcslen(const OLECHAR* s) {
    size_t n = 0;
    while (s[n] != 0) ++n;
    return n;
}

}  // namespace

extern "C" {

KVXCOM_API BSTR SysAllocString(const OLECHAR* psz) {
    if (psz == nullptr) return nullptr;
    return AllocBytes(psz, Wcslen(psz) * sizeof(OLECHAR));
}

KVXCOM_API BSTR SysAllocStringLen(const OLECHAR* pch, UINT cch) {
    return AllocBytes(pch, static_cast<size_t>(cch) * sizeof(OLECHAR));
}

KVXCOM_API BSTR SysAllocStringByteLen(LPCSTR psz, UINT len) { return AllocBytes(psz, len); }

KVXCOM_API INT SysReAllocStringLen(BSTR* pbstr, const OLECHAR* psz, UINT cch) {
    if (pbstr == nullptr) return FALSE;
    // The source may lie inside the old string, so it is freed only after the copy.
    BSTR fresh = SysAllocStringLen(psz, cch);
    if (fresh == nullptr) return FALSE;
    SysFreeString(*pbstr);
    *pbstr = fresh;
    return TRUE;
}

KVXCOM_API INT SysReAllocString(BSTR* pbstr, const OLECHAR* psz) {
    if (pbstr == nullptr) return FALSE;
    if (psz == nullptr) {
        SysFreeString(*pbstr);
        *pbstr = nullptr;
        return TRUE;
    }
    return SysReAllocStringLen(pbstr, psz, static_cast<UINT>(Wcslen(psz)));
}

KVXCOM_API void SysFreeString(BSTR bstr) {
    if (bstr != nullptr) std::free(reinterpret_cast<unsigned char*>(bstr) - kHeader);
}

KVXCOM_API UINT SysStringByteLen(BSTR bstr) {
    if (bstr == nullptr) return 0;
    uint32_t count = 0;
    std::memcpy(&count, reinterpret_cast<unsigned char*>(bstr) - sizeof(count), sizeof(count));
    return count;
}

KVXCOM_API UINT SysStringLen(BSTR bstr) { return SysStringByteLen(bstr) / sizeof(OLECHAR); }

}  // extern "C"
