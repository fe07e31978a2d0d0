#pragma once
// A text the instrument library writes into a buffer of a fixed size.
#include <kvxcom/comptr.hpp>

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "kvxhw.h"

namespace kvx {

// read(size, buffer) -> ViStatus fills a buffer of N bytes; convert(ViStatus)
// -> HRESULT. The text ends at its first zero or before the buffer's last
// byte, whichever comes first, so a library that leaves the buffer without a
// terminator is never read past its end. On success *val is a new BSTR.
template <std::size_t N, class Read, class Convert>
HRESULT ReadLibraryText(Read&& read, Convert&& convert, BSTR* val) noexcept {
    static_assert(N > 0);
    std::array<ViChar, N> buffer{};
    HRESULT hr = convert(read(static_cast<ViInt32>(N), buffer.data()));
    if (FAILED(hr)) return hr;
    buffer[N - 1] = '\0';
    BSTR text = com::BStr::FromUtf8(std::string_view(buffer.data(), std::strlen(buffer.data()))).Release();
    if (text == nullptr) return E_OUTOFMEMORY;
    *val = text;
    return hr;
}

}  // namespace kvx
