#pragma once
// Reads a client's array of channel numbers: a SAFEARRAY of I4 whose first
// dimension is walked from its own lower bound. The array is only read.

#include <kvxcom/kvxcom.h>

#include <array>
#include <cstdint>

namespace kvx {

class CChannelNumbers {
public:
    // E_INVALIDARG for a null array or one whose element type is not I4.
    HRESULT Open(SAFEARRAY* channels) noexcept;
    // Elements of the first dimension (0 when another dimension is empty).
    std::uint32_t Size() const noexcept { return size_; }
    // Element k (0-based) of the first dimension, the other dimensions at
    // their lower bounds.
    LONG At(std::uint32_t k) const noexcept;

private:
    // Indexes of the other dimensions beyond this many are never needed in
    // practice; such arrays are refused rather than read partly.
    static constexpr USHORT kMaxDims = 8;
    SAFEARRAY* array_ = nullptr;
    std::uint32_t size_ = 0;
    LONG lower_ = 0;
    mutable std::array<LONG, kMaxDims> indexes_{};
};

}  // namespace kvx
