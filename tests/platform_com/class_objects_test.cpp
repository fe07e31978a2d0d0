// Where CoCreateInstance finds classes: class objects registered in the
// process, modules already loaded, and InprocServer32 registrations.
#include "test_server.hpp"
#include "test_support.hpp"

#include <dlfcn.h>

using kvx::com::ComPtr;

namespace {

// The class IDs of this file differ in their last byte: 0x01, 0x02 and, in a later test, 0x03. No
// test registers kUnknownClass.
const CLSID kLocalClass = {0x6F1A0C2E, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
const CLSID kUnknownClass = {0x6F1A0C2E, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x02}};

// Creates Counted objects and counts the creations.
class CountingFactory final : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        *ppv = nullptr;
        // *ppv is already null here, so a refused interface never leaves an old pointer with the
        // caller.
        if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
        AddRef();
        *ppv = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    // The count is kept for the tests to read and never deletes the object, because the factories
    // are local variables of the tests.
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (outer != nullptr) return CLASS_E_NOAGGREGATION;
        // Goes up before the interface is checked, so a creation that ends in E_NOINTERFACE counts
        // too.
        ++created;
        auto* obj = new kvxtest::Counted();
        const HRESULT hr = obj->QueryInterface(riid, ppv);
        // Drops the creation reference. After a successful query the caller's reference keeps the
        // object alive; after a failed one this call destroys it.
        obj->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }

    std::atomic<ULONG> refs{1};
    int created = 0;
};

HRESULT Create(REFCLSID clsid, REFIID riid, void** out, DWORD context = CLSCTX_INPROC_SERVER) {
    return CoCreateInstance(clsid, nullptr, context, riid, out);
}

// The locals of a test body are destroyed before the fixture, so interface pointers held there are
// released while com_ still exists.
class ClassObjects : public kvxtest::RegistryTest {
protected:
    kvxtest::ComScope com_;
};

}  // namespace

