#pragma once
// Handing new automation arrays out through a member's [in,out] array
// parameters. Whatever the client passed is released, each array once even
// when the client passed it in several parameters, and only after every old
// array is gone, so that a repeated array cannot take a new one with it. A
// client variable passed for several parameters keeps the last array stored
// in it; the new arrays it would have dropped are released instead of leaked.

#include <cstddef>
#include <kvxcom/comptr.hpp>

namespace kvx {

template <std::size_t N>
void ReplaceArrays(SAFEARRAY** (&slots)[N], com::SafeArrayHolder (&fresh)[N]) noexcept {
    for (std::size_t i = 0; i < N; ++i) {
        SAFEARRAY* old = *slots[i];
        bool seen = false;
        for (std::size_t j = 0; j < i; ++j) seen = seen || (old != nullptr && *slots[j] == old);
        if (old != nullptr && !seen) SafeArrayDestroy(old);
    }
    for (std::size_t i = 0; i < N; ++i) {
        bool overwritten = false;
        for (std::size_t j = i + 1; j < N; ++j) overwritten = overwritten || slots[j] == slots[i];
        if (overwritten)
            fresh[i].Reset();
        else
            *slots[i] = fresh[i].Release();
    }
}

}  // namespace kvx
