// Process-wide table of IVI sessions, built for lookups: every C call of the
// driver looks its session up several times, while sessions are created and
// disposed rarely.
//
// A handle names a slot (low bits) and the slot's generation (high bits), so
// a lookup is an index into an array of slots without any lock. Slots are
// never freed, only handed to a later session once their session is gone,
// so a thread holding a stale handle always reads valid memory; every
// operation checks that the slot still serves the session it names (see
// SessionLock) and refuses it otherwise. A handle is still never handed out
// twice: each use of a slot has its own generation, and a slot whose
// generations are used up is not used again.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "error_record.hpp"
#include "session_lock.hpp"

namespace kvx::ivi {

// Aligned so that sessions used by different threads share no cache line.
struct alignas(64) SessionSlot {
    SessionLock lock;  // also says which session uses the slot
    // Written under state_mutex after checking the session; read without
    // a lock, checking the session before and after.
    std::atomic<void*> data{nullptr};
    std::mutex state_mutex;  // guards error, and data's writers
    ErrorRecord error;
    // Guarded by the table's mutex.
    std::uint32_t generation = 0;
    std::uint32_t next_free = 0;
};

class SessionTable {
public:
    static SessionTable& instance();

    // A new handle, or 0 when the handle space is used up.
    ViSession add();
    // The slot that vi names, whichever session uses it now; null when no
    // handle handed out so far names it.
    SessionSlot* slot(ViSession vi) const noexcept;
    // Empties the slot of vi, whose lock retire() has just ended, and lets
    // a later session use it.
    void remove(ViSession vi, SessionSlot& slot) noexcept;

private:
    static constexpr unsigned kIndexBits = 20;
    static constexpr std::uint32_t kIndexMask = (std::uint32_t{1} << kIndexBits) - 1;
    static constexpr std::uint32_t kGenerations = std::uint32_t{1} << (32 - kIndexBits);
    // Chunk c holds kFirstChunk << c slots; 14 chunks hold nearly every
    // index the handle has room for.
    static constexpr std::uint32_t kFirstChunk = 64;
    static constexpr unsigned kChunks = 14;
    static constexpr std::uint32_t kLastIndex = kFirstChunk * ((std::uint32_t{1} << kChunks) - 1) - 1;
    static_assert(kLastIndex <= kIndexMask);

    SessionTable() = default;
    SessionSlot* at(std::uint32_t index) const noexcept;
    SessionSlot* make(std::uint32_t index);

    std::atomic<SessionSlot*> chunks_[kChunks] = {};
    std::mutex mutex_;         // guards adding and removing, and the fields below
    std::uint32_t fresh_ = 1;  // next slot never used; index 0 is never used, so no handle is 0
    std::uint32_t free_head_ = 0, free_tail_ = 0;  // slots to use again, oldest first
};

}  // namespace kvx::ivi
