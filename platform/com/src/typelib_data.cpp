// Building a library's contents from its descriptor, with the checks that
// keep the type infos consistent (unique GUIDs, references that resolve).
#include "typelib_data.hpp"

#include <kvxcom/comptr.hpp>

#include <algorithm>

namespace kvx::com {
namespace {

// Turns a static type-library descriptor into an immutable, shared LibData, and holds the built-in
// descriptor for IUnknown and IDispatch. Both public functions go through Build, which copies the
// interfaces first, then links each to its base, then adds the coclasses and finally rejects
// repeated GUIDs. That order matters because a reference is simply an index into the types vector,
// so an interface must keep its descriptor position. Strings and GUIDs are copied, so the result
// does not point back into the descriptor.
const char* const kUnknownMembers[] = {"QueryInterface", "AddRef", "Release"};
const char* const kDispatchMembers[] = {"GetTypeInfoCount", "GetTypeInfo", "GetIDsOfNames", "Invoke"};
const GUID kStdOleLibid = {0x00020430, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// The order is part of the reference format: ResolveBase hard-codes IUnknown as entry 0 and
// IDispatch as entry 1. The trailing 3 and 4 must match the name arrays, since Build reads that
// many pointers from them.
const KVXINTERFACEDESC kStdOleInterfaces[] = {
    {&IID_IUnknown, "IUnknown", nullptr, nullptr, FALSE, kUnknownMembers, 3},
    {&IID_IDispatch, "IDispatch", nullptr, &IID_IUnknown, TRUE, kDispatchMembers, 4},
};
const KVXTYPELIBDESC kStdOle = {&kStdOleLibid, "stdole", "OLE Automation", 2, 0, 0, kStdOleInterfaces, 2, nullptr, 0};

std::string Text(const char* s) { return s == nullptr ? std::string() : std::string(s); }

// Index of the interface with this IID among the first n types, or -1.
int InterfaceIndex(const LibData& lib, size_t n, const IID& iid) {
    for (size_t i = 0; i < n; ++i)
        if (lib.types[i].guid == iid) return static_cast<int>(i);
    return -1;
}

// The library's own interfaces win over the standard ones, so a library that describes IUnknown
// itself refers to its own copy. Otherwise IUnknown gives 0x80000000 and IDispatch 0x80000001.
// With stdole set there is no such fallback, because the standard library has to resolve its bases
// within itself.
bool ResolveBase(const LibData& lib, size_t interfaces, const IID& base, HREFTYPE* href, bool stdole) {
    if (const int i = InterfaceIndex(lib, interfaces, base); i >= 0) {
        *href = static_cast<HREFTYPE>(i);
        return true;
    }
    if (stdole) return false;
    if (base == IID_IUnknown || base == IID_IDispatch) {
        *href = kStdOleRef | (base == IID_IUnknown ? 0u : 1u);
        return true;
    }
    return false;
}

HRESULT Build(const KVXTYPELIBDESC& d, bool stdole, std::shared_ptr<const LibData>* out) {
    if (d.libid == nullptr || d.name == nullptr || d.name[0] == '\0' ||
        (d.interfaceCount != 0 && d.interfaces == nullptr) || (d.coclassCount != 0 && d.coclasses == nullptr))
        return E_INVALIDARG;
    auto lib = std::make_shared<LibData>();
    lib->libid = *d.libid;
    lib->name = d.name;
    lib->help = Text(d.helpString);
    lib->major = d.majorVersion;
    lib->minor = d.minorVersion;
    lib->lcid = d.lcid;
    for (UINT i = 0; i < d.interfaceCount; ++i) {
        const KVXINTERFACEDESC& itf = d.interfaces[i];
        if (itf.iid == nullptr || itf.name == nullptr || itf.name[0] == '\0' ||
            (itf.memberCount != 0 && itf.memberNames == nullptr))
            return E_INVALIDARG;
        TypeData t;
        t.guid = *itf.iid;
        t.kind = TKIND_INTERFACE;
        t.name = itf.name;
        t.help = Text(itf.helpString);
        t.automation = itf.automation != FALSE;
        for (UINT m = 0; m < itf.memberCount; ++m) {
            if (itf.memberNames[m] == nullptr) return E_INVALIDARG;
            t.members.emplace_back(itf.memberNames[m]);
        }
        lib->types.push_back(std::move(t));
    }
    // Bases need a second pass, as an interface may name a base that is listed after it. A null
    // base is accepted and leaves impls empty.
    for (UINT i = 0; i < d.interfaceCount; ++i) {
        const IID* base = d.interfaces[i].baseIid;
        if (base == nullptr) continue;
        HREFTYPE href = 0;
        if (*base == *d.interfaces[i].iid || !ResolveBase(*lib, d.interfaceCount, *base, &href, stdole))
            return E_INVALIDARG;
        lib->types[i].impls.emplace_back(href, false);
    }
    for (UINT i = 0; i < d.coclassCount; ++i) {
        const KVXCOCLASSDESC& cc = d.coclasses[i];
        if (cc.clsid == nullptr || cc.name == nullptr || cc.name[0] == '\0' ||
            (cc.interfaceCount != 0 && cc.interfaces == nullptr))
            return E_INVALIDARG;
        TypeData t;
        t.guid = *cc.clsid;
        t.kind = TKIND_COCLASS;
        t.name = cc.name;
        t.help = Text(cc.helpString);
        t.creatable = cc.creatable != FALSE;
        for (UINT k = 0; k < cc.interfaceCount; ++k) {
            const KVXCOCLASSIMPLDESC& impl = cc.interfaces[k];
            // The search stops at interfaceCount because coclasses are already being appended
            // behind the interfaces, and a coclass must not be taken for an implemented interface.
            const int index = impl.iid == nullptr ? -1 : InterfaceIndex(*lib, d.interfaceCount, *impl.iid);
            if (index < 0) return E_INVALIDARG;
            t.impls.emplace_back(static_cast<HREFTYPE>(index), impl.isDefault != FALSE);
        }
        lib->types.push_back(std::move(t));
    }
    // Compares all pairs across both kinds, so a CLSID equal to an IID is refused too.
    for (size_t i = 0; i < lib->types.size(); ++i)
        for (size_t k = i + 1; k < lib->types.size(); ++k)
            if (lib->types[i].guid == lib->types[k].guid) return E_INVALIDARG;
    *out = std::move(lib);
    return S_OK;
}

}  // namespace

HRESULT BuildLibData(const KVXTYPELIBDESC& desc, std::shared_ptr<const LibData>* out) {
    return Build(desc, false, out);
}

const std::shared_ptr<const LibData>& StdOleLibrary() {
    // Built on the first call and then shared; the language makes the initialization of a local
    // static thread-safe.
    static const std::shared_ptr<const LibData> lib = [] {
        std::shared_ptr<const LibData> built;
        Build(kStdOle, true, &built);
        return built;
    }();
    return lib;
}

}  // namespace kvx::com
