// CoInitializeEx / CoUninitialize bookkeeping. There is no marshalling:
// every apartment sees the same objects. What is kept is what callers can
// observe: the per-thread count and model (S_FALSE on a repeated call,
// RPC_E_CHANGED_MODE on a call for the other model) and whether the
// process has a multithreaded apartment that uninitialised threads join
// implicitly.
#include "apartment.hpp"

#include <kvxcom/kvxcom.h>

#include <atomic>

namespace kvx::com {
namespace {

std::atomic<int> g_mtaThreads{0};

struct ThreadState {
    unsigned count = 0;
    bool sta = false;
    ~ThreadState() {
        // A thread that ends without uninitialising leaves the apartment.
        if (count != 0 && !sta) g_mtaThreads.fetch_sub(1, std::memory_order_acq_rel);
    }
};

thread_local ThreadState t_state;

}  // namespace

bool ThreadCanUseCom() noexcept { return t_state.count != 0 || g_mtaThreads.load(std::memory_order_acquire) > 0; }

}  // namespace kvx::com

using kvx::com::g_mtaThreads;
using kvx::com::t_state;

extern "C" {

KVXCOM_API HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit) {
    if (pvReserved != nullptr) return E_INVALIDARG;
    const bool sta = (dwCoInit & COINIT_APARTMENTTHREADED) != 0;
    if (t_state.count != 0) {
        if (t_state.sta != sta) return RPC_E_CHANGED_MODE;
        ++t_state.count;
        return S_FALSE;
    }
    t_state.count = 1;
    t_state.sta = sta;
    if (!sta) g_mtaThreads.fetch_add(1, std::memory_order_acq_rel);
    return S_OK;
}

KVXCOM_API HRESULT CoInitialize(LPVOID pvReserved) { return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED); }

KVXCOM_API void CoUninitialize(void) {
    if (t_state.count == 0) return;
    if (--t_state.count != 0) return;
    if (!t_state.sta) g_mtaThreads.fetch_sub(1, std::memory_order_acq_rel);
    kvx::com::ClearThreadErrorInfo();
}

KVXCOM_API HRESULT CoGetApartmentType(APTTYPE* pAptType, APTTYPEQUALIFIER* pAptQualifier) {
    if (pAptType == nullptr || pAptQualifier == nullptr) return E_INVALIDARG;
    *pAptQualifier = APTTYPEQUALIFIER_NONE;
    if (t_state.count != 0) {
        *pAptType = t_state.sta ? APTTYPE_STA : APTTYPE_MTA;
        return S_OK;
    }
    if (g_mtaThreads.load(std::memory_order_acquire) > 0) {
        *pAptType = APTTYPE_MTA;
        *pAptQualifier = APTTYPEQUALIFIER_IMPLICIT_MTA;
        return S_OK;
    }
    *pAptType = APTTYPE_CURRENT;
    return CO_E_NOTINITIALIZED;
}

}  // extern "C"
