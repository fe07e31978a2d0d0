// The module's COM entry points: the class object of the store class and
// the unload test. The runtime finds DllGetClassObject in any loaded module,
// so a program linking this library needs no registration.
#include "objects.hpp"

namespace kvx::iviconfig {
namespace {

std::atomic<long>& server_locks() {
    static std::atomic<long> locks{0};
    return locks;
}

class StoreFactory final : public Object<IClassFactory> {
public:
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        *ppv = nullptr;
        if (outer != nullptr) return CLASS_E_NOAGGREGATION;
        return make_config_store(riid, ppv);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        if (lock) {
            ++server_locks();
            return S_OK;
        }
        // An unbalanced unlock must not hide live locks of other callers.
        long current = server_locks().load();
        while (current > 0 && !server_locks().compare_exchange_weak(current, current - 1)) {
        }
        return S_OK;
    }
};

}  // namespace
}  // namespace kvx::iviconfig

extern "C" IVICONFIG_API HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    using namespace kvx::iviconfig;
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (rclsid != CLSID_IviConfigStore) return CLASS_E_CLASSNOTAVAILABLE;
    return guarded([&] {
        IClassFactory* factory = nullptr;
        HRESULT hr = create<StoreFactory>(&factory);
        if (FAILED(hr)) return hr;
        hr = factory->QueryInterface(riid, ppv);
        factory->Release();
        return hr;
    });
}

extern "C" IVICONFIG_API HRESULT DllCanUnloadNow(void) {
    using namespace kvx::iviconfig;
    return live_objects().load() == 0 && server_locks().load() == 0 ? S_OK : S_FALSE;
}
