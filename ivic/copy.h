#pragma once
// The conversions between C buffers and automation values: the bounded copy
// of a text into a caller's ViChar buffer, the bounded copy of a returned
// SAFEARRAY into a caller's array, and the making of a SAFEARRAY from a
// caller's array. Element types: ViInt32 (long), ViInt16 (short), ViReal64
// (double), ViBoolean (VARIANT_BOOL; true is VI_TRUE in C, -1 in COM).

#include <ivi/ivitypes.h>
#include <kvxcom/kvxcom.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "ivic/status.h"

namespace kvx::ivic {

// ---- texts ------------------------------------------------------------------
// Copies text into buffer (size bytes): with size 0 or a null buffer nothing
// is written and the result is the size needed (length + 1); with a negative
// size or one of at least the size needed the whole text is written and the
// result is 0; otherwise size - 1 bytes and a terminating null are written
// and the result is the size needed.
ViStatus CopyText(std::string_view text, ViInt32 size, ViChar* buffer) noexcept;

// The same for a COM string: a null BSTR is the empty text, except that its
// size needed is reported as 1 and it is written only into a usable buffer.
ViStatus CopyBstr(BSTR text, ViInt32 size, ViChar* buffer) noexcept;

// ---- arrays -----------------------------------------------------------------
template <class T>
struct ArrayElement;
template <>
struct ArrayElement<ViInt32> {
    using Com = LONG;
    static constexpr VARTYPE vt = VT_I4;
    static ViInt32 ToC(Com v) noexcept { return v; }
    static Com ToCom(ViInt32 v) noexcept { return v; }
};
template <>
struct ArrayElement<ViInt16> {
    using Com = SHORT;
    static constexpr VARTYPE vt = VT_I2;
    static ViInt16 ToC(Com v) noexcept { return v; }
    static Com ToCom(ViInt16 v) noexcept { return v; }
};
template <>
struct ArrayElement<ViReal64> {
    using Com = DOUBLE;
    static constexpr VARTYPE vt = VT_R8;
    static ViReal64 ToC(Com v) noexcept { return v; }
    static Com ToCom(ViReal64 v) noexcept { return v; }
};
template <>
struct ArrayElement<ViBoolean> {
    using Com = VARIANT_BOOL;
    static constexpr VARTYPE vt = VT_BOOL;
    static ViBoolean ToC(Com v) noexcept { return v != 0 ? VI_TRUE : VI_FALSE; }
    static Com ToCom(ViBoolean v) noexcept { return v != 0 ? VARIANT_TRUE : VARIANT_FALSE; }
};

// Copies a returned one-dimensional array into buffer (bufferSize elements).
// *actual becomes the number of elements copied, 0 whenever the copy fails.
// A null buffer fails; a null array copies nothing and succeeds. Failures
// give kUnmappedStatus.
template <class T>
ViStatus CopyArray(SAFEARRAY* array, ViInt32 bufferSize, T* buffer, ViInt32* actual) noexcept {
    using E = ArrayElement<T>;
    if (actual != nullptr) *actual = 0;
    if (buffer == nullptr) return kUnmappedStatus;
    if (array == nullptr) return VI_SUCCESS;
    VARTYPE vt = VT_EMPTY;
    LONG lower = 0, upper = -1;
    if (SafeArrayGetDim(array) != 1 || FAILED(SafeArrayGetVartype(array, &vt)) || vt != E::vt ||
        FAILED(SafeArrayGetLBound(array, 1, &lower)) || FAILED(SafeArrayGetUBound(array, 1, &upper)))
        return kUnmappedStatus;
    // Arrays handed out by the driver start at 0; an array that does not is
    // still read only within its own elements.
    const std::int64_t elements = std::int64_t{upper} - lower + 1;
    const std::int64_t available = std::min<std::int64_t>(std::int64_t{upper} + 1, elements);
    const std::int64_t n = std::max<std::int64_t>(0, std::min<std::int64_t>(bufferSize, available));
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data))) return kUnmappedStatus;
    const auto* src = static_cast<const typename E::Com*>(data);
    // Numbers stored alike on both sides are one block copy (a fetch hands
    // out millions of them); booleans always need their conversion.
    if constexpr (std::is_same_v<T, typename E::Com> && !std::is_same_v<T, ViBoolean>)
        std::memcpy(buffer, src, static_cast<std::size_t>(n) * sizeof(T));
    else
        for (std::int64_t i = 0; i < n; ++i) buffer[i] = E::ToC(src[i]);
    SafeArrayUnaccessData(array);
    if (actual != nullptr) *actual = static_cast<ViInt32>(n);
    return VI_SUCCESS;
}

// A new one-dimensional array with lower bound 0 holding count elements of
// data; null when memory runs out. count must not be negative.
template <class T>
SAFEARRAY* MakeArray(ViInt32 count, const T* data) noexcept {
    using E = ArrayElement<T>;
    SAFEARRAY* array = SafeArrayCreateVector(E::vt, 0, static_cast<ULONG>(count));
    if (array == nullptr || count == 0) return array;
    void* raw = nullptr;
    if (FAILED(SafeArrayAccessData(array, &raw))) {
        SafeArrayDestroy(array);
        return nullptr;
    }
    auto* dst = static_cast<typename E::Com*>(raw);
    for (ViInt32 i = 0; i < count; ++i) dst[i] = E::ToCom(data[i]);
    SafeArrayUnaccessData(array);
    return array;
}

}  // namespace kvx::ivic
