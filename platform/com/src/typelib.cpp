// ITypeLib and ITypeInfo over a library's contents. Type infos are made on
// demand and keep their library alive; the library does not hold them.
#include "boundary.hpp"
#include "com_object.hpp"
#include "typelib_data.hpp"

#include <kvxcom/comptr.hpp>

namespace kvx::com {
namespace {

// Serves type library contents through COM objects that are thin views on shared, immutable data.
// A library object makes a new type info for each request, and that type info holds the data
// through its own shared pointer, so either object can outlive the other. References from one type
// to another are numbers that are resolved only on request, either in the same library or in the
// standard OLE one. Returned strings belong to the caller, and attribute blocks go back through
// the matching release method.
HRESULT TextOut(const std::string& text, BSTR* out) {
    if (out == nullptr) return S_OK;
    *out = BStr::FromUtf8(text).Release();
    return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

// Fills the optional outputs of GetDocumentation.
HRESULT Document(const std::string& name, const std::string* help, BSTR* pName, BSTR* pDoc, DWORD* pContext,
                 BSTR* pFile) {
    // All outputs are cleared first, so a caller never sees stale values after a failure. Help
    // context and help file have no source here and stay 0 and null.
    if (pName != nullptr) *pName = nullptr;
    if (pDoc != nullptr) *pDoc = nullptr;
    if (pFile != nullptr) *pFile = nullptr;
    if (pContext != nullptr) *pContext = 0;
    HRESULT hr = TextOut(name, pName);
    if (SUCCEEDED(hr) && help != nullptr && !help->empty()) hr = TextOut(*help, pDoc);
    // The help text may fail after the name was made; the name is freed so that a failed call
    // hands out nothing.
    if (FAILED(hr) && pName != nullptr) {
        SysFreeString(*pName);
        *pName = nullptr;
    }
    return hr;
}

// Compares a UTF-8 name with a UTF-16 one by widening the first. Only a to z fold ('a', 97,
// becomes 65), so accented letters must match exactly.
bool EqualNoCase(const std::string& a, std::u16string_view b) {
    const std::u16string wide = Utf8ToUtf16(a);
    if (wide.size() != b.size()) return false;
    auto fold = [](char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; };
    for (size_t i = 0; i < b.size(); ++i)
        if (fold(wide[i]) != fold(b[i])) return false;
    return true;
}

class TypeLib;

// A view of one entry in the library data. The index must be in range on construction, because
// type() does not check it; the places that create these objects test it beforehand.
class TypeInfo final : public RefCounted<ITypeInfo> {
public:
    TypeInfo(std::shared_ptr<const LibData> lib, UINT index) : lib_(std::move(lib)), index_(index) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == IID_ITypeInfo) return HandOut(this, ppv);
        return E_NOINTERFACE;
    }

    STDMETHODIMP GetTypeAttr(TYPEATTR** ppTypeAttr) override {
        if (ppTypeAttr == nullptr) return E_INVALIDARG;
        *ppTypeAttr = nullptr;
        // Value initialization zeroes the fields not set below. The block belongs to the caller
        // until ReleaseTypeAttr deletes it.
        auto* attr = new (std::nothrow) TYPEATTR{};
        if (attr == nullptr) return E_OUTOFMEMORY;
        attr->guid = type().guid;
        attr->lcid = lib_->lcid;
        attr->memidConstructor = MEMBERID_NIL;
        attr->memidDestructor = MEMBERID_NIL;
        attr->typekind = type().kind;
        attr->cFuncs = static_cast<WORD>(type().members.size());
        attr->cImplTypes = static_cast<WORD>(type().impls.size());
        // One pointer per listed member, for interfaces only: 5 members give 40 bytes with 8-byte
        // pointers.
        attr->cbSizeVft = static_cast<WORD>(type().kind == TKIND_INTERFACE ? type().members.size() * sizeof(void*) : 0);
        attr->cbAlignment = sizeof(void*);
        attr->cbSizeInstance = sizeof(void*);
        attr->wTypeFlags = static_cast<WORD>((type().automation ? TYPEFLAG_FOLEAUTOMATION : 0) |
                                             (type().creatable ? TYPEFLAG_FCANCREATE : 0));
        attr->wMajorVerNum = lib_->major;
        attr->wMinorVerNum = lib_->minor;
        *ppTypeAttr = attr;
        return S_OK;
    }
    STDMETHODIMP_(void) ReleaseTypeAttr(TYPEATTR* pTypeAttr) override { delete pTypeAttr; }

