// The module's COM entry points: the class factory of the driver class, the
// unload test and the self-registration exports. The repeated-capability
// classes have no factory; only the driver makes their instances.
#include "com/module.h"

#include <atomic>

#include "Kelvix.h"
#include "com/kelvix.h"
#include "com/registration.h"
#include "core/object.h"

namespace kvx::com {
namespace {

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

}  // namespace kvx::com

extern "C" HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (rclsid != CLSID_Kelvix) return CLASS_E_CLASSNOTAVAILABLE;
    return kvx::com::g_factory.QueryInterface(riid, ppv);
}

extern "C" HRESULT DllCanUnloadNow(void) { return kvx::com::ModuleLockCount() == 0 ? S_OK : S_FALSE; }

extern "C" HRESULT DllRegisterServer(void) { return kvx::com::RegisterModule(kvx::com::CurrentRegistrationScope()); }

extern "C" HRESULT DllUnregisterServer(void) {
    return kvx::com::UnregisterModule(kvx::com::CurrentRegistrationScope());
}

namespace {

bool IsUserCommand(LPCWSTR cmd) noexcept {
    if (cmd == nullptr) return false;
    constexpr char16_t kUser[] = u"user";
    for (int i = 0; i < 4; ++i) {
        char16_t c = cmd[i];
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != kUser[i]) return false;
    }
    return cmd[4] == u'\0';
}

}  // namespace

// Registering in per-user mode stays the mode of the process, so that a later
// DllUnregisterServer removes what this call wrote.
extern "C" HRESULT DllInstall(BOOL bInstall, LPCWSTR pszCmdLine) {
    using namespace kvx::com;
    if (IsUserCommand(pszCmdLine)) UsePerUserRegistration();
    const RegistrationScope scope = CurrentRegistrationScope();
    if (!bInstall) return UnregisterModule(scope);
    const HRESULT hr = RegisterModule(scope);
    if (FAILED(hr)) UnregisterModule(scope);
    return hr;
}
