// The user conversion polynomials and the accumulated limit status of the
// channel collection. The library takes and gives exactly 13 coefficients
// each way, and one limit flag per library channel index.
#include <algorithm>
#include <cstdint>

#include "driver/array_slots.h"
#include "driver/channels_area.h"
#include "driver/channels_vectors.h"
#include "driver/scan_list.h"

namespace kvx {
namespace {

// The first elements of a client's coefficient array, read along its first
// dimension from its lower bound (other dimensions at their lower bounds),
// at most as many as `out` holds; answers how many were read. E_INVALIDARG
// for a null array or one whose elements are not R8.
template <std::size_t N>
HRESULT ReadCoefficients(SAFEARRAY* array, std::array<double, N>& out, std::uint32_t& read) noexcept {
    constexpr USHORT kMaxDims = 8;  // deeper arrays are refused rather than read partly
    VARTYPE vt = VT_EMPTY;
    if (array == nullptr || array->cDims == 0 || array->cDims > kMaxDims) return E_INVALIDARG;
    if (FAILED(SafeArrayGetVartype(array, &vt)) || vt != VT_R8) return E_INVALIDARG;
    // Bounds are kept last dimension first; so are the index slots.
    const USHORT dims = array->cDims;
    LONG indexes[kMaxDims] = {};
    bool empty = false;
    for (USHORT d = 0; d < dims; ++d) {
        indexes[d] = array->rgsabound[d].lLbound;
        empty = empty || array->rgsabound[d].cElements == 0;
    }
    const std::uint32_t size = empty ? 0 : array->rgsabound[dims - 1].cElements;
    read = std::min<std::uint32_t>(size, N);
    for (std::uint32_t k = 0; k < read; ++k) {
        indexes[dims - 1] = array->rgsabound[dims - 1].lLbound + static_cast<LONG>(k);
        HRESULT hr = SafeArrayGetElement(array, indexes, &out[k]);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

constexpr auto kSame = [](auto v) noexcept { return v; };

}  // namespace

// Live, the lists are padded with zeros to 13 coefficients; in simulation the
// given coefficients overwrite the first entries of the shared lists and
// the others keep what they held. The library judges the conversion.
HRESULT CChannelsArea::IKelvixChannels_ConfigureUserConversionPolynomials(KelvixEuConversionEnum euConversion,
                                                                          SAFEARRAY** forwardCoefficients,
                                                                          SAFEARRAY** inverseCoefficients) {
    Polynomial forward{}, inverse{};
    std::uint32_t forwardCount = 0, inverseCount = 0;
    HRESULT hr = ReadCoefficients(*forwardCoefficients, forward, forwardCount);
    if (SUCCEEDED(hr)) hr = ReadCoefficients(*inverseCoefficients, inverse, inverseCount);
    if (FAILED(hr)) return hr;
    if (Options().simulate) {
        std::copy_n(forward.begin(), forwardCount, simulatedForward_.begin());
        std::copy_n(inverse.begin(), inverseCount, simulatedInverse_.begin());
        return S_OK;
    }
    return ConvertStatus(kvxhw_set_user_conversion(SessionHandle(), static_cast<ViInt32>(euConversion),
                                                   forward.data(), kCoefficients, inverse.data(), kCoefficients));
}

HRESULT CChannelsArea::IKelvixChannels_QueryUserConversionPolynomials(KelvixEuConversionEnum euConversion,
                                                                      SAFEARRAY** forwardCoefficients,
                                                                      SAFEARRAY** inverseCoefficients) {
    Polynomial forward = simulatedForward_, inverse = simulatedInverse_;
    HRESULT hr = S_OK;
    if (!Options().simulate) {
        hr = ConvertStatus(kvxhw_get_user_conversion(SessionHandle(), static_cast<ViInt32>(euConversion),
                                                     forward.data(), inverse.data()));
        if (FAILED(hr)) return hr;
    }
    com::SafeArrayHolder fresh[2] = {NewVector<double>(VT_R8, forward.data(), forward.size(), kSame),
                                     NewVector<double>(VT_R8, inverse.data(), inverse.size(), kSame)};
    if (!fresh[0] || !fresh[1]) return Reporter().OutOfMemory();
    SAFEARRAY** slots[2] = {forwardCoefficients, inverseCoefficients};
    ReplaceArrays(slots, fresh);
    return hr;
}

// Each element carries the library's flag as it is (1 stays 1); all zeros
// in simulation.
HRESULT CChannelsArea::IKelvixChannels_QueryAccumulatedLimitStatus(SAFEARRAY** set0LowerStatus,
                                                                   SAFEARRAY** set0UpperStatus,
                                                                   SAFEARRAY** set1LowerStatus,
                                                                   SAFEARRAY** set1UpperStatus) {
    ViBoolean flags[4][CScanList::kSize] = {};
    HRESULT hr = S_OK;
    if (!Options().simulate) {
        hr = ConvertStatus(
            kvxhw_get_accum_limit_status(SessionHandle(), flags[0], flags[1], flags[2], flags[3]));
        if (FAILED(hr)) return hr;
    }
    com::SafeArrayHolder fresh[4];
    for (int i = 0; i < 4; ++i) {
        fresh[i] = NewVector<VARIANT_BOOL>(VT_BOOL, flags[i], CScanList::kSize,
                                           [](ViBoolean f) { return static_cast<VARIANT_BOOL>(f); });
        if (!fresh[i]) return Reporter().OutOfMemory();
    }
    SAFEARRAY** slots[4] = {set0LowerStatus, set0UpperStatus, set1LowerStatus, set1UpperStatus};
    ReplaceArrays(slots, fresh);
    return hr;
}

}  // namespace kvx
