// Type libraries built from descriptors, and their registration.
#include "test_server.hpp"
#include "test_support.hpp"

using kvx::com::BStr;
using kvx::com::ComPtr;

namespace {

// Checks that a static descriptor tree turns into a working ITypeLib and that registering it
// writes and removes the right registry keys. Most tests build the library from kLibrary through
// MakeLibrary, then walk it with ITypeInfo calls or register it and look at the keys with Read.
// The refusal cases feed broken descriptors to KvxCreateTypeLib instead, and the last test loads
// the library that server B exports. The registration tests run on a registry file of their own,
// so keys from one test cannot satisfy another.
const GUID kLibid = {0xA1B2C3D4, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
const IID kIBase = {0xA1B2C3D4, 0x0002, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
const IID kIDerived = {0xA1B2C3D4, 0x0003, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
const IID kIPrivate = {0xA1B2C3D4, 0x0004, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
const CLSID kClass = {0xA1B2C3D4, 0x0005, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
const CLSID kHelper = {0xA1B2C3D4, 0x0006, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};

// The order sets the member ids: "Simulate" at index 2 becomes KVX_FIRST_MEMBERID + 2. The counts
// in the descriptor rows are written by hand and must follow any change here.
const char* const kBaseMembers[] = {"Initialize", "Close", "Simulate"};
const char* const kDerivedMembers[] = {"Fetch"};
// Interfaces take type info indexes 0 to 2 in this order, and the coclasses follow at 3 and 4;
// tests rely on those positions. IPrivate is the one row marked FALSE for automation, so
// registration must give it no Interface key.
const KVXINTERFACEDESC kInterfaces[] = {
    {&kIBase, "IBase", "Base interface", &IID_IUnknown, TRUE, kBaseMembers, 3},
    {&kIDerived, "IDerived", nullptr, &kIBase, TRUE, kDerivedMembers, 1},
    {&kIPrivate, "IPrivate", nullptr, &IID_IDispatch, FALSE, nullptr, 0},
};
// The default interface is IDerived, and the coclass must list its interfaces in this order with
// only the first one flagged.
const KVXCOCLASSIMPLDESC kClassImpl[] = {{&kIDerived, TRUE}, {&kIBase, FALSE}, {&kIPrivate, FALSE}};
const KVXCOCLASSIMPLDESC kHelperImpl[] = {{&kIBase, TRUE}};
const KVXCOCLASSDESC kCoclasses[] = {
    {&kClass, "Instrument", "Instrument Class", TRUE, kClassImpl, 3},
    {&kHelper, "Helper", nullptr, FALSE, kHelperImpl, 1},
};
// Version 2.1 and locale 0x409 come back in the registry path as "2.1" and "409", the locale in
// hexadecimal without a prefix.
const KVXTYPELIBDESC kLibrary = {&kLibid,    "TestLib", "Test 2.1 Type Library", 2, 1, 0x409, kInterfaces, 3,
                                 kCoclasses, 2};

// ASSERT macros need a function returning void, so a failed creation is only recorded here and the
// test goes on with whatever pointer it gets.
ComPtr<ITypeLib> MakeLibrary() {
    ComPtr<ITypeLib> lib;
    EXPECT_EQ(KvxCreateTypeLib(&kLibrary, lib.GetAddressOf()), S_OK);
    return lib;
}

std::string NameOf(ITypeInfo* info) {
    BStr name;
    // MEMBERID_NIL asks for the name of the type itself rather than of one of its members.
    EXPECT_EQ(info->GetDocumentation(MEMBERID_NIL, name.Out(), nullptr, nullptr, nullptr), S_OK);
    return name.ToUtf8();
}

// Turns a missing key and a missing value into two distinct marker strings, so a test can check
// for absence with a plain text comparison. A null name reads the key's default value.
std::string Read(HKEY root, const std::string& path, const char* name = nullptr) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "<no key>";
    // Zero filled, so a short value ends in a terminator even if it was stored without one.
    char buf[512] = {};
    DWORD size = sizeof buf;
    const LONG rc = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? std::string(buf) : "<no value>";
}

std::string Text(const GUID& g) {
    // A GUID in braces takes 38 characters, and the terminator makes 39.
    OLECHAR buf[39];
    StringFromGUID2(g, buf, 39);
    return kvxtest::Utf8(buf);
}

}  // namespace

TEST(TypeLib, DescribesTheLibrary) {
    ComPtr<ITypeLib> lib = MakeLibrary();
    ASSERT_TRUE(lib);
    // Three interfaces plus two coclasses.
    EXPECT_EQ(lib->GetTypeInfoCount(), 5u);
    TLIBATTR* attr = nullptr;
    ASSERT_EQ(lib->GetLibAttr(&attr), S_OK);
    EXPECT_EQ(attr->guid, kLibid);
    EXPECT_EQ(attr->lcid, 0x409u);
    EXPECT_EQ(attr->wMajorVerNum, 2);
    EXPECT_EQ(attr->wMinorVerNum, 1);
    lib->ReleaseTLibAttr(attr);
    BStr name, doc;
    // Index -1 stands for the library itself instead of one of its types.
    ASSERT_EQ(lib->GetDocumentation(-1, name.Out(), doc.Out(), nullptr, nullptr), S_OK);
    EXPECT_EQ(name.ToUtf8(), "TestLib");
    EXPECT_EQ(doc.ToUtf8(), "Test 2.1 Type Library");
    TYPEKIND kind = TKIND_MAX;
    // Index 3 is the first one after the three interfaces, so it is the Instrument coclass.
    ASSERT_EQ(lib->GetTypeInfoType(3, &kind), S_OK);
    EXPECT_EQ(kind, TKIND_COCLASS);
    ComPtr<ITypeInfo> info;
    // Valid indexes run from 0 to 4, so 5 is the first one past the end.
    EXPECT_EQ(lib->GetTypeInfo(5, info.GetAddressOf()), TYPE_E_ELEMENTNOTFOUND);
}

TEST(TypeLib, CoclassListsItsInterfacesWithTheDefaultMarked) {
    ComPtr<ITypeLib> lib = MakeLibrary();
    ComPtr<ITypeInfo> coclass;
    ASSERT_EQ(lib->GetTypeInfoOfGuid(kClass, coclass.GetAddressOf()), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(coclass->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->typekind, TKIND_COCLASS);
    EXPECT_EQ(attr->guid, kClass);
    EXPECT_EQ(attr->cImplTypes, 3);
    EXPECT_TRUE(attr->wTypeFlags & TYPEFLAG_FCANCREATE);
    // Copied out because attr must not be read once ReleaseTypeAttr has taken it back.
    const WORD count = attr->cImplTypes;
    coclass->ReleaseTypeAttr(attr);
    EXPECT_EQ(NameOf(coclass.Get()), "Instrument");

    std::vector<std::string> names;
    std::vector<INT> flags;
    for (UINT i = 0; i < count; ++i) {
        HREFTYPE href = 0;
        ASSERT_EQ(coclass->GetRefTypeOfImplType(i, &href), S_OK);
        // Starts at a value no row expects, so a call that succeeds without writing cannot pass
        // for "no flags".
        INT f = -1;
        ASSERT_EQ(coclass->GetImplTypeFlags(i, &f), S_OK);
        ComPtr<ITypeInfo> itf;
        ASSERT_EQ(coclass->GetRefTypeInfo(href, itf.GetAddressOf()), S_OK);
        names.push_back(NameOf(itf.Get()));
        flags.push_back(f);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"IDerived", "IBase", "IPrivate"}));
    EXPECT_EQ(flags, (std::vector<INT>{IMPLTYPEFLAG_FDEFAULT, 0, 0}));
    HREFTYPE href = 0;
    // The three interfaces sit at 0 to 2, so 3 is one past the end.
    EXPECT_EQ(coclass->GetRefTypeOfImplType(3, &href), TYPE_E_ELEMENTNOTFOUND);

    ComPtr<ITypeLib> containing;
    // Not a valid index in this library, so the check below proves that the call wrote it.
    UINT index = 99;
    ASSERT_EQ(coclass->GetContainingTypeLib(containing.GetAddressOf(), &index), S_OK);
    EXPECT_EQ(index, 3u);
}

TEST(TypeLib, InterfaceNamesItsMembersAndBase) {
    ComPtr<ITypeLib> lib = MakeLibrary();
    ComPtr<ITypeInfo> derived;
    ASSERT_EQ(lib->GetTypeInfoOfGuid(kIDerived, derived.GetAddressOf()), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(derived->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->typekind, TKIND_INTERFACE);
    EXPECT_EQ(attr->cFuncs, 1);
    EXPECT_TRUE(attr->wTypeFlags & TYPEFLAG_FOLEAUTOMATION);
    derived->ReleaseTypeAttr(attr);

    // Implemented type 0 of an interface is its base. The test follows it twice, from IDerived to
    // IBase and then to IUnknown, which must resolve although kInterfaces has no row for it.
    HREFTYPE href = 0;
    ASSERT_EQ(derived->GetRefTypeOfImplType(0, &href), S_OK);
    ComPtr<ITypeInfo> base;
    ASSERT_EQ(derived->GetRefTypeInfo(href, base.GetAddressOf()), S_OK);
    EXPECT_EQ(NameOf(base.Get()), "IBase");
    ASSERT_EQ(base->GetRefTypeOfImplType(0, &href), S_OK);
    ComPtr<ITypeInfo> unknown;
    ASSERT_EQ(base->GetRefTypeInfo(href, unknown.GetAddressOf()), S_OK);
    EXPECT_EQ(NameOf(unknown.Get()), "IUnknown");

    // Spelled in lower case while the descriptor says "Simulate": the lookup must ignore case, and
    // GetNames must return the declared spelling.
    LPOLESTR wanted = const_cast<LPOLESTR>(u"simulate");
    MEMBERID id = 0;
    ASSERT_EQ(base->GetIDsOfNames(&wanted, 1, &id), S_OK);
    EXPECT_EQ(id, KVX_FIRST_MEMBERID + 2);
    BStr member;
    UINT got = 0;
    ASSERT_EQ(base->GetNames(id, member.Out(), 1, &got), S_OK);
    EXPECT_EQ(got, 1u);
    EXPECT_EQ(member.ToUtf8(), "Simulate");
    LPOLESTR missing = const_cast<LPOLESTR>(u"Nothing");
    EXPECT_EQ(base->GetIDsOfNames(&missing, 1, &id), DISP_E_UNKNOWNNAME);
    // IBase has three members with offsets 0 to 2, so offset 3 names nothing.
    EXPECT_EQ(base->GetDocumentation(KVX_FIRST_MEMBERID + 3, nullptr, nullptr, nullptr, nullptr),
              TYPE_E_ELEMENTNOTFOUND);
}

struct BadDescriptor {
    const char* name;
    KVXTYPELIBDESC desc;
};

// Each parameter is a descriptor with one inconsistency, which creation must refuse as a whole.
class TypeLibRefuses : public ::testing::TestWithParam<BadDescriptor> {};

TEST_P(TypeLibRefuses, InconsistentDescriptors) {
    // A non-null start value shows that a refusal also resets the out pointer. It is never
    // dereferenced.
    ITypeLib* lib = reinterpret_cast<ITypeLib*>(0x1);
    EXPECT_EQ(KvxCreateTypeLib(&GetParam().desc, &lib), E_INVALIDARG);
    EXPECT_EQ(lib, nullptr);
}

// The base GUID belongs neither to an interface in this array nor to IUnknown or IDispatch, so it
// cannot be resolved.
const KVXINTERFACEDESC kForeignBase[] = {{&kIBase, "IBase", nullptr, &kHelper, TRUE, nullptr, 0}};
const KVXINTERFACEDESC kDuplicate[] = {{&kIBase, "IBase", nullptr, nullptr, TRUE, nullptr, 0},
                                       {&kIBase, "IAgain", nullptr, nullptr, TRUE, nullptr, 0}};
// Names IPrivate, while the case that uses it supplies only IBase through kOne.
const KVXCOCLASSIMPLDESC kMissingImpl[] = {{&kIPrivate, TRUE}};
const KVXCOCLASSDESC kMissingCoclass[] = {{&kClass, "C", nullptr, TRUE, kMissingImpl, 1}};
const KVXINTERFACEDESC kOne[] = {{&kIBase, "IBase", nullptr, nullptr, TRUE, nullptr, 0}};

INSTANTIATE_TEST_SUITE_P(
    Cases, TypeLibRefuses,
    ::testing::Values(BadDescriptor{"no_libid", {nullptr, "L", nullptr, 1, 0, 0, nullptr, 0, nullptr, 0}},
                      BadDescriptor{"no_name", {&kLibid, "", nullptr, 1, 0, 0, nullptr, 0, nullptr, 0}},
                      BadDescriptor{"count_without_array", {&kLibid, "L", nullptr, 1, 0, 0, nullptr, 2, nullptr, 0}},
                      BadDescriptor{"base_outside", {&kLibid, "L", nullptr, 1, 0, 0, kForeignBase, 1, nullptr, 0}},
                      BadDescriptor{"duplicate_guid", {&kLibid, "L", nullptr, 1, 0, 0, kDuplicate, 2, nullptr, 0}},
                      BadDescriptor{"coclass_unknown_interface",
                                    {&kLibid, "L", nullptr, 1, 0, 0, kOne, 1, kMissingCoclass, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// The fixture gives every test an empty registry file, so none has to clean up its keys.
class TypeLibRegistration : public kvxtest::RegistryTest {};

TEST_F(TypeLibRegistration, WritesLibraryAndAutomationInterfaceKeys) {
    ComPtr<ITypeLib> lib = MakeLibrary();
    ASSERT_EQ(RegisterTypeLib(lib.Get(), u"/opt/kelvix/lib/libkvx.so", nullptr), S_OK);
    // The version is part of the key path, which lets several versions of one library sit side by
    // side.
    const std::string base = "TypeLib\\" + Text(kLibid) + "\\2.1";
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, base), "Test 2.1 Type Library");
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, base + "\\409\\win64"), "/opt/kelvix/lib/libkvx.so");
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, base + "\\FLAGS"), "0");
    // No help directory was passed, so it falls back to the directory part of the library path.
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, base + "\\HELPDIR"), "/opt/kelvix/lib");
    // Written for the machine.
    EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, "Software\\Classes\\" + base + "\\409\\win64"), "/opt/kelvix/lib/libkvx.so");

    const std::string itf = "Interface\\" + Text(kIDerived);
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, itf), "IDerived");
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, itf + "\\ProxyStubClsid32"), "{00020424-0000-0000-C000-000000000046}");
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, itf + "\\ProxyStubClsid"), "{00020424-0000-0000-C000-000000000046}");
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, itf + "\\TypeLib"), Text(kLibid));
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, itf + "\\TypeLib", "Version"), "2.1");
    // Only automation-compatible interfaces are registered for marshalling.
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, "Interface\\" + Text(kIPrivate)), "<no key>");
}

