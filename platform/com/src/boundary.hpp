// Keeps C++ exceptions (allocation failures) from crossing the C/COM
// boundary: every exported function runs its body through one of these.
#pragma once

#include <kvxcom/kvxcom.h>

#include <new>

namespace kvx::com {

template <class F>
HRESULT GuardHr(F&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

template <class F>
LONG GuardLong(F&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return ERROR_OUTOFMEMORY;
    } catch (...) {
        return ERROR_REGISTRY_IO_FAILED;
    }
}

}  // namespace kvx::com
