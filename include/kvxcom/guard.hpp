// The one guard of every boundary of the driver stack (COM members, C
// functions, runtime entry points): code that may throw (an allocation) runs
// inside it, and what it throws becomes a status instead of crossing the
// boundary.
#pragma once

#include <kvxcom/kvxcom.h>

#include <new>

namespace kvx::com {

// `body` returns R; an allocation failure gives `outOfMemory`, any other
// exception `unexpected`.
template <class R, class F>
R GuardedAs(R outOfMemory, R unexpected, F&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return outOfMemory;
    } catch (...) {
        return unexpected;
    }
}

// The HRESULT form: E_OUTOFMEMORY or E_UNEXPECTED.
template <class F>
HRESULT Guarded(F&& body) noexcept {
    return GuardedAs<HRESULT>(E_OUTOFMEMORY, E_UNEXPECTED, static_cast<F&&>(body));
}

}  // namespace kvx::com
