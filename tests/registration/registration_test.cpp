// Self-registration under the machine's classes root, observed in a private
// registry file, and the module's class object and unload answers.
#include <gtest/gtest.h>

#include <fstream>

#include "com/module.h"
#include "expected_classes.h"

namespace kvx::test {
namespace {

using com::ComPtr;

// Other modules of the process export these names too.
HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** ppv) {
    return KvxExport<HRESULT(REFCLSID, REFIID, void**)>("DllGetClassObject")(clsid, iid, ppv);
}

// GoogleTest builds a new fixture object for each test, so no test sees keys written by another.
class RegistrationTest : public ::testing::Test {
protected:
    PrivateRegistry registry;
};

TEST_F(RegistrationTest, RegisteringTwiceLeavesOneSetOfKeysAndUnregisteringKeepsTheRoots) {
    ASSERT_EQ(DllRegisterServer(), S_OK);
    // The whole file text is kept as the reference. Equal text after the second registration shows
    // both that nothing was duplicated and that the planted Stale key is gone.
    const std::string once = registry.Contents();
    // A key left by another build under a class key is replaced with the class key.
    const std::string stale = "Software\\Classes\\CLSID\\" + Braced(CLSID_KelvixChannel) + "\\Stale";
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, stale.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(k);

    ASSERT_EQ(DllRegisterServer(), S_OK);
    EXPECT_EQ(registry.Contents(), once);
    ExpectRegistered(HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(RegKey(HKEY_CURRENT_USER, "Software\\Classes\\CLSID").exists());

    ASSERT_EQ(DllUnregisterServer(), S_OK);
    ExpectUnregistered(HKEY_LOCAL_MACHINE);
    EXPECT_EQ(DllUnregisterServer(), S_OK) << "nothing left to remove is not a failure";
}

// Follows the registered data as a client would, from the version-independent name to the class id
// and from the library id to a loaded type library.
TEST_F(RegistrationTest, RegisteredNamesLeadToTheClassAndTheTypeLibrary) {
    ASSERT_EQ(DllRegisterServer(), S_OK);
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"Kelvix.Kelvix", &clsid), S_OK);
    EXPECT_TRUE(clsid == CLSID_Kelvix);
    ComPtr<ITypeLib> lib;
    ASSERT_EQ(LoadRegTypeLib(LIBID_KelvixLib, 2, 0, 0x409, lib.GetAddressOf()), S_OK);
    TLIBATTR* attr = nullptr;
    ASSERT_EQ(lib->GetLibAttr(&attr), S_OK);
    EXPECT_EQ(attr->wMajorVerNum, 2);
    EXPECT_EQ(attr->wMinorVerNum, 0);
    EXPECT_EQ(attr->lcid, 0x409u);
    // The attribute block belongs to the type library and has to be handed back through the same
    // interface while lib is still held.
    lib->ReleaseTLibAttr(attr);
    ComPtr<ITypeInfo> info;
    EXPECT_EQ(lib->GetTypeInfoOfGuid(CLSID_KelvixTriggerBusChannel, info.GetAddressOf()), S_OK);
}

TEST_F(RegistrationTest, DllInstallWithoutTheUserCommandRegistersForTheMachine) {
    // The cast gives the list one element type, since a bare nullptr would not deduce as a
    // character pointer. The words users and use are one letter longer and one shorter than user,
    // so a prefix comparison in either direction would be caught here.
    for (const char16_t* cmd : {static_cast<const char16_t*>(nullptr), u"", u"users", u"use"}) {
        ASSERT_EQ(DllInstall(TRUE, cmd), S_OK);
        EXPECT_TRUE(RegKey(HKEY_LOCAL_MACHINE, "Software\\Classes\\Kelvix.Kelvix").exists());
        EXPECT_FALSE(RegKey(HKEY_CURRENT_USER, "Software\\Classes\\Kelvix.Kelvix").exists());
        ASSERT_EQ(DllInstall(FALSE, cmd), S_OK);
        EXPECT_FALSE(RegKey(HKEY_LOCAL_MACHINE, "Software\\Classes\\Kelvix.Kelvix").exists());
    }
}

