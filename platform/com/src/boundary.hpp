// Keeps C++ exceptions (allocation failures) from crossing the C/COM
// boundary: every exported function runs its body through the guard.
#pragma once

#include <kvxcom/guard.hpp>

namespace kvx::com {

// The registry functions answer Win32 error codes instead of HRESULTs.
template <class F>
LONG GuardLong(F&& body) noexcept {
    return GuardedAs<LONG>(ERROR_OUTOFMEMORY, ERROR_REGISTRY_IO_FAILED, static_cast<F&&>(body));
}

}  // namespace kvx::com