    STDMETHODIMP GetNames(MEMBERID memid, BSTR* rgBstrNames, UINT cMaxNames, UINT* pcNames) override {
        if (rgBstrNames == nullptr || pcNames == nullptr) return E_INVALIDARG;
        *pcNames = 0;
        const std::string* name = Member(memid);
        if (name == nullptr) return TYPE_E_ELEMENTNOTFOUND;
        // Asking for no names succeeds with a count of 0, but only for a member that exists.
        if (cMaxNames == 0) return S_OK;
        // Only the member's own name is returned, so one slot is filled however many the caller
        // offers.
        HRESULT hr = Guarded([&] { return TextOut(*name, &rgBstrNames[0]); });
        if (SUCCEEDED(hr)) *pcNames = 1;
        return hr;
    }

    STDMETHODIMP GetRefTypeOfImplType(UINT index, HREFTYPE* pRefType) override {
        if (pRefType == nullptr) return E_INVALIDARG;
        // The value handed out is a reference, not an index into the type list; GetRefTypeInfo
        // resolves it.
        if (index >= type().impls.size()) return TYPE_E_ELEMENTNOTFOUND;
        *pRefType = type().impls[index].first;
        return S_OK;
    }

    STDMETHODIMP GetImplTypeFlags(UINT index, INT* pImplTypeFlags) override {
        if (pImplTypeFlags == nullptr) return E_INVALIDARG;
        if (index >= type().impls.size()) return TYPE_E_ELEMENTNOTFOUND;
        *pImplTypeFlags = type().impls[index].second ? IMPLTYPEFLAG_FDEFAULT : 0;
        return S_OK;
    }

    STDMETHODIMP GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, MEMBERID* pMemId) override {
        if (rgszNames == nullptr || pMemId == nullptr || cNames == 0) return E_INVALIDARG;
        // The id array is filled even when the call fails, so a caller can see which names were
        // found.
        return Guarded([&]() -> HRESULT {
            HRESULT hr = DISP_E_UNKNOWNNAME;
            pMemId[0] = MEMBERID_NIL;
            if (rgszNames[0] != nullptr) {
                const std::u16string_view wanted(rgszNames[0]);
                for (size_t i = 0; i < type().members.size(); ++i) {
                    if (EqualNoCase(type().members[i], wanted)) {
                        // The id is the position in the member list plus a fixed base; Member does
                        // the reverse. The first match wins.
                        pMemId[0] = KVX_FIRST_MEMBERID + static_cast<MEMBERID>(i);
                        hr = S_OK;
                        break;
                    }
                }
            }
            // Parameter names are not recorded.
            for (UINT i = 1; i < cNames; ++i) {
                pMemId[i] = MEMBERID_NIL;
                // Any name after the first makes the whole call fail, even when the member itself
                // was found and its id is set.
                hr = DISP_E_UNKNOWNNAME;
            }
            return hr;
        });
    }

    STDMETHODIMP GetDocumentation(MEMBERID memid, BSTR* pName, BSTR* pDoc, DWORD* pContext, BSTR* pFile) override {
        return Guarded([&]() -> HRESULT {
            // MEMBERID_NIL asks about the type itself, so it is handled before the member lookup,
            // which would not know it. Members have no help text.
            if (memid == MEMBERID_NIL) return Document(type().name, &type().help, pName, pDoc, pContext, pFile);
            const std::string* name = Member(memid);
            if (name == nullptr) return TYPE_E_ELEMENTNOTFOUND;
            return Document(*name, nullptr, pName, pDoc, pContext, pFile);
        });
    }

    STDMETHODIMP GetRefTypeInfo(HREFTYPE hRefType, ITypeInfo** ppTInfo) override {
        if (ppTInfo == nullptr) return E_INVALIDARG;
        *ppTInfo = nullptr;
        return Guarded([&]() -> HRESULT {
            std::shared_ptr<const LibData> lib = lib_;
            HREFTYPE index = hRefType;
            // The flag bit marks a type of the standard OLE library. The remaining bits are its
            // index there; without the flag the whole value is an index into this library.
            if (hRefType & kStdOleRef) {
                lib = StdOleLibrary();
                index = hRefType & ~kStdOleRef;
            }
            // Covers both a standard library that could not be had and an index out of range.
            if (!lib || index >= lib->types.size()) return TYPE_E_ELEMENTNOTFOUND;
            *ppTInfo = NewObject<TypeInfo>(std::move(lib), index);
            return *ppTInfo == nullptr ? E_OUTOFMEMORY : S_OK;
        });
    }

    STDMETHODIMP GetContainingTypeLib(ITypeLib** ppTLib, UINT* pIndex) override {
        if (ppTLib == nullptr) return E_INVALIDARG;
        // Makes a new library object over the same data, so the pointer is not the one this type
        // info was obtained from and must not be compared with it.
        const HRESULT hr = CreateTypeLibObject(lib_, ppTLib);
        if (SUCCEEDED(hr) && pIndex != nullptr) *pIndex = index_;
        return hr;
    }

private:
    const TypeData& type() const { return lib_->types[index_]; }
    const std::string* Member(MEMBERID memid) const {
        // The subtraction is done in 64 bits, so extreme ids cannot overflow and ids below the
        // base turn negative and are rejected.
        const int64_t i = static_cast<int64_t>(memid) - KVX_FIRST_MEMBERID;
        if (i < 0 || i >= static_cast<int64_t>(type().members.size())) return nullptr;
        return &type().members[static_cast<size_t>(i)];
    }