TEST_F(RegistrationTest, ADamagedRegistryRefusesRegistrationAndIsNotOverwritten) {
    {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before Contents() reads it.
        std::ofstream(registry.file(), std::ios::binary) << "not a registry\n";
    }
    const std::string before = registry.Contents();
    EXPECT_EQ(DllRegisterServer(), HRESULT_FROM_WIN32(ERROR_BADDB));
    EXPECT_EQ(DllInstall(TRUE, nullptr), HRESULT_FROM_WIN32(ERROR_BADDB));
    EXPECT_EQ(registry.Contents(), before);
}

// Only the driver class has a class object; the repeated-capability classes
// are made by the driver alone.
TEST(ClassObjectTest, OnlyTheDriverClassHasAFactory) {
    for (const ExpectedClass& c : kExpectedClasses) {
        if (c.clsid == &CLSID_Kelvix) continue;
        // Starts as a non-null marker, so the null check below shows that a refused request clears
        // the output pointer.
        void* ppv = reinterpret_cast<void*>(1);
        EXPECT_EQ(GetClassObject(*c.clsid, IID_IClassFactory, &ppv), CLASS_E_CLASSNOTAVAILABLE) << c.progId;
        EXPECT_EQ(ppv, nullptr);
    }
    void* ppv = nullptr;
    EXPECT_EQ(GetClassObject(CLSID_Kelvix, IID_IDispatch, &ppv), E_NOINTERFACE);
    EXPECT_EQ(GetClassObject(CLSID_Kelvix, IID_IClassFactory, nullptr), E_POINTER);
}

TEST(ClassObjectTest, UnloadIsRefusedWhileAnObjectOrAServerLockIsOutstanding) {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(GetClassObject(CLSID_Kelvix, IID_IClassFactory, reinterpret_cast<void**>(factory.GetAddressOf())),
              S_OK);
    EXPECT_EQ(CanUnloadNow(), S_OK) << "the factory itself keeps nothing loaded";
    // The lock is taken and given back before a driver object is made, so this part shows the
    // effect of the lock alone.
    ASSERT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(CanUnloadNow(), S_FALSE);
    ASSERT_EQ(factory->LockServer(FALSE), S_OK);
    EXPECT_EQ(CanUnloadNow(), S_OK);
    {
        // The inner scope releases the driver at its closing brace, so the check after it sees the
        // module with only the factory left.
        ComPtr<IUnknown> driver;
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(driver.GetAddressOf())), S_OK);
        EXPECT_EQ(CanUnloadNow(), S_FALSE);
    }
    EXPECT_EQ(CanUnloadNow(), S_OK);
    // The factory has to go before CoUninitialize; left to its destructor, it would be released
    // after COM is shut down on this thread.
    factory.Reset();
    CoUninitialize();
}

TEST(VersionBlockTest, NamesTheModule) {
    const struct {
        const char* name;
        const char* value;
    } rows[] = {
        {"CompanyName", "Orvane Instruments Corporation"},
        {"FileDescription", "Kelvix Module"},
        {"ProductName", "Kelvix Module"},
        {"InternalName", "Kelvix"},
        {"OriginalFilename", "kvx.dll"},
        {"FileVersion", "2.0.3.0"},
        {"ProductVersion", "2.0.3.0"},
        {"companyname", "Orvane Instruments Corporation"},
    };
    // The last row repeats CompanyName in lower case, so the lookup has to ignore case.
    for (const auto& r : rows) {
        const char* v = KvxModuleVersionString(r.name);
        ASSERT_NE(v, nullptr) << r.name;
        EXPECT_STREQ(v, r.value) << r.name;
    }
    EXPECT_EQ(KvxModuleVersionString("Comments"), nullptr);
    EXPECT_EQ(KvxModuleVersionString(nullptr), nullptr);
    const KVXVERSIONINFO* info = KvxModuleVersionInfo();
    const WORD version[4] = {2, 0, 3, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(info->fileVersion[i], version[i]);
        EXPECT_EQ(info->productVersion[i], info->fileVersion[i]);
    }
}

}  // namespace
}  // namespace kvx::test