TEST_F(TypeLibRegistration, UnregisterRemovesOnlyThisVersion) {
    ComPtr<ITypeLib> lib = MakeLibrary();
    ASSERT_EQ(RegisterTypeLib(lib.Get(), u"/lib/a.so", u"/help"), S_OK);
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, "TypeLib\\" + Text(kLibid) + "\\2.1\\HELPDIR"), "/help");
    // Another version of the same library, registered by hand.
    HKEY other = nullptr;
    // Version 1.0 with locale 0 shares only the library's GUID key with the 2.1 entry.
    const std::string otherVersion = "TypeLib\\" + Text(kLibid) + "\\1.0\\0\\win64";
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, otherVersion.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &other,
                              nullptr),
              ERROR_SUCCESS);
    RegCloseKey(other);

    ASSERT_EQ(UnRegisterTypeLib(kLibid, 2, 1, 0x409, SYS_WIN64), S_OK);
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, "TypeLib\\" + Text(kLibid) + "\\2.1"), "<no key>");
    // The interface keys go too, since they were written for the version being removed.
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, "Interface\\" + Text(kIBase)), "<no key>");
    EXPECT_NE(Read(HKEY_CLASSES_ROOT, otherVersion), "<no key>");
    // The first call already removed this version, so a repeat finds nothing and must report it.
    EXPECT_EQ(UnRegisterTypeLib(kLibid, 2, 1, 0x409, SYS_WIN64), E_INVALIDARG);

    // This was the last version left, so the library's own GUID key must disappear with it.
    ASSERT_EQ(UnRegisterTypeLib(kLibid, 1, 0, 0, SYS_WIN64), S_OK);
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, "TypeLib\\" + Text(kLibid)), "<no key>");
}

