// Re-entrant lock of one session-table slot, and the handle of the session
// that uses the slot now. Every operation names the session it is meant for
// and is refused (`invalid`) when the slot serves another session or none,
// so a thread with a stale handle can never lock, unlock or retire the lock
// of a later session in the same slot.
//
// Unlike std::recursive_mutex it knows its owner, so that an unlock by a
// thread without the lock is refused instead of being undefined, and it can
// be retired when the session goes away so that waiting threads give up
// instead of waiting forever.
//
// Every C call of the driver holds this lock for the call, so taking a free
// lock and releasing one that nobody waits for are a single atomic operation
// each; the mutex and condition variable are only used by threads that have
// to wait, by the releases that must wake them, and by the changes of
// session.
//
// Threads that share a session hand it over in turns, not at every call: a
// thread that finds the lock taken sleeps at once, and the holder, once it
// has woken a sleeper, goes on calling without waking another until that
// sleeper has looked and gone back to sleep. A caller that has waited longer
// than kHandoffAfter makes the lock its own at the next release, so no thread
// waits for long behind one that calls without a pause. Passing the lock at
// every call instead would move the session's whole state between
// processors each time, and two threads would do fewer calls together than
// one alone.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "ivi/ivitypes.h"

namespace kvx::ivi {

class SessionLock {
public:
    enum class Result { ok, invalid, not_owner };

    // The session now using the slot (0: none).
    ViSession session() const noexcept { return session_.load(std::memory_order_acquire); }
    // Hands the free, unlocked slot to a new session.
    void start(ViSession vi);

    // Blocks until this thread owns the lock or the lock is being retired.
    Result lock(ViSession vi);
    Result unlock(ViSession vi);
    // Refuses every further lock by other threads at once (their waits end
    // with `invalid`), waits until the current holder, if it is another
    // thread, has released the lock, then ends the session: from then on
    // every operation naming vi is `invalid`. Only the first caller gets `ok`.
    Result retire(ViSession vi);

private:
    // Nonzero and distinct for every live thread.
    static std::uintptr_t self() noexcept;
    Result lock_slow(ViSession vi, std::uintptr_t me);
    void wake_all();

    static constexpr unsigned kWaiting = 1;   // some thread sleeps in lock_slow
    static constexpr unsigned kRetiring = 2;  // retire() has begun
    static constexpr unsigned kWoken = 4;     // a sleeper was woken and has not looked yet
    static constexpr unsigned kHandoff = 8;   // the next release goes to handoff_to_
    // How long a waiter lets threads that do not wait take the lock before it.
    static constexpr long long kHandoffAfterNs = 500'000;

    // Changed under mutex_ only.
    std::atomic<ViSession> session_{0};
    // The holder's token, or 0. Only the holder clears it (a thread that
    // wins it for a session that is gone gives it back at once), so a thread
    // reading its own token knows it holds the lock.
    std::atomic<std::uintptr_t> owner_{0};
    std::atomic<unsigned> flags_{0};
    unsigned depth_ = 0;    // touched by the holder only
    unsigned waiting_ = 0;  // threads in lock_slow; guarded by mutex_
    std::uintptr_t handoff_to_ = 0;  // the waiter kHandoff serves; guarded by mutex_
    std::mutex mutex_;
    std::condition_variable changed_;
};

}  // namespace kvx::ivi