TEST_F(ClassObjects, RegisteredClassObjectServesCreationUntilRevoked) {
    CountingFactory factory;
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(kLocalClass, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
    EXPECT_NE(cookie, 0u);
    // One reference belongs to the test and one to the registration.
    EXPECT_EQ(factory.refs, 2u);
    DWORD second = 0;
    // A class already registered for this context is refused while the first registration lives,
    // and the reference count checked after the revocation shows that the refused call kept
    // nothing.
    EXPECT_EQ(CoRegisterClassObject(kLocalClass, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &second),
              CO_E_OBJISREG);

    ComPtr<IUnknown> obj;
    ASSERT_EQ(Create(kLocalClass, IID_IUnknown, reinterpret_cast<void**>(obj.GetAddressOf())), S_OK);
    EXPECT_EQ(factory.created, 1);
    // Starts as a non-null value, its own address, so the null check below proves that the failing
    // call wrote to it.
    void* none = &none;
    EXPECT_EQ(Create(kLocalClass, IID_IDispatch, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);

    ASSERT_EQ(CoRevokeClassObject(cookie), S_OK);
    // Revoking gives back the reference of the registration: 2 - 1 = 1.
    EXPECT_EQ(factory.refs, 1u);
    // A cookie is good for one revocation.
    EXPECT_EQ(CoRevokeClassObject(cookie), CO_E_OBJNOTREG);
    EXPECT_EQ(Create(kLocalClass, IID_IUnknown, &none), REGDB_E_CLASSNOTREG);
}

TEST_F(ClassObjects, RegisteredObjectOnlyServesItsContext) {
    CountingFactory factory;
    DWORD cookie = 0;
    // Registered for local-server use while Create asks for an in-process server by default, so
    // the two contexts don't meet and the factory isn't called.
    ASSERT_EQ(CoRegisterClassObject(kLocalClass, &factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
    void* obj = nullptr;
    EXPECT_EQ(Create(kLocalClass, IID_IUnknown, &obj), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(factory.created, 0);
    // The factory is a local variable, so its registration must be gone before it leaves scope.
    ASSERT_EQ(CoRevokeClassObject(cookie), S_OK);
}

TEST_F(ClassObjects, BadArgumentsAreRefused) {
    void* obj = nullptr;
    // A missing out pointer gives E_POINTER here, but E_INVALIDARG from CoGetClassObject below.
    EXPECT_EQ(CoCreateInstance(kLocalClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, nullptr), E_POINTER);
    EXPECT_EQ(CoGetClassObject(kLocalClass, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, nullptr), E_INVALIDARG);
    EXPECT_EQ(CoGetClassObject(kLocalClass, 0, nullptr, IID_IClassFactory, &obj), E_INVALIDARG);
    DWORD cookie = 0;
    EXPECT_EQ(CoRegisterClassObject(kLocalClass, nullptr, CLSCTX_INPROC_SERVER, 0, &cookie), E_INVALIDARG);
}

TEST_F(ClassObjects, ClassOfALoadedModuleNeedsNoRegistration) {
    // RTLD_LOCAL keeps the module's symbols out of the global scope, so its class can't be found
    // by a plain global symbol lookup.
    void* module = dlopen(KVX_TEST_SERVER_A_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    ComPtr<ISupportErrorInfo> obj;
    ASSERT_EQ(Create(kvxtest::kServerAClass, IID_ISupportErrorInfo, reinterpret_cast<void**>(obj.GetAddressOf())),
              S_OK);
    EXPECT_EQ(obj->InterfaceSupportsErrorInfo(IID_ISupportErrorInfo), S_OK);
    // Modules that do not serve a class are passed over, not taken as the answer.
    void* none = &none;
    EXPECT_EQ(Create(kUnknownClass, IID_IUnknown, &none), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(none, nullptr);
    // A loaded module counts as an in-process server, so a request for a local server doesn't
    // reach it.
    EXPECT_EQ(Create(kvxtest::kServerAClass, IID_IUnknown, &none, CLSCTX_LOCAL_SERVER), REGDB_E_CLASSNOTREG);
}

TEST_F(ClassObjects, ClassIsLoadedFromItsInprocServer32Registration) {
    void* none = &none;
    // Shows that the class can't be created yet. Without this check, the success at the end
    // wouldn't prove that the registration caused the load.
    ASSERT_EQ(Create(kvxtest::kServerBClass, IID_IUnknown, &none), REGDB_E_CLASSNOTREG);

    OLECHAR clsid[39];
    // The braced GUID text has 38 characters; the buffer size and the returned count both include
    // the terminator, which makes 39.
    ASSERT_EQ(StringFromGUID2(kvxtest::kServerBClass, clsid, 39), 39);
    HKEY key = nullptr;
    const std::string sub = "CLSID\\" + kvxtest::Utf8(clsid) + "\\InprocServer32";
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::string path = KVX_TEST_SERVER_B_PATH;
    // The null value name selects the key's default value, where the module path is stored. The
    // size is in bytes and includes the terminator, hence the + 1.
    ASSERT_EQ(RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                             static_cast<DWORD>(path.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);

    ComPtr<IUnknown> obj;
    EXPECT_EQ(Create(kvxtest::kServerBClass, IID_IUnknown, reinterpret_cast<void**>(obj.GetAddressOf())), S_OK);
    // RTLD_NOLOAD returns a handle if the library is already loaded and never loads it, so a
    // non-null result shows that CoCreateInstance left it in the process.
    EXPECT_NE(dlopen(KVX_TEST_SERVER_B_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr);  // it stays loaded
}

TEST_F(ClassObjects, UnloadableRegisteredModuleIsReported) {
    const CLSID broken = {0x6F1A0C2E, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x03}};
    OLECHAR clsid[39];
    StringFromGUID2(broken, clsid, 39);
    HKEY key = nullptr;
    const std::string sub = "CLSID\\" + kvxtest::Utf8(clsid) + "\\InprocServer32";
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const char path[] = "/nonexistent/libnothing.so";
    ASSERT_EQ(RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path), sizeof path), ERROR_SUCCESS);
    RegCloseKey(key);
    void* obj = nullptr;
    // The registration was found but its library couldn't be loaded, so the caller sees the load
    // error and not REGDB_E_CLASSNOTREG.
    EXPECT_EQ(Create(broken, IID_IUnknown, &obj), HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND));
}

TEST_F(ClassObjects, RuntimeClassesAreBuiltIn) {
    ComPtr<ICatRegister> categories;
    EXPECT_EQ(
        Create(CLSID_StdComponentCategoriesMgr, IID_ICatRegister, reinterpret_cast<void**>(categories.GetAddressOf())),
        S_OK);
    void* obj = nullptr;
    ComPtr<IUnknown> outer(new kvxtest::Counted());
    // The ComPtr added its own reference to the one from creation, 1 + 1 = 2. This call drops the
    // first, leaving outer as the owner.
    outer->Release();
    // Asks for IUnknown, the interface an aggregating caller must request, so the refusal is due
    // to the outer object and not to the interface ID.
    EXPECT_EQ(CoCreateInstance(CLSID_StdComponentCategoriesMgr, outer.Get(), CLSCTX_INPROC_SERVER, IID_IUnknown, &obj),
              CLASS_E_NOAGGREGATION);
}
