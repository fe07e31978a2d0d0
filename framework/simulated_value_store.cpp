#include "framework/simulated_value_store.h"

namespace kvx {

CCacheEntryBase* CSimulatedValueStore::FindSlot(std::string_view key, Tag tag) const noexcept {
    auto it = entries_.find(key);
    if (it == entries_.end() || it->second.tag != tag) return nullptr;
    return it->second.entry.get();
}

CCacheEntryBase* CSimulatedValueStore::FindOrCreateSlot(std::string_view key, Tag tag, Factory make) noexcept {
    auto it = entries_.find(key);
    if (it != entries_.end()) return it->second.tag == tag ? it->second.entry.get() : nullptr;
    try {
        std::unique_ptr<CCacheEntryBase> entry(make());
        CCacheEntryBase* raw = entry.get();
        entries_.emplace(std::string(key), Slot{tag, std::move(entry)});
        return raw;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void CSimulatedValueStore::InvalidateAll() noexcept {
    for (auto& [key, slot] : entries_) slot.entry->Invalidate();
}

void CSimulatedValueStore::Clear() noexcept { entries_.clear(); }

}  // namespace kvx
