/*
 * Holds the module's live-object count and converts strings between the UTF-8 of the model and the
 * UTF-16 of BSTR.
 */
#include "com_object.hpp"

namespace kvx::iviconfig {

std::atomic<long>& live_objects() {
    static std::atomic<long> count{0};
    return count;
}

HRESULT to_bstr(std::string_view utf8, BSTR* out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    kvx::com::BStr s = kvx::com::BStr::FromUtf8(utf8);
    if (s.IsNull()) return E_OUTOFMEMORY;
    *out = s.Release();
    return S_OK;
}

std::string from_bstr(BSTR s) {
    if (s == nullptr) return {};
    // The length comes from SysStringLen, so an embedded null does not end the view.
    return kvx::com::Utf16ToUtf8(std::u16string_view(s, SysStringLen(s)));
}

}  // namespace kvx::iviconfig
