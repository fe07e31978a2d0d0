/*
 * Finds slots by handle without a lock, and hands them out and takes them back under the table's
 * mutex. A lookup turns the handle's index into a chunk and an offset. Adding prefers the slot
 * returned longest ago and allocates a chunk when a fresh index first needs one. A slot's lock
 * must be retired before its removal.
 */
#include "session_table.hpp"

#include <bit>

namespace kvx::ivi {
namespace {

struct ChunkPosition {
    unsigned chunk;
    std::uint32_t offset;
};

// Chunk c starts at index kFirstChunk * (2^c - 1).
template <std::uint32_t kFirstChunk>
ChunkPosition position(std::uint32_t index) noexcept {
    // Index 200: q is 200 / 64 + 1 = 4, so the chunk is 2 and the offset 200 - 64 * 3 = 8.
    const std::uint32_t q = index / kFirstChunk + 1;
    const unsigned chunk = static_cast<unsigned>(std::bit_width(q)) - 1;
    return {chunk, index - kFirstChunk * ((std::uint32_t{1} << chunk) - 1)};
}

}  // namespace

SessionTable& SessionTable::instance() {
    // Never destroyed: sessions may still be used by threads that outlive
    // static destruction at process exit.
    static SessionTable* table = new SessionTable;
    return *table;
}

SessionSlot* SessionTable::at(std::uint32_t index) const noexcept {
    const ChunkPosition p = position<kFirstChunk>(index);
    // The highest 64 index values a handle can carry fall in chunk 14, which does not exist.
    if (p.chunk >= kChunks) return nullptr;
    SessionSlot* chunk = chunks_[p.chunk].load(std::memory_order_acquire);
    return chunk == nullptr ? nullptr : chunk + p.offset;
}

SessionSlot* SessionTable::make(std::uint32_t index) {
    const ChunkPosition p = position<kFirstChunk>(index);
    std::atomic<SessionSlot*>& chunk = chunks_[p.chunk];
    // add() holds mutex_, so relaxed reads suffice here; the release store pairs with the acquire
    // in at(), which runs without the mutex.
    if (chunk.load(std::memory_order_relaxed) == nullptr)
        chunk.store(new SessionSlot[kFirstChunk << p.chunk], std::memory_order_release);
    return chunk.load(std::memory_order_relaxed) + p.offset;
}

SessionSlot* SessionTable::slot(ViSession vi) const noexcept {
    const std::uint32_t index = vi & kIndexMask;
    return index == 0 ? nullptr : at(index);
}

ViSession SessionTable::add() {
    std::lock_guard guard(mutex_);
    SessionSlot* s = nullptr;
    std::uint32_t index = free_head_;
    if (index != 0) {
        s = at(index);
        free_head_ = s->next_free;
        if (free_head_ == 0) free_tail_ = 0;
        s->next_free = 0;
    } else {
        if (fresh_ > kLastIndex) return 0;
        s = make(fresh_);
        index = fresh_++;
    }
    const ViSession vi = (s->generation << kIndexBits) | index;
    // remove() left data and error empty.
    s->lock.start(vi);
    return vi;
}

void SessionTable::remove(ViSession vi, SessionSlot& s) noexcept {
    {
        std::lock_guard guard(s.state_mutex);
        s.data.store(nullptr, std::memory_order_release);
        s.error = ErrorRecord{};  // gives its text's memory back
    }
    const std::uint32_t generation = vi >> kIndexBits;
    // Generation 4095 is the last, so the slot stays off the free list.
    if (generation + 1 == kGenerations) return;  // every handle of this slot has been used
    const std::uint32_t index = vi & kIndexMask;
    std::lock_guard guard(mutex_);
    s.generation = generation + 1;
    if (free_tail_ == 0)
        free_head_ = index;
    else
        at(free_tail_)->next_free = index;
    free_tail_ = index;
}

}  // namespace kvx::ivi
