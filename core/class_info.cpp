#include "core/class_info.h"

#include <kvxcom/comptr.hpp>

#include "KelvixMeta.h"

namespace kvx::com {

// The library is built from the generated descriptor on demand: a process-wide
// instance would outlive the runtime it belongs to at exit.
HRESULT GetCoclassTypeInfo(const CLSID& clsid, ITypeInfo** ppTI) noexcept {
    if (ppTI == nullptr) return E_POINTER;
    *ppTI = nullptr;
    ComPtr<ITypeLib> lib;
    HRESULT hr = KvxCreateTypeLib(&kvx::gen::TypeLibDescriptor(), lib.GetAddressOf());
    if (FAILED(hr)) return hr;
    return lib->GetTypeInfoOfGuid(clsid, ppTI);
}

HRESULT GetClassGuid(DWORD kind, GUID* pGUID) noexcept {
    if (pGUID == nullptr) return E_POINTER;
    *pGUID = GUID_NULL;
    return kind == GUIDKIND_DEFAULT_SOURCE_DISP_IID ? E_FAIL : E_INVALIDARG;
}

}  // namespace kvx::com
