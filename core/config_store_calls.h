#pragma once
// Small helpers over the configuration store's COM interfaces, shared by the
// resolution steps: positional and named collection access, text reads.
// Every helper returns the store's own status unchanged.

#include <ivi/iviconfig.h>
#include <kvxcom/comptr.hpp>

#include <string_view>

#include "core/config_store.h"

namespace kvx::config {

using com::BStr;
using com::ComPtr;

// Item `position` (1-based) of a store collection.
template <class Collection, class Item>
HRESULT ItemAt(Collection* collection, LONG position, ComPtr<Item>& item) noexcept {
    VARIANT index;
    VariantInit(&index);
    index.vt = VT_I4;
    index.lVal = position;
    return collection->get_Item(index, item.ReleaseAndGetAddressOf());
}

// Item named `name` of a store collection.
template <class Collection, class Item>
HRESULT ItemNamed(Collection* collection, std::u16string_view name, ComPtr<Item>& item) noexcept {
    BStr text = BStr::FromUtf16(name);
    if (text.IsNull()) return E_OUTOFMEMORY;
    VARIANT index;
    VariantInit(&index);
    index.vt = VT_BSTR;
    index.bstrVal = text.Get();
    return collection->get_Item(index, item.ReleaseAndGetAddressOf());
}

// Calls f(item) for the items 1..Count of a store collection; the first
// failure ends the walk and is the result.
template <class Item, class Collection, class F>
HRESULT ForEachItem(Collection* collection, F&& f) {
    LONG count = 0;
    HRESULT hr = collection->get_Count(&count);
    if (FAILED(hr)) return hr;
    for (LONG i = 1; i <= count; ++i) {
        ComPtr<Item> item;
        if (FAILED(hr = ItemAt(collection, i, item))) return hr;
        if (FAILED(hr = f(item.Get()))) return hr;
    }
    return S_OK;
}

// Configurable initial settings of a session's or module's data components.
HRESULT LoadInitialSettings(IIviDataComponents* components, CResolutionTarget& target);
// Virtual names of a session, both directions.
HRESULT LoadVirtualNames(IIviDriverSession* session, CRepCapNameTables& names);
// Published physical names of a software module.
HRESULT LoadPhysicalNames(IIviSoftwareModule* module, CRepCapNameTables& names);

}  // namespace kvx::config
