// Class objects and instance creation: CoRegisterClassObject,
// CoGetClassObject and CoCreateInstance.
#include "apartment.hpp"
#include "boundary.hpp"
#include "class_sources.hpp"
#include "guid_text.hpp"
#include "registry_util.hpp"

#include <kvxcom/comptr.hpp>

#include <mutex>
#include <vector>

namespace kvx::com {
namespace {

// Finds a class object for a CLSID and creates instances from it. Registration adds entries to one
// process-wide table behind a mutex, and revoking removes them by cookie. A lookup tries that
// table first, then the built-in classes, the loaded modules and the registry's server, and stops
// at the first source that knows the class. CoCreateInstance goes through CoGetClassObject, so
// both share the thread and context checks.
constexpr DWORD kInproc = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;

struct Registration {
    DWORD cookie;
    CLSID clsid;
    IUnknown* object;  // one reference, held until revoked
    DWORD context;
};

// The mutex guards both the entries and nextCookie. Cookie 0 is never issued.
struct ClassTable {
    std::mutex mutex;
    std::vector<Registration> entries;
    DWORD nextCookie = 1;
};
// Never destroyed: static destructors of other modules may still call in at exit.
ClassTable& Classes() {
    static ClassTable* const table = new ClassTable();
    return *table;
}

// The returned pointer takes its own reference while the lock is held, so a revoke on another
// thread cannot free the object before the caller uses it.
ComPtr<IUnknown> FindRegistered(REFCLSID clsid, DWORD context) {
    ClassTable& classes = Classes();
    std::lock_guard lock(classes.mutex);
    for (const Registration& r : classes.entries)
        if (r.clsid == clsid && (r.context & context) != 0) return ComPtr<IUnknown>(r.object);
    return nullptr;
}

HRESULT FromInprocServer(REFCLSID clsid, REFIID riid, void** ppv) {
    const auto path = ReadDefaultString(HKEY_CLASSES_ROOT, "CLSID\\" + GuidToString(clsid) + "\\InprocServer32");
    if (!path || path->empty()) return REGDB_E_CLASSNOTREG;
    LPFNGETCLASSOBJECT entry = nullptr;
    const HRESULT hr = LoadInprocServer(*path, &entry);
    if (FAILED(hr)) return hr;
    return entry(clsid, riid, ppv);
}

// Runs without the table lock, because the sources execute foreign code that may register or
// revoke classes itself.
HRESULT GetClassObject(REFCLSID clsid, DWORD context, REFIID riid, void** ppv) {
    if (ComPtr<IUnknown> registered = FindRegistered(clsid, context)) return registered->QueryInterface(riid, ppv);
    if (context & CLSCTX_INPROC_SERVER) {
        const HRESULT hr = GetBuiltinClassObject(clsid, riid, ppv);
        // Any other answer ends the search, even a failure: E_NOINTERFACE means the class was
        // found but lacks the interface.
        if (hr != CLASS_E_CLASSNOTAVAILABLE) return hr;
    }
    // A request for CLSCTX_LOCAL_SERVER alone (4, against the in-process mask 3) ends here: only a
    // registered object can serve it.
    if (!(context & kInproc)) return REGDB_E_CLASSNOTREG;
    for (LPFNGETCLASSOBJECT source : LoadedClassObjectSources()) {
        const HRESULT hr = source(clsid, riid, ppv);
        if (hr != CLASS_E_CLASSNOTAVAILABLE) return hr;
        *ppv = nullptr;
    }
    return FromInprocServer(clsid, riid, ppv);
}

}  // namespace
}  // namespace kvx::com

using namespace kvx::com;

extern "C" {

KVXCOM_API HRESULT CoRegisterClassObject(REFCLSID rclsid, IUnknown* pUnk, DWORD dwClsContext, DWORD,
                                         LPDWORD lpdwRegister) {
    return Guarded([&]() -> HRESULT {
        if (pUnk == nullptr || lpdwRegister == nullptr) return E_INVALIDARG;
        *lpdwRegister = 0;
        if (!ThreadCanUseCom()) return CO_E_NOTINITIALIZED;
        ClassTable& classes = Classes();
        std::lock_guard lock(classes.mutex);
        // One CLSID may be registered twice if the contexts share no bit: 1 and then 4 is
        // accepted, 1 and then 5 is refused.
        for (const Registration& r : classes.entries)
            if (r.clsid == rclsid && (r.context & dwClsContext) != 0) return CO_E_OBJISREG;
        classes.entries.push_back(Registration{classes.nextCookie, rclsid, pUnk, dwClsContext});
        // The reference is taken after push_back, so an allocation failure there leaves the
        // caller's count unchanged.
        pUnk->AddRef();
        *lpdwRegister = classes.nextCookie++;
        // After 0xFFFFFFFF the counter wraps to 0, which callers see as the value for a failed
        // registration, so it is skipped.
        if (classes.nextCookie == 0) classes.nextCookie = 1;
        return S_OK;
    });
}

KVXCOM_API HRESULT CoRevokeClassObject(DWORD dwRegister) {
    IUnknown* object = nullptr;
    {
        ClassTable& classes = Classes();
        std::lock_guard lock(classes.mutex);
        for (auto it = classes.entries.begin(); it != classes.entries.end(); ++it) {
            if (it->cookie == dwRegister) {
                object = it->object;
                classes.entries.erase(it);
                break;
            }
        }
    }
    if (object == nullptr) return CO_E_OBJNOTREG;
    // Released after the lock is dropped: a final Release can run a destructor that calls back
    // into the table, and std::mutex is not recursive.
    object->Release();
    return S_OK;
}

KVXCOM_API HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, COSERVERINFO*, REFIID riid, LPVOID* ppv) {
    return Guarded([&]() -> HRESULT {
        if (ppv == nullptr) return E_INVALIDARG;
        *ppv = nullptr;
        if (!ThreadCanUseCom()) return CO_E_NOTINITIALIZED;
        if ((dwClsContext & CLSCTX_ALL) == 0) return E_INVALIDARG;
        const HRESULT hr = GetClassObject(rclsid, dwClsContext, riid, ppv);
        // A source may fail and still leave something in *ppv; callers must see null on every
        // failure.
        if (FAILED(hr)) *ppv = nullptr;
        return hr;
    });
}

KVXCOM_API HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid,
                                    LPVOID* ppv) {
    return Guarded([&]() -> HRESULT {
        if (ppv == nullptr) return E_POINTER;
        *ppv = nullptr;
        ComPtr<IClassFactory> factory;
        HRESULT hr = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory,
                                      reinterpret_cast<void**>(factory.GetAddressOf()));
        if (FAILED(hr)) return hr;
        // The factory is needed for this one call only; its ComPtr releases it on every return
        // path.
        hr = factory->CreateInstance(pUnkOuter, riid, ppv);
        if (FAILED(hr)) *ppv = nullptr;
        return hr;
    });
}

KVXCOM_API void CoFreeUnusedLibraries(void) {}

}  // extern "C"
