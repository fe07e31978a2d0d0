#pragma once
// The repeated-capability instances a C selector argument names: the
// selector is expanded into instance names, and each name is resolved by the
// Item member of the driver's collection of that kind (which also knows the
// virtual names of the session's configuration).

#include <kvxcom/comptr.hpp>

#include <exception>
#include <string>
#include <vector>

#include "Kelvix.h"
#include "ivic/repcaps_selector.h"
#include "ivic/frame.h"

namespace kvx::ivic {

// The collection whose Item hands out instances as Item.
template <class Item>
struct CollectionOf;

#define KVX_IVIC_COLLECTION(ItemItf, CollectionItf, member)                   \
    template <>                                                               \
    struct CollectionOf<ItemItf> {                                            \
        using Itf = CollectionItf;                                            \
        static HRESULT Item(Itf* c, BSTR name, ItemItf** item) noexcept {     \
            return c->member(name, item);                                     \
        }                                                                     \
    };
KVX_IVIC_COLLECTION(IKelvixChannel, IKelvixChannels, get_Item)
KVX_IVIC_COLLECTION(IKelvixChannel2, IKelvixChannels2, get_Item2)
KVX_IVIC_COLLECTION(IKelvixDigitalIOChannel, IKelvixDigitalIOChannels, get_Item)
KVX_IVIC_COLLECTION(IKelvixTriggerBusChannel, IKelvixTriggerBusChannels, get_Item)
KVX_IVIC_COLLECTION(IIviLxiSyncArmSource, IIviLxiSyncArmSources, get_Item)
KVX_IVIC_COLLECTION(IIviLxiSyncArmAlarm, IIviLxiSyncArmAlarms, get_Item)
KVX_IVIC_COLLECTION(IIviLxiSyncTriggerSource, IIviLxiSyncTriggerSources, get_Item)
KVX_IVIC_COLLECTION(IIviLxiSyncTriggerAlarm, IIviLxiSyncTriggerAlarms, get_Item)
KVX_IVIC_COLLECTION(IIviLxiSyncEvent, IIviLxiSyncEvents, get_Item)
#undef KVX_IVIC_COLLECTION

// Fills `items` with the instances `selector` names, in selector order. All
// names are resolved before the caller acts on any instance, so a bad name
// anywhere in the selector leaves every instance untouched. Failures:
// the selector errors (session error set by the expansion), or the first
// failing Item, converted for the session. On success `items` is not empty,
// since every selector, the empty one included, names at least one path.
template <class Item>
ViStatus SelectInstances(Frame& f, ViConstString selector, bool allowRanges,
                         std::vector<com::ComPtr<Item>>& items) noexcept {
    using Collection = CollectionOf<Item>;
    items.clear();
    if (f.failed()) return f.status();
    std::vector<std::string> names;
    if (const ViStatus st = ExpandSessionSelector(f.vi(), selector, allowRanges, names); st != VI_SUCCESS) return st;
    com::ComPtr<typename Collection::Itf> collection;
    if (const ViStatus st = f.Find(&collection); st != VI_SUCCESS) return st;
    try {
        items.reserve(names.size());
        for (const std::string& name : names) {
            const com::BStr text = com::BStr::FromUtf8(name);
            if (text.IsNull()) {
                OutOfMemory(f);
                return f.status();
            }
            com::ComPtr<Item> item;
            const ViStatus st = f.Convert(Collection::Item(collection.Get(), text.Get(), item.GetAddressOf()));
            if (st != VI_SUCCESS) return st;
            items.push_back(std::move(item));
        }
    } catch (const std::exception&) {
        items.clear();
        OutOfMemory(f);
        return f.status();
    }
    return VI_SUCCESS;
}

}  // namespace kvx::ivic
