#include "ivic/com_thread.h"

namespace kvx::ivic {
namespace {

// Set only when this module's own CoInitializeEx made the thread's apartment.
thread_local bool t_initializedHere = false;

}  // namespace

HRESULT EnsureComOnThread() noexcept {
    if (t_initializedHere) return S_OK;
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (hr == RPC_E_CHANGED_MODE) return S_OK;  // a single-threaded apartment works as well
    if (hr == S_FALSE) {
        CoUninitialize();  // the owner's count stays as it was
        return S_OK;
    }
    if (FAILED(hr)) return hr;
    t_initializedHere = true;
    return S_OK;
}

}  // namespace kvx::ivic
