/*
 * Keeps at most one string per session in a process-wide map shared by all threads. A single mutex
 * guards the map, and the counter beside it changes only under that mutex, following the number of
 * keys. Taking and dropping read the counter first and go on to the lock only when it is not zero.
 */
#include "ivic/held_entries.h"

#include <atomic>
#include <mutex>
#include <new>
#include <unordered_map>

namespace kvx::ivic {
namespace {

struct Held {
    std::mutex lock;
    std::unordered_map<ViSession, std::string> entries;
    // Lets the common case, nothing held anywhere, pass without the lock.
    std::atomic<std::size_t> count{0};
};

Held& Entries() noexcept {
    static Held held;
    return held;
}

}  // namespace

bool TakeHeldEntry(ViSession vi, std::string& out) noexcept {
    Held& h = Entries();
    if (h.count.load(std::memory_order_acquire) == 0) return false;
    std::lock_guard<std::mutex> guard(h.lock);
    auto it = h.entries.find(vi);
    if (it == h.entries.end()) return false;
    out = std::move(it->second);
    h.entries.erase(it);
    h.count.fetch_sub(1, std::memory_order_release);
    return true;
}

bool HoldEntry(ViSession vi, std::string&& entry) noexcept {
    Held& h = Entries();
    std::lock_guard<std::mutex> guard(h.lock);
    try {
        // When vi already has an entry, try_emplace leaves `entry` unmoved, and the count stays in
        // step because only a new key raises it.
        auto [it, inserted] = h.entries.try_emplace(vi, std::move(entry));
        if (inserted) h.count.fetch_add(1, std::memory_order_release);
        return inserted;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void DropHeldEntry(ViSession vi) noexcept {
    Held& h = Entries();
    if (h.count.load(std::memory_order_acquire) == 0) return;
    std::lock_guard<std::mutex> guard(h.lock);
    if (h.entries.erase(vi) != 0) h.count.fetch_sub(1, std::memory_order_release);
}

}  // namespace kvx::ivic
