#pragma once
// Per-object store of simulated property values, keyed by
// "<interface>.<property>" ("IKelvixArm.ArmCount"). Entries are created on
// first use and owned by the store. Lookups take a string_view and allocate
// nothing once the entry exists, because the entry frame looks a value up on
// every simulated property call. The callers' keys are literals, so each
// call site passes the same characters at the same address every time: a
// small table by that address remembers the entry last found for it, and a
// look-up whose address is remembered compares the key instead of hashing
// it. Not locked: its object's lock guards it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>

#include "framework/cache_entry.h"

namespace kvx {

class CSimulatedValueStore {
public:
    // The entry of `key`, created invalid when absent. nullptr when memory
    // runs out, or when the key already holds an entry of another type.
    template <class T>
    CCacheEntry<T>* FindOrCreate(std::string_view key) noexcept {
        CCacheEntryBase* e = FindOrCreateSlot(key, TypeTag<T>(), &MakeEntry<T>);
        return static_cast<CCacheEntry<T>*>(e);
    }

    // The entry of `key` when it exists with that type, else nullptr.
    template <class T>
    CCacheEntry<T>* Find(std::string_view key) const noexcept {
        return static_cast<CCacheEntry<T>*>(FindSlot(key, TypeTag<T>()));
    }

    // Invalidates every entry; the entries stay and read as empty.
    void InvalidateAll() noexcept;
    // Removes every entry.
    void Clear() noexcept;
    std::size_t Size() const noexcept { return entries_.size(); }

private:
    using Tag = const void*;
    using Factory = CCacheEntryBase* (*)();

    template <class T>
    static Tag TypeTag() noexcept {
        static const char tag = 0;
        return &tag;
    }
    template <class T>
    static CCacheEntryBase* MakeEntry() {
        return new CCacheEntry<T>();
    }

    CCacheEntryBase* FindOrCreateSlot(std::string_view key, Tag tag, Factory make) noexcept;
    CCacheEntryBase* FindSlot(std::string_view key, Tag tag) const noexcept;

    struct Slot {
        Tag tag;
        std::unique_ptr<CCacheEntryBase> entry;
    };
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    using Map = std::unordered_map<std::string, Slot, KeyHash, std::equal_to<>>;

    // The element found for key, through the table of recent addresses.
    Map::value_type* Lookup(std::string_view key) const noexcept;

    static constexpr std::size_t kRecent = 32;
    static std::size_t RecentIndex(const char* p) noexcept {
        return (reinterpret_cast<std::uintptr_t>(p) >> 3) % kRecent;
    }

    Map entries_;
    // Elements of entries_ (which never move while they exist) by the
    // address of the key last used to find them; emptied by Clear.
    mutable Map::value_type* recent_[kRecent] = {};
};

}  // namespace kvx