TEST_F(TypeLibRegistration, PerUserRegistrationUsesTheUsersClasses) {
    ComPtr<ITypeLib> lib = MakeLibrary();
    ASSERT_EQ(RegisterTypeLibForUser(lib.Get(), u"/home/u/libkvx.so", nullptr), S_OK);
    const std::string win64 = "TypeLib\\" + Text(kLibid) + "\\2.1\\409\\win64";
    EXPECT_EQ(Read(HKEY_CURRENT_USER, "Software\\Classes\\" + win64), "/home/u/libkvx.so");
    // The machine-wide branch must stay untouched, otherwise a per-user registration would reach
    // other users.
    EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, "Software\\Classes\\" + win64), "<no key>");
    ASSERT_EQ(UnRegisterTypeLibForUser(kLibid, 2, 1, 0x409, SYS_WIN64), S_OK);
    EXPECT_EQ(Read(HKEY_CURRENT_USER, "Software\\Classes\\" + win64), "<no key>");
}

TEST_F(TypeLibRegistration, RegisteredLibraryLoadsFromItsModule) {
    ITypeLib* none = nullptr;
    // The registry starts empty, so the load must fail before LoadTypeLibEx registers the library
    // below.
    EXPECT_EQ(LoadRegTypeLib(kvxtest::kServerBLibid, 1, 0, 0, &none), TYPE_E_LIBNOTREGISTERED);
    ComPtr<ITypeLib> loaded;
    const std::u16string path = kvx::com::Utf8ToUtf16(KVX_TEST_SERVER_B_PATH);
    // REGKIND_REGISTER makes one call both load the library from the module and write its keys,
    // which the next lookups depend on.
    ASSERT_EQ(LoadTypeLibEx(path.c_str(), REGKIND_REGISTER, loaded.GetAddressOf()), S_OK);
    BStr where;
    // Server B declares locale 0, yet 0x409 is asked for here: a request for a specific locale
    // must fall back to the neutral entry.
    ASSERT_EQ(QueryPathOfRegTypeLib(kvxtest::kServerBLibid, 1, 0, 0x409, where.Out()), S_OK);
    EXPECT_EQ(where.ToUtf8(), KVX_TEST_SERVER_B_PATH);
    ComPtr<ITypeLib> again;
    ASSERT_EQ(LoadRegTypeLib(kvxtest::kServerBLibid, 1, 0, 0x409, again.GetAddressOf()), S_OK);
    ComPtr<ITypeInfo> coclass;
    ASSERT_EQ(again->GetTypeInfoOfGuid(kvxtest::kServerBClass, coclass.GetAddressOf()), S_OK);
    EXPECT_EQ(NameOf(coclass.Get()), "TestServer");
    // Only 1.0 is registered, and a request for 1.1 must not be met by a lower minor version.
    EXPECT_EQ(LoadRegTypeLib(kvxtest::kServerBLibid, 1, 1, 0, &none), TYPE_E_LIBNOTREGISTERED);
    EXPECT_EQ(LoadTypeLib(u"/nonexistent/lib.so", &none), TYPE_E_CANTLOADLIBRARY);
}
