// The standard component categories manager over the registry:
// HKCR\Component Categories\{CATID} (value "<lcid in hex>" = description)
// and HKCR\CLSID\{CLSID}\Implemented Categories\{CATID} (and Required).
#include "boundary.hpp"
#include "class_sources.hpp"
#include "com_object.hpp"
#include "guid_text.hpp"
#include "registry_util.hpp"
#include "vector_enum.hpp"

#include <kvxcom/comptr.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kvx::com {
namespace {

// Keeps component categories and the classes tied to them as registry keys, and reads them back as
// enumerators. The manager object holds no data besides its reference count, so separate instances
// work on the same registry state. Registering creates one GUID-named key per category, queries
// collect those key names into vectors, and HandOutEnum wraps a vector as a COM enumerator.
// Multi-item writes are not transactions: items written before a failure stay.
constexpr const char* kCategories = "Component Categories";
constexpr const char* kImplemented = "Implemented Categories";
constexpr const char* kRequired = "Required Categories";

// Lower-case hex without prefix or padding: 1033 becomes "409". Writing and reading both use this
// name, so a change here would hide descriptions already stored.
std::string LcidName(LCID lcid) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%x", static_cast<unsigned>(lcid));
    return buf;
}

std::string ClassKey(REFCLSID clsid, const char* list = nullptr) {
    std::string key = "CLSID\\" + GuidToString(clsid);
    if (list != nullptr) key += std::string("\\") + list;
    return key;
}

