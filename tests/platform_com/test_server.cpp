// A minimal in-process COM server for the class-lookup tests: one class
// whose objects answer IUnknown and ISupportErrorInfo. Server B also
// carries a type library for the type-library loading tests.
#include "test_server.hpp"

#include <atomic>

namespace {

#if defined(KVX_TEST_SERVER_A)
// Hands out COM objects from a shared library. DllGetClassObject compares the requested CLSID with
// kServed, chosen at build time, and answers through the single static g_factory, whose
// CreateInstance allocates an Object. Objects count their references and delete themselves at
// zero, while the factory lives as long as the module. The server B build also exports a static
// descriptor tree that describes the served class and its interface.
const CLSID& kServed = kvxtest::kServerAClass;
#else
const CLSID& kServed = kvxtest::kServerBClass;
#endif

class Object final : public ISupportErrorInfo {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        *ppv = nullptr;
        if (riid != IID_IUnknown && riid != IID_ISupportErrorInfo) return E_NOINTERFACE;
        AddRef();
        *ppv = static_cast<ISupportErrorInfo*>(this);
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    STDMETHODIMP InterfaceSupportsErrorInfo(REFIID riid) override {
        return riid == IID_ISupportErrorInfo ? S_OK : S_FALSE;
    }

private:
    // Starts at one for the creator's own reference, which CreateInstance gives back after its
    // query.
    std::atomic<ULONG> refs_{1};
};

class Factory final : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        *ppv = nullptr;
        if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
        *ppv = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    // The counts are fixed because the factory is a static object: Release must not delete it, and
    // QueryInterface can skip AddRef.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        *ppv = nullptr;
        // An aggregated object would have to forward its IUnknown calls to outer, and Object has
        // no support for that.
        if (outer != nullptr) return CLASS_E_NOAGGREGATION;
        auto* object = new Object();
        const HRESULT hr = object->QueryInterface(riid, ppv);
        // Drops the creation reference. After a successful query the count has gone 1, 2, 1 and
        // the caller holds the last reference; after a refused riid it goes 1, 0 and the object is
        // deleted here.
        object->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

Factory g_factory;

#if defined(KVX_TEST_SERVER_B)
const char* const kMembers[] = {"InterfaceSupportsErrorInfo"};
const KVXINTERFACEDESC kInterfaces[] = {
    {&kvxtest::kServerBInterface, "ITestServer", "Test server interface", &IID_IUnknown, TRUE, kMembers, 1}};
const KVXCOCLASSIMPLDESC kImpl[] = {{&kvxtest::kServerBInterface, TRUE}};
const KVXCOCLASSDESC kCoclasses[] = {{&kvxtest::kServerBClass, "TestServer", nullptr, TRUE, kImpl, 1}};
const KVXTYPELIBDESC kLibrary = {
    &kvxtest::kServerBLibid, "TestServerLib", "Test Server 1.0 Type Library", 1, 0, 0, kInterfaces, 1, kCoclasses, 1};
#endif

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (rclsid != kServed) return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(riid, ppv);
}

#if defined(KVX_TEST_SERVER_B)
extern "C" __attribute__((visibility("default"))) const KVXTYPELIBDESC* KvxTypeLibDescriptor() { return &kLibrary; }
#endif
