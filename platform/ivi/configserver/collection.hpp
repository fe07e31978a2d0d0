// The one collection behind IIviDataComponents, IIviVirtualNames,
// IIviVirtualRanges and IIviPhysicalNames: Count and Item over a list of
// model nodes, each item made into a COM object on request.
#pragma once

#include <vector>

#include "com_object.hpp"
#include "store_model.hpp"

namespace kvx::iviconfig {

// The 0-based position a VARIANT index names: an integer is 1-based, a
// BSTR a name (for nodes that have one).
template <class Node>
HRESULT resolve_index(const VARIANT& index, const std::vector<Node>& items, std::size_t* pos) {
    LONG n = 0;
    switch (index.vt) {
        case VT_I2: n = index.iVal; break;
        case VT_I4: n = index.lVal; break;
        case VT_BSTR:
            if constexpr (requires(const Node& node) { node.name; }) {
                const std::string name = from_bstr(index.bstrVal);
                for (std::size_t i = 0; i < items.size(); ++i)
                    if (same_name(items[i].name, name)) {
                        *pos = i;
                        return S_OK;
                    }
                return IVICONFIG_E_NOT_FOUND;
            } else {
                return DISP_E_TYPEMISMATCH;
            }
        default: return DISP_E_TYPEMISMATCH;
    }
    if (n < 1 || static_cast<std::size_t>(n) > items.size()) return DISP_E_BADINDEX;
    *pos = static_cast<std::size_t>(n) - 1;
    return S_OK;
}

template <class CollectionItf, class ItemItf, class Node,
          HRESULT (*Make)(std::shared_ptr<const Node>, ItemItf**)>
class Collection final : public Object<CollectionItf> {
public:
    using List = std::vector<Node>;
    explicit Collection(std::shared_ptr<const List> items) : items_(std::move(items)) {}

    HRESULT STDMETHODCALLTYPE get_Count(LONG* val) override {
        return put_value(static_cast<LONG>(items_->size()), val);
    }
    HRESULT STDMETHODCALLTYPE get_Item(VARIANT index, ItemItf** val) override {
        if (val == nullptr) return E_POINTER;
        *val = nullptr;
        return guarded([&] {
            std::size_t pos = 0;
            const HRESULT hr = resolve_index(index, *items_, &pos);
            if (FAILED(hr)) return hr;
            return Make(std::shared_ptr<const Node>(items_, &(*items_)[pos]), val);
        });
    }

    // A collection over `list`, a member of the object `owner` keeps alive.
    template <class Owner>
    static HRESULT make(const std::shared_ptr<Owner>& owner, const List& list, CollectionItf** out) {
        return guarded([&] { return create<Collection>(out, std::shared_ptr<const List>(owner, &list)); });
    }

private:
    std::shared_ptr<const List> items_;
};

}  // namespace kvx::iviconfig
