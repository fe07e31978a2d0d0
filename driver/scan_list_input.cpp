/*
 * Open checks a client array once and keeps its bounds, so that At can fetch elements by offset;
 * Open must have succeeded before At is called.
 */
#include "driver/scan_list_input.h"

namespace kvx {

HRESULT CChannelNumbers::Open(SAFEARRAY* channels) noexcept {
    array_ = nullptr;
    size_ = 0;
    VARTYPE vt = VT_EMPTY;
    if (channels == nullptr || channels->cDims == 0 || channels->cDims > kMaxDims) return E_INVALIDARG;
    if (FAILED(SafeArrayGetVartype(channels, &vt)) || vt != VT_I4) return E_INVALIDARG;
    // Bounds are kept last dimension first; index slots follow that order.
    const USHORT dims = channels->cDims;
    bool empty = false;
    for (USHORT d = 0; d < dims; ++d) {
        indexes_[d] = channels->rgsabound[d].lLbound;
        if (channels->rgsabound[d].cElements == 0) empty = true;
    }
    array_ = channels;
    lower_ = channels->rgsabound[dims - 1].lLbound;
    size_ = empty ? 0 : channels->rgsabound[dims - 1].cElements;
    return S_OK;
}

LONG CChannelNumbers::At(std::uint32_t k) const noexcept {
    // The sum is signed 64-bit: lower_ -2 with k 3 gives index 1. It is written to shared scratch,
    // so At calls on one object must not overlap.
    indexes_[array_->cDims - 1] = static_cast<LONG>(lower_ + static_cast<std::int64_t>(k));
    LONG v = 0;
    SafeArrayGetElement(array_, indexes_.data(), &v);
    return v;
}

}  // namespace kvx
