#pragma once
// New one-dimensional automation arrays (lower bound 0) filled from the
// instrument library's buffers, for the members that hand channel lists,
// coefficients and per-channel flags out through [in,out] array parameters.

#include <kvxcom/comptr.hpp>

#include <cstddef>

namespace kvx {

// A vector of `n` elements of type `vt` (held as Elem), element k being
// convert(values[k]); empty when out of memory.
template <class Elem, class In, class Convert>
com::SafeArrayHolder NewVector(VARTYPE vt, const In* values, std::size_t n, Convert convert) noexcept {
    com::SafeArrayHolder array(SafeArrayCreateVector(vt, 0, static_cast<ULONG>(n)));
    if (array) {
        Elem* out = static_cast<Elem*>(array.Get()->pvData);
        for (std::size_t k = 0; k < n; ++k) out[k] = convert(values[k]);
    }
    return array;
}

}  // namespace kvx