    std::shared_ptr<const LibData> lib_;
    UINT index_;
};

// Holds nothing but the shared data, so several of these objects over one library are
// interchangeable.
class TypeLib final : public RefCounted<ITypeLib> {
public:
    explicit TypeLib(std::shared_ptr<const LibData> lib) : lib_(std::move(lib)) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == IID_ITypeLib) return HandOut(this, ppv);
        return E_NOINTERFACE;
    }

    STDMETHODIMP_(UINT) GetTypeInfoCount() override { return static_cast<UINT>(lib_->types.size()); }

    STDMETHODIMP GetTypeInfo(UINT index, ITypeInfo** ppTInfo) override {
        if (ppTInfo == nullptr) return E_INVALIDARG;
        *ppTInfo = nullptr;
        if (index >= lib_->types.size()) return TYPE_E_ELEMENTNOTFOUND;
        *ppTInfo = NewObject<TypeInfo>(lib_, index);
        return *ppTInfo == nullptr ? E_OUTOFMEMORY : S_OK;
    }

    STDMETHODIMP GetTypeInfoType(UINT index, TYPEKIND* pTKind) override {
        if (pTKind == nullptr) return E_INVALIDARG;
        if (index >= lib_->types.size()) return TYPE_E_ELEMENTNOTFOUND;
        *pTKind = lib_->types[index].kind;
        return S_OK;
    }

    STDMETHODIMP GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** ppTinfo) override {
        if (ppTinfo == nullptr) return E_INVALIDARG;
        *ppTinfo = nullptr;
        // With duplicate GUIDs the entry with the lowest index is returned.
        for (UINT i = 0; i < lib_->types.size(); ++i)
            if (lib_->types[i].guid == guid) return GetTypeInfo(i, ppTinfo);
        return TYPE_E_ELEMENTNOTFOUND;
    }

    STDMETHODIMP GetLibAttr(TLIBATTR** ppTLibAttr) override {
        if (ppTLibAttr == nullptr) return E_INVALIDARG;
        *ppTLibAttr = new (std::nothrow) TLIBATTR{lib_->libid, lib_->lcid, SYS_WIN64, lib_->major, lib_->minor, 0};
        return *ppTLibAttr == nullptr ? E_OUTOFMEMORY : S_OK;
    }
    STDMETHODIMP_(void) ReleaseTLibAttr(TLIBATTR* pTLibAttr) override { delete pTLibAttr; }

    STDMETHODIMP GetDocumentation(INT index, BSTR* pName, BSTR* pDoc, DWORD* pContext, BSTR* pFile) override {
        return Guarded([&]() -> HRESULT {
            // Index -1 means the library itself, so it is tested before the range check that
            // rejects other negative values.
            if (index == -1) return Document(lib_->name, &lib_->help, pName, pDoc, pContext, pFile);
            if (index < 0 || static_cast<size_t>(index) >= lib_->types.size()) return TYPE_E_ELEMENTNOTFOUND;
            const TypeData& t = lib_->types[static_cast<size_t>(index)];
            return Document(t.name, &t.help, pName, pDoc, pContext, pFile);
        });
    }

private:
    std::shared_ptr<const LibData> lib_;
};

}  // namespace

// out must not be null; both callers in this file check it first. On failure it is set to null.
HRESULT CreateTypeLibObject(std::shared_ptr<const LibData> data, ITypeLib** out) {
    *out = NewObject<TypeLib>(std::move(data));
    return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

}  // namespace kvx::com

extern "C" KVXCOM_API HRESULT KvxCreateTypeLib(const KVXTYPELIBDESC* desc, ITypeLib** pptlib) {
    using namespace kvx::com;
    // Building the data uses containers and strings that can throw, and the guard keeps exceptions
    // from crossing the C interface.
    return Guarded([&]() -> HRESULT {
        if (pptlib == nullptr) return E_INVALIDARG;
        *pptlib = nullptr;
        if (desc == nullptr) return E_INVALIDARG;
        std::shared_ptr<const LibData> data;
        // The description is turned into library data first; the COM object is created only if
        // that succeeds, so on failure *pptlib keeps the null set above.
        const HRESULT hr = BuildLibData(*desc, &data);
        return FAILED(hr) ? hr : CreateTypeLibObject(std::move(data), pptlib);
    });
}
