// The module's COM entry points: the class factory of the driver class and
// the unload test. Registration is the work of the registration code.
#include <kvxcom/kvxcom.h>

#include <atomic>

#include "Kelvix.h"
#include "com/object.h"
#include "driver/kelvix.h"

namespace kvx::com {
namespace {

std::atomic<long> g_lockCount{0};

// One static factory for the module; it counts as a server lock only through
// LockServer, as a static object does not keep the module alive.
class CKelvixClassFactory final : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *ppv = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        return CreateKelvix(outer, riid, ppv);
    }
    STDMETHODIMP LockServer(BOOL lock) override {
        if (lock) {
            ModuleLock();
        } else {
            ModuleUnlock();
        }
        return S_OK;
    }
};

CKelvixClassFactory g_factory;

}  // namespace

void ModuleLock() noexcept { g_lockCount.fetch_add(1, std::memory_order_relaxed); }
void ModuleUnlock() noexcept { g_lockCount.fetch_sub(1, std::memory_order_relaxed); }
long ModuleLockCount() noexcept { return g_lockCount.load(std::memory_order_relaxed); }

}  // namespace kvx::com

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid,
                                                                            LPVOID* ppv) {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (rclsid != CLSID_Kelvix) return CLASS_E_CLASSNOTAVAILABLE;
    return kvx::com::g_factory.QueryInterface(riid, ppv);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
    return kvx::com::ModuleLockCount() == 0 ? S_OK : S_FALSE;
}
