/*
 * Bounds text for C callers; COM strings become UTF-8 first, so their sizes count UTF-8 bytes, not
 * UTF-16 units.
 */
#include "ivic/copy.h"

#include <kvxcom/comptr.hpp>

#include <cstring>
#include <new>
#include <string>

namespace kvx::ivic {

ViStatus CopyText(std::string_view text, ViInt32 size, ViChar* buffer) noexcept {
    const auto needed = static_cast<ViInt32>(std::min<std::size_t>(text.size() + 1, INT32_MAX));
    if (size == 0 || buffer == nullptr) return needed;
    if (size < 0 || size >= needed) {
        // An empty view may hold a null pointer, which memcpy must not get.
        if (!text.empty()) std::memcpy(buffer, text.data(), text.size());
        buffer[text.size()] = '\0';
        return VI_SUCCESS;
    }
    // For "abc" and size 3, "ab" plus the null is written and 4 returned; the cut can split a
    // multi-byte character.
    if (size > 1) std::memcpy(buffer, text.data(), static_cast<std::size_t>(size - 1));
    buffer[size - 1] = '\0';
    return needed;
}

ViStatus CopyBstr(BSTR text, ViInt32 size, ViChar* buffer) noexcept {
    if (text == nullptr) {
        if (size == 0 || buffer == nullptr) return 1;
        buffer[0] = '\0';
        return VI_SUCCESS;
    }
    // An exception escaping this noexcept function would terminate the process.
    try {
        const std::string narrow = com::Utf16ToUtf8(std::u16string_view(text, SysStringLen(text)));
        return CopyText(narrow, size, buffer);
    } catch (const std::bad_alloc&) {
        return IVI_ERROR_OUT_OF_MEMORY;
    }
}

}  // namespace kvx::ivic
