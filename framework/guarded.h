#pragma once
// Runs a piece of reporting code that may allocate, turning an allocation
// failure into E_OUTOFMEMORY so that nothing escapes a noexcept boundary.

#include <kvxcom/kvxcom.h>

#include <new>

namespace kvx {

template <class Fn>
HRESULT Guarded(Fn&& fn) noexcept {
    try {
        return fn();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

}  // namespace kvx