// GUID-named subkeys of root\path (others are ignored).
std::vector<GUID> GuidSubkeys(HKEY root, const std::string& path) {
    std::vector<GUID> out;
    RegKey key;
    // A missing key counts as an empty list, so a class without categories needs no special case
    // in the callers.
    if (key.Open(root, path, KEY_ENUMERATE_SUB_KEYS) != ERROR_SUCCESS) return out;
    char name[256];
    for (DWORD i = 0;; ++i) {
        // RegEnumKeyExA overwrites size with the length of the name it returns, so the full
        // capacity has to be restored for each call.
        DWORD size = sizeof name;
        const LONG rc = RegEnumKeyExA(key.get(), i, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        GUID g;
        if (rc == ERROR_SUCCESS && ParseGuid(std::string_view(name, size), &g)) out.push_back(g);
    }
    return out;
}

// A null list contains nothing, whatever count says.
bool Contains(const CATID* list, ULONG count, const GUID& g) {
    return list != nullptr && std::find(list, list + count, g) != list + count;
}

HRESULT Status(LONG rc) { return rc == ERROR_SUCCESS ? S_OK : HresultFromRegistry(rc); }

// Stops at the first key that cannot be created and returns its error. A count of 0 succeeds
// without touching the registry.
HRESULT AddClassCategories(REFCLSID clsid, const char* list, ULONG count, const CATID* catids) {
    if (count != 0 && catids == nullptr) return E_POINTER;
    for (ULONG i = 0; i < count; ++i) {
        RegKey key;
        const LONG rc = key.Create(HKEY_CLASSES_ROOT, ClassKey(clsid, list) + "\\" + GuidToString(catids[i]));
        if (rc != ERROR_SUCCESS) return Status(rc);
    }
    return S_OK;
}

// Results of the deletions are ignored, so removing a category the class does not have still gives
// S_OK. The final RegDeleteKeyA refuses a key that has subkeys, which keeps the list while other
// categories remain in it.
HRESULT RemoveClassCategories(REFCLSID clsid, const char* list, ULONG count, const CATID* catids) {
    if (count != 0 && catids == nullptr) return E_POINTER;
    const std::string listKey = ClassKey(clsid, list);
    for (ULONG i = 0; i < count; ++i)
        RegDeleteTreeA(HKEY_CLASSES_ROOT, (listKey + "\\" + GuidToString(catids[i])).c_str());
    // The list key goes when it is left empty.
    RegDeleteKeyA(HKEY_CLASSES_ROOT, listKey.c_str());
    return S_OK;
}

// The two tests differ: one implemented category from impl is enough, but every category the class
// requires must be in req. A class requiring A and B fails against req = {A}, and one requiring
// nothing passes. A count of ULONG(-1) switches a test off. A cImpl of 0 does so too, while a cReq
// of 0 admits only classes without requirements.
bool ClassMatches(REFCLSID clsid, ULONG cImpl, const CATID* impl, ULONG cReq, const CATID* req) {
    if (cImpl != ULONG(-1) && cImpl != 0) {
        const std::vector<GUID> has = GuidSubkeys(HKEY_CLASSES_ROOT, ClassKey(clsid, kImplemented));
        if (std::none_of(has.begin(), has.end(), [&](const GUID& g) { return Contains(impl, cImpl, g); })) return false;
    }
    if (cReq != ULONG(-1)) {
        const std::vector<GUID> needs = GuidSubkeys(HKEY_CLASSES_ROOT, ClassKey(clsid, kRequired));
        if (!std::all_of(needs.begin(), needs.end(), [&](const GUID& g) { return Contains(req, cReq, g); }))
            return false;
    }
    return true;
}

// The new enumerator goes to the caller with the reference it was created with, so no AddRef is
// made. When creation fails, *out is null.
template <class Itf, class T>
HRESULT HandOutEnum(std::vector<T> items, Itf** out) {
    *out = NewObject<VectorEnum<Itf, T>>(std::move(items));
    return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

class CategoriesManager final : public RefCounted<ICatRegister, ICatInformation> {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        *ppv = nullptr;
        // Both bases bring their own IUnknown. Answering IUnknown through ICatRegister every time
        // keeps the pointer the same, as COM identity requires. The casts matter because HandOut
        // stores exactly the pointer it is given.
        if (riid == IID_IUnknown || riid == IID_ICatRegister) return HandOut(static_cast<ICatRegister*>(this), ppv);
        if (riid == IID_ICatInformation) return HandOut(static_cast<ICatInformation*>(this), ppv);
        return E_NOINTERFACE;
    }

    STDMETHODIMP RegisterCategories(ULONG count, CATEGORYINFO infos[]) override {
        return Guarded([&]() -> HRESULT {
            if (count != 0 && infos == nullptr) return E_POINTER;
            for (ULONG i = 0; i < count; ++i) {
                const CATEGORYINFO& info = infos[i];
                // The description array has 128 elements; looking at no more than 127 cuts an
                // unterminated text instead of reading past the array.
                const size_t len = std::find(info.szDescription, info.szDescription + 127, u'\0') - info.szDescription;
                RegKey key;
                LONG rc = key.Create(HKEY_CLASSES_ROOT, std::string(kCategories) + "\\" + GuidToString(info.catid));
                if (rc == ERROR_SUCCESS)
                    rc = key.SetString(LcidName(info.lcid).c_str(), Utf16ToUtf8({info.szDescription, len}));
                if (rc != ERROR_SUCCESS) return Status(rc);
            }
            return S_OK;
        });
    }
    STDMETHODIMP UnRegisterCategories(ULONG count, CATID catids[]) override {
        return Guarded([&]() -> HRESULT {
            if (count != 0 && catids == nullptr) return E_POINTER;
            // Deletes the category with its descriptions in all languages. Entries that classes
            // hold under their own CLSID keys are left alone.
            for (ULONG i = 0; i < count; ++i)
                RegDeleteTreeA(HKEY_CLASSES_ROOT, (std::string(kCategories) + "\\" + GuidToString(catids[i])).c_str());
            return S_OK;
        });
    }
    STDMETHODIMP RegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID catids[]) override {
        return Guarded([&] { return AddClassCategories(clsid, kImplemented, count, catids); });
    }
    STDMETHODIMP UnRegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID catids[]) override {
        return Guarded([&] { return RemoveClassCategories(clsid, kImplemented, count, catids); });
    }
    STDMETHODIMP RegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID catids[]) override {
        return Guarded([&] { return AddClassCategories(clsid, kRequired, count, catids); });
    }
    STDMETHODIMP UnRegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID catids[]) override {
        return Guarded([&] { return RemoveClassCategories(clsid, kRequired, count, catids); });
    }

    STDMETHODIMP EnumCategories(LCID lcid, IEnumCATEGORYINFO** out) override {
        return Guarded([&]() -> HRESULT {
            if (out == nullptr) return E_POINTER;
            *out = nullptr;
            std::vector<CATEGORYINFO> infos;
            for (const GUID& catid : GuidSubkeys(HKEY_CLASSES_ROOT, kCategories)) {
                // Zeroed first, so a category without a description for this LCID is still listed,
                // with an empty text.
                CATEGORYINFO info{};
                info.catid = catid;
                info.lcid = lcid;
                LPOLESTR desc = nullptr;
                if (SUCCEEDED(GetCategoryDesc(catid, lcid, &desc))) {
                    // Copying at most 127 characters leaves the last element at zero, which
                    // terminates a longer text.
                    for (size_t k = 0; k < 127 && desc[k] != 0; ++k) info.szDescription[k] = desc[k];
                    CoTaskMemFree(desc);
                }
                infos.push_back(info);
            }
            return HandOutEnum(std::move(infos), out);
        });
    }
    STDMETHODIMP GetCategoryDesc(REFCATID catid, LCID lcid, LPOLESTR* out) override {
        return Guarded([&]() -> HRESULT {
            if (out == nullptr) return E_POINTER;
            *out = nullptr;
            RegKey key;
            if (key.Open(HKEY_CLASSES_ROOT, std::string(kCategories) + "\\" + GuidToString(catid)) != ERROR_SUCCESS)
                return CAT_E_CATIDNOEXIST;
            // The LCID must match exactly; there is no fallback to a related language. A category
            // that exists but lacks the value gives CAT_E_NODESCRIPTION, not CAT_E_CATIDNOEXIST.
            const auto desc = key.GetString(LcidName(lcid).c_str());
            if (!desc) return CAT_E_NODESCRIPTION;
            const std::u16string text = Utf8ToUtf16(*desc);
            *out = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
            if (*out == nullptr) return E_OUTOFMEMORY;
            // The extra element copies the terminator too: 5 characters take 12 bytes. The caller
            // frees the block with CoTaskMemFree.
            std::memcpy(*out, text.c_str(), (text.size() + 1) * sizeof(OLECHAR));
            return S_OK;
        });
    }
    STDMETHODIMP EnumClassesOfCategories(ULONG cImpl, const CATID impl[], ULONG cReq, const CATID req[],
                                         IEnumGUID** out) override {
        return Guarded([&]() -> HRESULT {
            if (out == nullptr) return E_POINTER;
            *out = nullptr;
            // A null list is accepted when its count is 0 or ULONG(-1), since ClassMatches then
            // reads no element of it.
            if ((cImpl != ULONG(-1) && cImpl != 0 && impl == nullptr) ||
                (cReq != ULONG(-1) && cReq != 0 && req == nullptr))
                return E_POINTER;
            std::vector<GUID> classes;
            for (const GUID& clsid : GuidSubkeys(HKEY_CLASSES_ROOT, "CLSID"))
                if (ClassMatches(clsid, cImpl, impl, cReq, req)) classes.push_back(clsid);
            return HandOutEnum(std::move(classes), out);
        });
    }
    STDMETHODIMP IsClassOfCategories(REFCLSID clsid, ULONG cImpl, const CATID impl[], ULONG cReq,
                                     const CATID req[]) override {
        return Guarded([&]() -> HRESULT {
            if ((cImpl != ULONG(-1) && cImpl != 0 && impl == nullptr) ||
                (cReq != ULONG(-1) && cReq != 0 && req == nullptr))
                return E_POINTER;
            // Both answers are success codes, so callers must compare with S_OK; SUCCEEDED is true
            // for a class that does not match as well.
            return ClassMatches(clsid, cImpl, impl, cReq, req) ? S_OK : S_FALSE;
        });
    }
    STDMETHODIMP EnumImplCategoriesOfClass(REFCLSID clsid, IEnumGUID** out) override {
        return EnumOfClass(clsid, kImplemented, out);
    }
    STDMETHODIMP EnumReqCategoriesOfClass(REFCLSID clsid, IEnumGUID** out) override {
        return EnumOfClass(clsid, kRequired, out);
    }

private:
    HRESULT EnumOfClass(REFCLSID clsid, const char* list, IEnumGUID** out) {
        return Guarded([&]() -> HRESULT {
            if (out == nullptr) return E_POINTER;
            *out = nullptr;
            // An unknown class gives S_OK and an empty enumerator, because GuidSubkeys treats the
            // missing key as an empty list.
            return HandOutEnum(GuidSubkeys(HKEY_CLASSES_ROOT, ClassKey(clsid, list)), out);
        });
    }
};

}  // namespace

HRESULT CreateComponentCategoriesManager(REFIID riid, void** ppv) {
    ComPtr<CategoriesManager> manager;
    // Attach adopts the reference the object was born with. QueryInterface raises the count to 2
    // and the ComPtr brings it back to 1; if the interface is refused, the count drops to 0 and
    // the object is deleted.
    manager.Attach(NewObject<CategoriesManager>());
    if (!manager) return E_OUTOFMEMORY;
    return manager->QueryInterface(riid, ppv);
}

}  // namespace kvx::com
