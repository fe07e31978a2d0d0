/*
 * Finds and creates typed cache entries in a hash map, with a small table of recently found
 * elements in front of it. Finding and creating both start in Lookup and then compare the stored
 * type tag, so the header's static_cast is reached only with the type the entry was made for.
 * Pointers in the table stay good until Clear, since nothing else removes elements.
 */
#include "framework/simulated_value_store.h"

namespace kvx {

CSimulatedValueStore::Map::value_type* CSimulatedValueStore::Lookup(std::string_view key) const noexcept {
    // Different keys can share a place: addresses 0x1000 and 0x1100 both give index 0 (512 % 32
    // and 544 % 32). That is why the key itself is compared before the remembered element is used.
    Map::value_type*& recent = recent_[RecentIndex(key.data())];
    if (recent != nullptr && std::string_view(recent->first) == key) return recent;
    auto it = const_cast<Map&>(entries_).find(key);
    if (it == entries_.end()) return nullptr;
    recent = &*it;
    return recent;
}

CCacheEntryBase* CSimulatedValueStore::FindSlot(std::string_view key, Tag tag) const noexcept {
    const Map::value_type* e = Lookup(key);
    if (e == nullptr || e->second.tag != tag) return nullptr;
    return e->second.entry.get();
}

CCacheEntryBase* CSimulatedValueStore::FindOrCreateSlot(std::string_view key, Tag tag, Factory make) noexcept {
    if (const Map::value_type* e = Lookup(key)) return e->second.tag == tag ? e->second.entry.get() : nullptr;
    try {
        std::unique_ptr<CCacheEntryBase> entry(make());
        // Taken before the move below empties `entry`.
        CCacheEntryBase* raw = entry.get();
        const auto it = entries_.emplace(std::string(key), Slot{tag, std::move(entry)}).first;
        recent_[RecentIndex(key.data())] = &*it;
        return raw;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void CSimulatedValueStore::InvalidateAll() noexcept {
    for (auto& [key, slot] : entries_) slot.entry->Invalidate();
}

void CSimulatedValueStore::Clear() noexcept {
    // The table goes first, because a pointer left behind would make the next Lookup read a
    // destroyed element.
    for (Map::value_type*& r : recent_) r = nullptr;
    entries_.clear();
}

}  // namespace kvx
