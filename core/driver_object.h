#pragma once
// _Driver<T, Core>: binds the session core Core (CDriver or a class derived
// from it) to COM for the driver class T. It adds the reference count,
// ISupportErrorInfo (also the object's IUnknown), IProvideClassInfo2, and
// QueryInterface over T's COM map for every other interface. T supplies:
//   static std::span<const ComMapEntry<T>> ComMap() noexcept;
//   static const CLSID& ClassId() noexcept;

#include <kvxcom/kvxcom.h>

#include "core/class_info.h"
#include "core/driver.h"
#include "core/object.h"

namespace kvx {

template <class T, class Core = CDriver>
class _Driver : public Core, public com::CComObjectRoot, public ISupportErrorInfo, public IProvideClassInfo2 {
public:
    HRESULT InternalQueryInterface(REFIID riid, void** ppv) noexcept {
        if (ppv == nullptr) return E_POINTER;
        IUnknown* own = nullptr;
        if (riid == IID_IUnknown || riid == IID_ISupportErrorInfo) {
            own = static_cast<ISupportErrorInfo*>(this);
        } else if (riid == IID_IProvideClassInfo || riid == IID_IProvideClassInfo2) {
            own = static_cast<IProvideClassInfo2*>(this);
        }
        if (own == nullptr) return com::MapQueryInterface<T>(static_cast<T*>(this), T::ComMap(), riid, ppv);
        own->AddRef();
        *ppv = own;
        return S_OK;
    }

    // Every interface of the object but ISupportErrorInfo itself.
    STDMETHODIMP InterfaceSupportsErrorInfo(REFIID riid) override {
        if (riid == IID_IProvideClassInfo || riid == IID_IProvideClassInfo2) return S_OK;
        for (const com::ComMapEntry<T>& e : T::ComMap()) {
            if (*e.iid == riid) return S_OK;
        }
        return S_FALSE;
    }
    STDMETHODIMP GetClassInfo(ITypeInfo** ppTI) override { return com::GetCoclassTypeInfo(T::ClassId(), ppTI); }
    STDMETHODIMP GetGUID(DWORD kind, GUID* pGUID) override { return com::GetClassGuid(kind, pGUID); }

    HRESULT QueryObjectInterface(REFIID riid, void** ppv) noexcept override {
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
    _Driver() : Core(T::ClassId()) {}
    // Instances a client still holds are detached while the reference count
    // they would try to take is still alive.
    ~_Driver() override { this->RepCaps().Release(); }
};

}  // namespace kvx
