#pragma once
// _Driver<T>: binds the session core CDriver to COM for the driver class T.
// It adds the reference count, QueryInterface over T's COM map,
// ISupportErrorInfo and IProvideClassInfo2. T supplies:
//   static std::span<const ComMapEntry<T>> ComMap() noexcept;  (ISupportErrorInfo first)
//   static const CLSID& ClassId() noexcept;

#include <kvxcom/kvxcom.h>

#include "core/class_info.h"
#include "core/object.h"
#include "core/driver.h"

namespace kvx {

template <class T>
class _Driver : public CDriver, public com::CComObjectRoot, public ISupportErrorInfo, public IProvideClassInfo2 {
public:
    HRESULT InternalQueryInterface(REFIID riid, void** ppv) noexcept {
        return com::MapQueryInterface<T>(static_cast<T*>(this), T::ComMap(), riid, ppv);
    }

    // Every interface of the map but ISupportErrorInfo itself.
    STDMETHODIMP InterfaceSupportsErrorInfo(REFIID riid) override {
        auto map = T::ComMap();
        for (std::size_t i = 1; i < map.size(); ++i) {
            if (*map[i].iid == riid) return S_OK;
        }
        return S_FALSE;
    }
    STDMETHODIMP GetClassInfo(ITypeInfo** ppTI) override { return com::GetCoclassTypeInfo(T::ClassId(), ppTI); }
    STDMETHODIMP GetGUID(DWORD kind, GUID* pGUID) override { return com::GetClassGuid(kind, pGUID); }

    // The child-interface properties hand out this same object.
    HRESULT QueryChildInterface(REFIID riid, void** ppv) noexcept {
        return static_cast<ISupportErrorInfo*>(this)->QueryInterface(riid, ppv);
    }

    // ---- CNode -------------------------------------------------------------
    CNode* AcquireFrameRoot() noexcept override { return this; }  // the caller holds a reference
    void ReleaseFrameRoot(CNode*) noexcept override {}
    bool TryRetain() noexcept override { return InternalTryAddRef(); }
    void Unretain() noexcept override {
        if (InternalRelease() == 0) DestroySelf();
    }

protected:
    _Driver() : CDriver(T::ClassId()) {}
    // Instances a client still holds are detached while the reference count
    // they would try to take is still alive.
    ~_Driver() override { RepCaps().Release(); }
};

}  // namespace kvx
