// Self-registration. The machine scope writes through HKEY_CLASSES_ROOT, as a
// Windows registrar script does, so the keys land in the machine's classes
// unless the current user overrides them; the per-user scope writes to the
// current user's classes directly. Every change of one registration pass is
// one update of the registry file.
#include "com/registration.h"

#include <dlfcn.h>
#include <locale.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <kvxcom/comptr.hpp>
#include <memory>
#include <new>
#include <string_view>
#include <utility>

#include "KelvixMeta.h"
#include "com/registration_resources.h"
#include "framework/trace/trace_stylesheet.h"

namespace kvx::com {
namespace {

std::atomic<bool> g_perUser{false};

HRESULT FromWin32(LONG rc) { return rc == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(rc); }

std::string GuidText(const GUID& g) {
    OLECHAR buf[40] = {};
    StringFromGUID2(g, buf, 40);
    return Utf16ToUtf8(buf);
}

// An open registry key, closed on every path; predefined roots are not closed.
class Key {
public:
    Key() = default;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key() {
        if (h_ != nullptr) RegCloseKey(h_);
    }
    LONG Create(HKEY parent, const std::string& sub) {
        return RegCreateKeyExA(parent, sub.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &h_,
                               nullptr);
    }
    LONG SetString(const char* name, const std::string& value) {
        return RegSetValueExA(h_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                              static_cast<DWORD>(value.size() + 1));
    }
    HKEY get() const { return h_; }

private:
    HKEY h_ = nullptr;
};

// A subkey with its default value and, optionally, one named value.
LONG WriteKey(HKEY parent, const std::string& sub, const std::string& value, const char* name = nullptr,
              const std::string& named = {}) {
    Key k;
    LONG rc = k.Create(parent, sub);
    if (rc == ERROR_SUCCESS) rc = k.SetString("", value);
    if (rc == ERROR_SUCCESS && name != nullptr) rc = k.SetString(name, named);
    return rc;
}

// A key that is already gone counts as removed.
LONG RemoveTree(HKEY root, const std::string& sub) {
    const LONG rc = RegDeleteTreeA(root, sub.c_str());
    return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
}

// What registration writes must not depend on a locale the calling thread
// chose for itself, so the pass runs under the process-wide one.
class ProcessLocale {
public:
    ProcessLocale() : saved_(uselocale(LC_GLOBAL_LOCALE)) {}
    ~ProcessLocale() {
        if (saved_ != locale_t(0)) uselocale(saved_);
    }
    ProcessLocale(const ProcessLocale&) = delete;
    ProcessLocale& operator=(const ProcessLocale&) = delete;

private:
    locale_t saved_;
};

// The classes root of a scope.
class ClassesRoot {
public:
    explicit ClassesRoot(RegistrationScope scope) {
        if (scope == RegistrationScope::User) {
            rc_ = user_.Create(HKEY_CURRENT_USER, "Software\\Classes");
            h_ = user_.get();
        }
    }
    LONG status() const { return rc_; }
    HKEY get() const { return h_; }

private:
    Key user_;
    HKEY h_ = HKEY_CLASSES_ROOT;
    LONG rc_ = ERROR_SUCCESS;
};

struct Identities {
    std::string appId = GuidText(APPID_Kelvix);
    std::string libId = GuidText(*gen::TypeLibDescriptor().libid);
};

LONG RegisterAppId(HKEY root, const Identities& ids) {
    LONG rc = WriteKey(root, "AppID\\" + ids.appId, std::string(kAppIdName));
    if (rc != ERROR_SUCCESS) return rc;
    Key dll;
    if ((rc = dll.Create(root, "AppID\\" + std::string(kModuleFileName))) != ERROR_SUCCESS) return rc;
    return dll.SetString("AppID", ids.appId);
}

LONG RegisterClass(HKEY root, const gen::CoclassInfo& c, const Identities& ids, const std::string& path) {
    const std::string clsid = GuidText(*c.clsid);
    const std::string progId = c.progId, viProgId = c.versionIndependentProgId, description = c.description;
    LONG rc;
    if ((rc = WriteKey(root, progId, description)) != ERROR_SUCCESS) return rc;
    if ((rc = WriteKey(root, progId + "\\CLSID", clsid)) != ERROR_SUCCESS) return rc;
    if ((rc = WriteKey(root, viProgId, description)) != ERROR_SUCCESS) return rc;
    if ((rc = WriteKey(root, viProgId + "\\CLSID", clsid)) != ERROR_SUCCESS) return rc;
    if ((rc = WriteKey(root, viProgId + "\\CurVer", progId)) != ERROR_SUCCESS) return rc;

    Key classes;
    if ((rc = classes.Create(root, "CLSID")) != ERROR_SUCCESS) return rc;
    // A stale key of an earlier build may hold entries this one no longer writes.
    if ((rc = RemoveTree(classes.get(), clsid)) != ERROR_SUCCESS) return rc;
    if ((rc = WriteKey(classes.get(), clsid, description, "AppID", ids.appId)) != ERROR_SUCCESS) return rc;
    const std::string base = clsid + "\\";
    if ((rc = WriteKey(classes.get(), base + "ProgID", progId)) != ERROR_SUCCESS) return rc;
    if ((rc = WriteKey(classes.get(), base + "VersionIndependentProgID", viProgId)) != ERROR_SUCCESS) return rc;
    if ((rc = WriteKey(classes.get(), base + "InprocServer32", path, "ThreadingModel", "Both")) != ERROR_SUCCESS)
        return rc;
    return WriteKey(classes.get(), base + "TypeLib", ids.libId);
}

HRESULT RegisterTypeLibrary(RegistrationScope scope, const std::string& path) {
    ComPtr<ITypeLib> lib;
    HRESULT hr = KvxCreateTypeLib(&gen::TypeLibDescriptor(), lib.GetAddressOf());
    if (FAILED(hr)) return hr;
    const std::u16string wide = Utf8ToUtf16(path);
    return scope == RegistrationScope::User ? RegisterTypeLibForUser(lib.Get(), wide.c_str(), nullptr)
                                            : RegisterTypeLib(lib.Get(), wide.c_str(), nullptr);
}

// A library that is not registered is left alone: asking the runtime to
// remove it anyway would abandon the whole registry update of this pass.
HRESULT UnregisterTypeLibrary(HKEY root, RegistrationScope scope) {
    const KVXTYPELIBDESC& d = gen::TypeLibDescriptor();
    char version[32];
    std::snprintf(version, sizeof version, "%x.%x", d.majorVersion, d.minorVersion);
    HKEY probe = nullptr;
    if (RegOpenKeyExA(root, ("TypeLib\\" + GuidText(*d.libid) + "\\" + version).c_str(), 0, KEY_READ, &probe) !=
        ERROR_SUCCESS)
        return S_OK;
    RegCloseKey(probe);
    return scope == RegistrationScope::User
               ? UnRegisterTypeLibForUser(*d.libid, d.majorVersion, d.minorVersion, d.lcid, SYS_WIN64)
               : UnRegisterTypeLib(*d.libid, d.majorVersion, d.minorVersion, d.lcid, SYS_WIN64);
}

// Runs one registration pass as one registry update under the process locale.
template <class Body>
HRESULT InOnePass(Body&& body) noexcept {
    try {
        ProcessLocale locale;
        const LONG begun = KvxRegistryBeginUpdate();
        if (begun != ERROR_SUCCESS) return FromWin32(begun);
        const HRESULT hr = body();
        // Keys written before a failure are kept, as a registrar keeps them (a
        // failing type-library step abandons the whole update by itself).
        const LONG ended = KvxRegistryEndUpdate(TRUE);
        return FAILED(hr) ? hr : FromWin32(ended);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

}  // namespace

RegistrationScope CurrentRegistrationScope() noexcept {
    return g_perUser.load(std::memory_order_acquire) ? RegistrationScope::User : RegistrationScope::Machine;
}

void UsePerUserRegistration() noexcept { g_perUser.store(true, std::memory_order_release); }

std::string ModulePath() {
    static const char anchor = 0;
    Dl_info info{};
    if (dladdr(&anchor, &info) == 0 || info.dli_fname == nullptr) return {};
    std::unique_ptr<char, decltype(&std::free)> full(realpath(info.dli_fname, nullptr), &std::free);
    return full ? std::string(full.get()) : std::string();
}

HRESULT RegisterModule(RegistrationScope scope) noexcept {
    return InOnePass([&]() -> HRESULT {
        const std::string path = ModulePath();
        if (path.empty()) return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
        ClassesRoot root(scope);
        if (root.status() != ERROR_SUCCESS) return FromWin32(root.status());
        const Identities ids;
        if (const LONG rc = RegisterAppId(root.get(), ids); rc != ERROR_SUCCESS) return FromWin32(rc);
        for (const gen::CoclassInfo& c : gen::Coclasses())
            if (const LONG rc = RegisterClass(root.get(), c, ids, path); rc != ERROR_SUCCESS) return FromWin32(rc);
        if (const HRESULT hr = RegisterTypeLibrary(scope, path); FAILED(hr)) return hr;
        // Traces written from now on name the style sheet; failing to install
        // it leaves them without one and does not fail the registration.
        InstallTraceStyleSheet(ModuleVersionInfo().companyName);
        return S_OK;
    });
}

HRESULT UnregisterModule(RegistrationScope scope) noexcept {
    return InOnePass([&]() -> HRESULT {
        ClassesRoot root(scope);
        if (root.status() != ERROR_SUCCESS) return FromWin32(root.status());
        const Identities ids;
        for (const gen::CoclassInfo& c : gen::Coclasses()) {
            for (const std::string& key :
                 {std::string(c.progId), std::string(c.versionIndependentProgId), "CLSID\\" + GuidText(*c.clsid)})
                if (const LONG rc = RemoveTree(root.get(), key); rc != ERROR_SUCCESS) return FromWin32(rc);
        }
        if (const HRESULT hr = UnregisterTypeLibrary(root.get(), scope); FAILED(hr)) return hr;
        for (const std::string& key : {"AppID\\" + ids.appId, "AppID\\" + std::string(kModuleFileName)})
            if (const LONG rc = RemoveTree(root.get(), key); rc != ERROR_SUCCESS) return FromWin32(rc);
        return S_OK;
    });
}

}  // namespace kvx::com
