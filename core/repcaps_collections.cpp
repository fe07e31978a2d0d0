/*
 * Creates the instances of each repeated-capability kind for one root driver object, keeps them in
 * per-kind lists, and answers count, name and item requests from those lists. An instance's place
 * in its list equals both its index and its name's place in the kind table, so a position resolved
 * from text serves directly as a subscript. After Release the lookups yield null and the
 * collection members answer E_UNEXPECTED.
 */
#include "core/repcaps_collections.h"

#include <new>

#include "core/driver.h"
#include "core/repcap.h"
#include "framework/repcap/name_resolution.h"

namespace kvx {

HRESULT CRepCapCollections::Build(CNode& parent, CNode& root, RepCapFactory factory) noexcept {
    // Drops what an earlier Build left, so that a repeated Build leaves no old instance attached
    // or mixed with new ones.
    Release();
    // Found once: every instance is attached to the same root, and the
    // instances of a kind are objects of one class.
    com::CComObjectRoot* const rootRefs = dynamic_cast<com::CComObjectRoot*>(&root);
    try {
        for (const CRepCapKindInfo& kind : RepCapKinds()) {
            // One finder per kind, because the offset it remembers holds only for objects of one
            // class.
            CRepCapFinder finder;
            std::vector<CRepCapEntry> list;
            list.reserve(kind.physicalNames.size());
            for (std::size_t i = 0; i < kind.physicalNames.size(); ++i) {
                com::ComPtr<IUnknown> object;
                HRESULT hr = factory(*kind.clsid, IID_IUnknown, reinterpret_cast<void**>(object.GetAddressOf()));
                CRepCap* node = SUCCEEDED(hr) ? finder.Find(object.Get()) : nullptr;
                if (node == nullptr) {
                    // The unfinished list is not yet in lists_, so Release would miss it; its
                    // instances are detached here.
                    for (CRepCapEntry& e : list) e.node->Detach();
                    Release();
                    return FAILED(hr) ? hr : E_UNEXPECTED;
                }
                node->Attach(&parent, &root, rootRefs, kind.physicalNames[i], static_cast<long>(i));
                list.push_back({std::move(object), node});
            }
            // Stored only once complete. A kind without names still gets an empty list, so its
            // count is 0 rather than E_UNEXPECTED.
            lists_[static_cast<std::size_t>(kind.kind)] = std::move(list);
        }
    } catch (const std::bad_alloc&) {
        Release();
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

void CRepCapCollections::Release() noexcept {
    for (auto& list : lists_) {
        if (!list) continue;
        // Detach comes before the reset, because dropping the reference may delete the instance
        // that node points to.
        for (CRepCapEntry& e : *list) e.node->Detach();
        list.reset();
    }
}

const std::vector<CRepCapEntry>* CRepCapCollections::Find(RepCapKind kind) const noexcept {
    const auto& list = lists_[static_cast<std::size_t>(kind)];
    return list ? &*list : nullptr;
}

const std::vector<CRepCapEntry>* CRepCapCollections::Find(std::string_view className) const noexcept {
    const CRepCapKindInfo* kind = FindRepCapKind(className);
    return kind != nullptr ? Find(kind->kind) : nullptr;
}

const std::vector<CRepCapEntry>* RepCapInstances(const CDriver& driver, RepCapKind kind) noexcept {
    return driver.RepCaps().Find(kind);
}

HRESULT RepCapCount(CDriver& driver, RepCapKind kind, LONG* val) noexcept {
    if (val == nullptr) return E_POINTER;
    const auto* list = driver.RepCaps().Find(kind);
    if (list == nullptr) return E_UNEXPECTED;
    *val = static_cast<LONG>(list->size());
    return S_OK;
}

HRESULT RepCapName(CDriver& driver, RepCapKind kind, LONG index, BSTR* val) noexcept {
    if (val == nullptr) return E_POINTER;
    const auto* list = driver.RepCaps().Find(kind);
    if (list == nullptr) return E_UNEXPECTED;
    // With 51 channels, 1 to 51 pass and 51 reads element 50, while 0 and 52 are refused. Testing
    // for less than 1 first keeps a negative index out of the unsigned cast.
    if (index < 1 || static_cast<std::size_t>(index) > list->size())
        return driver.Reporter().InvalidValueInt(kCurrentMethod, "Index", index, "%d");
    try {
        const CRepCapKindInfo& info = RepCapKindInfo(kind);
        return MakeBstr(CollectionName(info.repCapName, (*list)[index - 1].node->Name(), driver.RepCapNames()), val);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

CRepCap* ResolveRepCap(CDriver& driver, RepCapKind kind, BSTR name, HRESULT* hr) noexcept {
    HRESULT ignored = S_OK;
    if (hr == nullptr) hr = &ignored;
    const auto* list = driver.RepCaps().Find(kind);
    if (list == nullptr) {
        *hr = E_UNEXPECTED;
        return nullptr;
    }
    try {
        // A null BSTR has length 0 and is resolved as empty text.
        const std::string text = com::Utf16ToUtf8(std::u16string_view(name == nullptr ? u"" : name, SysStringLen(name)));
        std::size_t at = ResolveRepCapName(text, RepCapKindInfo(kind).physicalNames, driver.RepCapNames());
        if (at >= list->size()) {
            *hr = driver.Reporter().UnknownPhysicalIdentifier();
            return nullptr;
        }
        *hr = S_OK;
        return (*list)[at].node;
    } catch (const std::bad_alloc&) {
        *hr = E_OUTOFMEMORY;
        return nullptr;
    }
}

HRESULT RepCapItem(CDriver& driver, RepCapKind kind, BSTR name, REFIID riid, void** val) noexcept {
    if (val == nullptr) return E_POINTER;
    *val = nullptr;
    HRESULT hr = S_OK;
    CRepCap* node = ResolveRepCap(driver, kind, name, &hr);
    if (node == nullptr) return hr;
    // Not null here: ResolveRepCap found the list, and the caller's frame still holds the driver's
    // lock.
    const auto& list = *driver.RepCaps().Find(kind);
    return list[static_cast<std::size_t>(node->Index())].object->QueryInterface(riid, val);
}

}  // namespace kvx
