// Class objects of the runtime's own classes.
#include "class_sources.hpp"
#include "com_object.hpp"

#include <kvxcom/comptr.hpp>

namespace kvx::com {
namespace {

using CreateFn = HRESULT (*)(REFIID, void**);

// A static class object: it creates through its function and is never freed.
class BuiltinFactory final : public IClassFactory {
public:
    explicit constexpr BuiltinFactory(CreateFn create) : create_(create) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        *ppv = nullptr;
        // HandOut calls AddRef, which changes nothing here, so handing out the static object needs
        // no matching count.
        if (riid == IID_IUnknown || riid == IID_IClassFactory) return HandOut(this, ppv);
        return E_NOINTERFACE;
    }
    // The counts are constants: Release never reaches zero, so extra or missing calls cannot
    // destroy the object.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        *ppv = nullptr;
        // The runtime's classes cannot be part of an outer object; *ppv is already null on this
        // path.
        if (outer != nullptr) return CLASS_E_NOAGGREGATION;
        return create_(riid, ppv);
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }

private:
    CreateFn create_;
};

}  // namespace

// Compares the class first and leaves riid to the factory, so a known class with an unsupported
// interface gives E_NOINTERFACE. Only CLASS_E_CLASSNOTAVAILABLE lets GetClassObject go on to other
// sources.
HRESULT GetBuiltinClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    static BuiltinFactory git(CreateGlobalInterfaceTable);
    static BuiltinFactory categories(CreateComponentCategoriesManager);
    if (clsid == CLSID_StdGlobalInterfaceTable) return git.QueryInterface(riid, ppv);
    if (clsid == CLSID_StdComponentCategoriesMgr) return categories.QueryInterface(riid, ppv);
    return CLASS_E_CLASSNOTAVAILABLE;
}

}  // namespace kvx::com
