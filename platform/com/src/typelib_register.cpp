// Type-library registration: the keys RegisterTypeLib writes under the
// classes root and UnRegisterTypeLib removes, plus loading a library back
// by its registered path.
#include "boundary.hpp"
#include "guid_text.hpp"
#include "registry_util.hpp"

#include <kvxcom/comptr.hpp>

#include <dlfcn.h>

#include <strings.h>
#include <cstdio>
#include <vector>

namespace kvx::com {
namespace {

// Ties a library's id and version to a file path in the registry, and turns such a path back into
// an ITypeLib. Register and Unregister take the classes root as a parameter, so the general and
// per-user entry points share them, and both make their changes inside InOneUpdate. In the other
// direction QueryPath picks a version, locale and platform, and LoadFromModule opens the resulting
// path as a shared object. Both directions rely on key names in unpadded lowercase hex, so version
// 10.2 is stored as "a.2".
std::string Hex(unsigned v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%x", v);
    return buf;
}

std::string VersionName(WORD major, WORD minor) { return Hex(major) + "." + Hex(minor); }

// Returns null for any other kind; Register and Unregister turn that into E_INVALIDARG before they
// touch the registry.
const char* SysKindName(SYSKIND kind) {
    switch (kind) {
        case SYS_WIN16: return "win16";
        case SYS_WIN32: return "win32";
        case SYS_WIN64: return "win64";
        default: return nullptr;
    }
}

std::string LibKey(REFGUID libid) { return "TypeLib\\" + GuidToString(libid); }

std::string Text(const BStr& s) { return s.ToUtf8(); }

// Accepts both separators and cuts at the last one: "/opt/x/lib.so" gives "/opt/x", while a bare
// "lib.so" gives an empty string.
std::string DirectoryOf(const std::string& path) {
    const size_t sep = path.find_last_of("/\\");
    return sep == std::string::npos ? std::string() : path.substr(0, sep);
}

// Runs body inside one registry update that is committed only on success.
template <class F>
HRESULT InOneUpdate(F&& body) {
    // If the update cannot be started, body is not run at all.
    if (KvxRegistryBeginUpdate() != ERROR_SUCCESS) return TYPE_E_REGISTRYACCESS;
    const HRESULT hr = body();
    const LONG rc = KvxRegistryEndUpdate(SUCCEEDED(hr) ? TRUE : FALSE);
    // The body's own error takes precedence over a failure to end the update. A successful body
    // still reports TYPE_E_REGISTRYACCESS when the commit fails, since its writes did not take
    // effect.
    return FAILED(hr) ? hr : rc == ERROR_SUCCESS ? hr : TYPE_E_REGISTRYACCESS;
}

// Must run inside the caller's InOneUpdate: the chain stops at the first failed write and leaves
// the earlier ones for the update to discard. The TypeLib subkey written here, with the libid as
// default value and the version beside it, is what InterfacesOf later matches to find the keys to
// remove.
HRESULT RegisterInterface(HKEY root, ITypeInfo* info, const TYPEATTR& attr, const std::string& libid,
                          const std::string& version) {
    BStr name;
    HRESULT hr = info->GetDocumentation(MEMBERID_NIL, name.Out(), nullptr, nullptr, nullptr);
    if (FAILED(hr)) return hr;
    const std::string key = "Interface\\" + GuidToString(attr.guid);
    const std::string marshaller = GuidToString(CLSID_PSOAInterface);
    RegKey typeLib;
    const bool ok = WriteDefaultString(root, key, Text(name)) == ERROR_SUCCESS &&
                    WriteDefaultString(root, key + "\\ProxyStubClsid", marshaller) == ERROR_SUCCESS &&
                    WriteDefaultString(root, key + "\\ProxyStubClsid32", marshaller) == ERROR_SUCCESS &&
                    typeLib.Create(root, key + "\\TypeLib") == ERROR_SUCCESS &&
                    typeLib.SetString(nullptr, libid) == ERROR_SUCCESS &&
                    typeLib.SetString("Version", version) == ERROR_SUCCESS;
    return ok ? S_OK : TYPE_E_REGISTRYACCESS;
}

HRESULT Register(HKEY root, ITypeLib* lib, LPCOLESTR fullPath, LPCOLESTR helpDir) {
    if (lib == nullptr || fullPath == nullptr) return E_INVALIDARG;
    TLIBATTR* attr = nullptr;
    HRESULT hr = lib->GetLibAttr(&attr);
    if (FAILED(hr)) return hr;
    // Copying the attributes and releasing them at once means that none of the later returns has
    // to free them.
    const TLIBATTR a = *attr;
    lib->ReleaseTLibAttr(attr);
    const char* sys = SysKindName(a.syskind);
    if (sys == nullptr) return E_INVALIDARG;
    BStr name, doc;
    if (FAILED(hr = lib->GetDocumentation(-1, name.Out(), doc.Out(), nullptr, nullptr))) return hr;
    const std::string path = Utf16ToUtf8(fullPath);
    // Without a help directory, the folder of the library file is registered. The null test also
    // has to come before the conversion, which needs a real string.
    const std::string help = helpDir != nullptr ? Utf16ToUtf8(helpDir) : DirectoryOf(path);
    const std::string version = VersionName(a.wMajorVerNum, a.wMinorVerNum);
    const std::string base = LibKey(a.guid) + "\\" + version;
    const std::string libid = GuidToString(a.guid);
    return InOneUpdate([&]() -> HRESULT {
        // For version 1.0, LCID 0 and a 64-bit library the path lands under
        // TypeLib\{libid}\1.0\0\win64. The version key itself shows the help text, or the library
        // name when that text is empty.
        const bool ok = WriteDefaultString(root, base, doc.Length() != 0 ? Text(doc) : Text(name)) == ERROR_SUCCESS &&
                        WriteDefaultString(root, base + "\\" + Hex(a.lcid) + "\\" + sys, path) == ERROR_SUCCESS &&
                        WriteDefaultString(root, base + "\\FLAGS", std::to_string(a.wLibFlags)) == ERROR_SUCCESS &&
                        WriteDefaultString(root, base + "\\HELPDIR", help) == ERROR_SUCCESS;
        if (!ok) return TYPE_E_REGISTRYACCESS;
        const UINT count = lib->GetTypeInfoCount();
        for (UINT i = 0; i < count; ++i) {
            ComPtr<ITypeInfo> info;
            HRESULT hr = lib->GetTypeInfo(i, info.GetAddressOf());
            if (FAILED(hr)) return hr;
            TYPEATTR* ta = nullptr;
            if (FAILED(hr = info->GetTypeAttr(&ta))) return hr;
            // This copy is shallow, so after the release only plain values such as the GUID, kind
            // and flags may be read from it, not its pointers.
            const TYPEATTR t = *ta;
            info->ReleaseTypeAttr(ta);
            // Interface keys point at the automation marshaller, so they are written just for
            // dispatch types and for interfaces flagged as automation-compatible or dual.
            // Coclasses and other interfaces are passed over without an error.
            const bool marshalled =
                t.typekind == TKIND_DISPATCH ||
                (t.typekind == TKIND_INTERFACE && (t.wTypeFlags & (TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDUAL)) != 0);
            if (marshalled && FAILED(hr = RegisterInterface(root, info.Get(), t, libid, version))) return hr;
        }
        return S_OK;
    });
}

// Interface keys whose TypeLib subkey names this library and version.
std::vector<std::string> InterfacesOf(HKEY root, const GUID& libid, const std::string& version) {
    // Names are gathered first and deleted by the caller afterwards, because deleting during an
    // indexed enumeration would shift the remaining entries and skip some.
    std::vector<std::string> found;
    RegKey interfaces;
    if (interfaces.Open(root, "Interface") != ERROR_SUCCESS) return found;
    char name[256];
    for (DWORD i = 0;; ++i) {
        DWORD size = sizeof name;
        const LONG rc = RegEnumKeyExA(interfaces.get(), i, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc != ERROR_SUCCESS) continue;
        RegKey typeLib;
        if (typeLib.Open(interfaces.get(), std::string(name, size) + "\\TypeLib") != ERROR_SUCCESS) continue;
        GUID g;
        const auto owner = typeLib.GetString();
        const auto ver = typeLib.GetString("Version");
        // The owner is parsed and compared as a GUID, so differences in letter case do not matter,
        // whereas the version must equal the VersionName text exactly. Interfaces that have since
        // been claimed by another library or version are therefore left alone.
        if (owner && ParseGuid(*owner, &g) && g == libid && ver && *ver == version) found.emplace_back(name, size);
    }
    return found;
}

// A key that cannot be opened counts as having no other subkeys, and so does reaching the end of
// the enumeration. Names are compared without regard to case, as registry key names are
// case-insensitive.
bool HasSubkeysOtherThan(HKEY root, const std::string& path, std::initializer_list<const char*> allowed) {
    RegKey key;
    if (key.Open(root, path) != ERROR_SUCCESS) return false;
    char name[256];
    for (DWORD i = 0;; ++i) {
        DWORD size = sizeof name;
        const LONG rc = RegEnumKeyExA(key.get(), i, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (rc != ERROR_SUCCESS) return false;
        bool listed = false;
        for (const char* a : allowed) listed = listed || strcasecmp(a, name) == 0;
        if (!listed) return true;
    }
}

HRESULT Unregister(HKEY root, REFGUID libid, WORD major, WORD minor, LCID lcid, SYSKIND syskind) {
    const char* sys = SysKindName(syskind);
    if (sys == nullptr) return E_INVALIDARG;
    const std::string version = VersionName(major, minor);
    const std::string base = LibKey(libid) + "\\" + version;
    return InOneUpdate([&]() -> HRESULT {
        RegKey probe;
        // Removing a version that is not registered is reported as E_INVALIDARG, which also ends
        // the update without a commit.
        if (probe.Open(root, base) != ERROR_SUCCESS) return E_INVALIDARG;
        probe.Close();
        for (const std::string& iid : InterfacesOf(root, libid, version))
            RegDeleteTreeA(root, ("Interface\\" + iid).c_str());
        const std::string lcidKey = base + "\\" + Hex(lcid);
        // Results are ignored here, so an LCID or platform that was not registered does not fail
        // the call.
        RegDeleteKeyA(root, (lcidKey + "\\" + sys).c_str());
        RegDeleteKeyA(root, lcidKey.c_str());  // only when no other platform is left
        // FLAGS and HELPDIR belong to the version as a whole, so they do not keep it alive. If
        // 0\win64 is removed while 0\win32 remains, the subkey "0" is still found and the version
        // stays; once the last LCID key is gone, the whole version tree goes.
        if (!HasSubkeysOtherThan(root, base, {"FLAGS", "HELPDIR"})) {
            RegDeleteTreeA(root, base.c_str());
            RegDeleteKeyA(root, LibKey(libid).c_str());  // only when no other version is left
        }
        return S_OK;
    });
}

// HKEY_CURRENT_USER\Software\Classes, the per-user classes root.
LONG OpenUserClasses(RegKey* key) { return key->Create(HKEY_CURRENT_USER, "Software\\Classes"); }

// The extra %c catches trailing text: "1.a" converts two items and is accepted as 1.10, "1.0x"
// converts three and is refused, and "1" converts just one.
bool ParseVersion(const std::string& text, unsigned* major, unsigned* minor) {
    char tail = 0;
    return std::sscanf(text.c_str(), "%x.%x%c", major, minor, &tail) == 2;
}

HRESULT QueryPath(REFGUID guid, WORD major, WORD minor, LCID lcid, std::string* path) {
    RegKey lib;
    if (lib.Open(HKEY_CLASSES_ROOT, LibKey(guid)) != ERROR_SUCCESS) return TYPE_E_LIBNOTREGISTERED;
    // The highest registered minor version at or above the one asked for.
    std::string best;
    unsigned bestMinor = 0;
    char name[256];
    for (DWORD i = 0;; ++i) {
        DWORD size = sizeof name;
        const LONG rc = RegEnumKeyExA(lib.get(), i, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (rc != ERROR_SUCCESS) break;
        unsigned ma = 0, mi = 0;
        // Asked for 1.2 with 1.0, 1.3, 1.a and 2.0 registered, this settles on 1.a, since minors
        // are compared as numbers. The best.empty() test is needed because bestMinor starts at 0,
        // and a lone 1.0 would otherwise never be taken.
        if (ParseVersion(name, &ma, &mi) && ma == major && mi >= minor && (best.empty() || mi > bestMinor)) {
            best = name;
            bestMinor = mi;
        }
    }
    if (best.empty()) return TYPE_E_LIBNOTREGISTERED;
    // Goes from the exact locale to its primary language and then to neutral: 0x409 tries "409",
    // "9" and "0". Within each one win64 is preferred to win32, and the first path found wins.
    for (LCID candidate : {lcid, static_cast<LCID>(lcid & 0x3FF), LCID{0}}) {
        for (const char* sys : {"win64", "win32"}) {
            if (auto p = ReadDefaultString(lib.get(), best + "\\" + Hex(candidate) + "\\" + sys)) {
                *path = *p;
                return S_OK;
            }
        }
    }
    return TYPE_E_LIBNOTREGISTERED;
}

HRESULT LoadFromModule(const std::string& path, ITypeLib** out) {
    // RTLD_NOW makes unresolved symbols fail here rather than during the call to describe, and
    // RTLD_LOCAL keeps the module's symbols out of later lookups by other modules.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) return TYPE_E_CANTLOADLIBRARY;
    auto describe = reinterpret_cast<KVXGETTYPELIBDESCFN>(dlsym(module, KVX_TYPELIB_DESC_EXPORT));
    // The descriptor is copied, so the module need not stay loaded for it.
    const HRESULT hr = describe == nullptr ? TYPE_E_CANTLOADLIBRARY : KvxCreateTypeLib(describe(), out);
    // Has to follow KvxCreateTypeLib, because the descriptor and the function returning it live in
    // the module's memory.
    dlclose(module);
    return hr;
}

}  // namespace
}  // namespace kvx::com

using namespace kvx::com;

extern "C" {

KVXCOM_API HRESULT RegisterTypeLib(ITypeLib* ptlib, LPCOLESTR szFullPath, LPCOLESTR szHelpDir) {
    return Guarded([&] { return Register(HKEY_CLASSES_ROOT, ptlib, szFullPath, szHelpDir); });
}

KVXCOM_API HRESULT RegisterTypeLibForUser(ITypeLib* ptlib, LPCOLESTR szFullPath, LPCOLESTR szHelpDir) {
    return Guarded([&]() -> HRESULT {
        // The key must stay open until Register returns, as every write is made relative to its
        // handle.
        RegKey root;
        if (OpenUserClasses(&root) != ERROR_SUCCESS) return TYPE_E_REGISTRYACCESS;
        return Register(root.get(), ptlib, szFullPath, szHelpDir);
    });
}

KVXCOM_API HRESULT UnRegisterTypeLib(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID lcid, SYSKIND syskind) {
    return Guarded([&] { return Unregister(HKEY_CLASSES_ROOT, libID, wVerMajor, wVerMinor, lcid, syskind); });
}

KVXCOM_API HRESULT UnRegisterTypeLibForUser(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID lcid, SYSKIND syskind) {
    return Guarded([&]() -> HRESULT {
        RegKey root;
        if (OpenUserClasses(&root) != ERROR_SUCCESS) return TYPE_E_REGISTRYACCESS;
        return Unregister(root.get(), libID, wVerMajor, wVerMinor, lcid, syskind);
    });
}

KVXCOM_API HRESULT LoadTypeLibEx(LPCOLESTR szFile, REGKIND regkind, ITypeLib** pptlib) {
    return Guarded([&]() -> HRESULT {
        if (szFile == nullptr || pptlib == nullptr) return E_INVALIDARG;
        *pptlib = nullptr;
        HRESULT hr = LoadFromModule(Utf16ToUtf8(szFile), pptlib);
        // Registration happens for REGKIND_REGISTER alone; REGKIND_DEFAULT loads without touching
        // the registry. If registering fails, the loaded library is released and the caller gets a
        // null pointer along with the error.
        if (SUCCEEDED(hr) && regkind == REGKIND_REGISTER) {
            hr = RegisterTypeLib(*pptlib, szFile, nullptr);
            if (FAILED(hr)) {
                (*pptlib)->Release();
                *pptlib = nullptr;
            }
        }
        return hr;
    });
}

KVXCOM_API HRESULT LoadTypeLib(LPCOLESTR szFile, ITypeLib** pptlib) {
    // With REGKIND_NONE, loading by path leaves the registry unchanged.
    return LoadTypeLibEx(szFile, REGKIND_NONE, pptlib);
}

KVXCOM_API HRESULT QueryPathOfRegTypeLib(REFGUID guid, USHORT wMaj, USHORT wMin, LCID lcid, BSTR* lpbstrPathName) {
    return Guarded([&]() -> HRESULT {
        if (lpbstrPathName == nullptr) return E_INVALIDARG;
        *lpbstrPathName = nullptr;
        std::string path;
        const HRESULT hr = QueryPath(guid, wMaj, wMin, lcid, &path);
        if (FAILED(hr)) return hr;
        *lpbstrPathName = BStr::FromUtf8(path).Release();
        // Release has handed the string to the caller, who must free it. A null result here means
        // that the allocation failed, not that the path is missing, which QueryPath has already
        // reported.
        return *lpbstrPathName == nullptr ? E_OUTOFMEMORY : S_OK;
    });
}

KVXCOM_API HRESULT LoadRegTypeLib(REFGUID rguid, WORD wVerMajor, WORD wVerMinor, LCID lcid, ITypeLib** pptlib) {
    return Guarded([&]() -> HRESULT {
        if (pptlib == nullptr) return E_INVALIDARG;
        *pptlib = nullptr;
        std::string path;
        const HRESULT hr = QueryPath(rguid, wVerMajor, wVerMinor, lcid, &path);
        // A library that is not registered gives TYPE_E_LIBNOTREGISTERED, while a registered path
        // that no longer loads gives TYPE_E_CANTLOADLIBRARY.
        return FAILED(hr) ? hr : LoadFromModule(path, pptlib);
    });
}

}  // extern "C"
