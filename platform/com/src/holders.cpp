// Out-of-line parts of the RAII holders of comptr.hpp.
#include "utf.hpp"

#include <kvxcom/comptr.hpp>

namespace kvx::com {

// Builds and replaces the BSTR and SAFEARRAY that the holders own. FromUtf8 and FromUtf16 return
// an empty holder when the text is too long or the allocation fails; the length limit keeps the
// byte count, at most 0xFFFFFFE0, within 32 bits.
BStr BStr::FromUtf8(std::string_view utf8) noexcept {
    const size_t units = Utf16LengthOfUtf8(utf8);
    if (units > 0x7FFFFFF0u) return BStr();
    BSTR s = SysAllocStringLen(nullptr, static_cast<UINT>(units));
    if (s != nullptr) Utf8ToUtf16Into(utf8, s);
    return Attach(s);
}

BStr BStr::FromUtf16(std::u16string_view utf16) noexcept {
    if (utf16.size() > 0x7FFFFFF0u) return BStr();
    return Attach(SysAllocStringLen(utf16.data(), static_cast<UINT>(utf16.size())));
}

void BStr::Reset(BSTR owned) noexcept {
    BSTR old = std::exchange(s_, owned);
    // Resetting to the pointer already held must not free it, since the holder still owns it.
    if (old != owned) SysFreeString(old);
}

void SafeArrayHolder::Reset(SAFEARRAY* owned) noexcept {
    SAFEARRAY* old = std::exchange(a_, owned);
    if (old != nullptr && old != owned) SafeArrayDestroy(old);
}

}  // namespace kvx::com
