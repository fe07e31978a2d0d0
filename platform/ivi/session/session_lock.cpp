#include "session_lock.hpp"

#include <pthread.h>

#include <chrono>


namespace kvx::ivi {

// The paths without the mutex pair an atomic write of one word with a read
// of the other (owner_ then flags_ when releasing or winning the lock,
// flags_ then owner_ when going to sleep or retiring). Both sides use
// sequentially consistent operations, so at least one of them sees the
// other: a releasing thread always learns of a sleeper or a retirement, and
// a thread that wins the lock always learns of a retirement that could not
// see it.

std::uintptr_t SessionLock::self() noexcept {
    static_assert(sizeof(pthread_t) <= sizeof(std::uintptr_t));
    return static_cast<std::uintptr_t>(pthread_self());
}

void SessionLock::wake_all() {
    // Taking the mutex orders this wake-up after any sleeper's last look at
    // the state, so none can miss it.
    { std::lock_guard guard(mutex_); }
    changed_.notify_all();
}

void SessionLock::start(ViSession vi) {
    std::lock_guard guard(mutex_);
    flags_.fetch_and(~(kRetiring | kHandoff));
    handoff_to_ = 0;
    session_.store(vi, std::memory_order_release);
}

SessionLock::Result SessionLock::lock(ViSession vi) {
    if (session_.load() != vi) return Result::invalid;
    const std::uintptr_t me = self();
    // The holder may go on nesting while a retirement waits for it. Holding
    // the lock keeps the slot's session as it is, so the session just read
    // is the one this thread locked.
    if (owner_.load(std::memory_order_relaxed) == me) {
        ++depth_;
        return Result::ok;
    }
    // One try, and no spinning: a thread that spun until the holder's next
    // gap between two calls would take the lock at every call.
    std::uintptr_t expected = 0;
    if ((flags_.load() & kHandoff) != 0 || !owner_.compare_exchange_strong(expected, me)) return lock_slow(vi, me);
    if ((flags_.load() & kRetiring) != 0 || session_.load() != vi) {
        // Won for a session that is going or gone: give it back.
        owner_.store(0);
        wake_all();
        return Result::invalid;
    }
    depth_ = 1;
    return Result::ok;
}

SessionLock::Result SessionLock::lock_slow(ViSession vi, std::uintptr_t me) {
    std::unique_lock guard(mutex_);
    if (waiting_++ == 0) flags_.fetch_or(kWaiting);
    const auto since = std::chrono::steady_clock::now();
    // Only the waiter a handoff is for may take the lock while it is due.
    const auto take = [&] {
        if ((flags_.load() & kHandoff) != 0 && handoff_to_ != me) return false;
        std::uintptr_t expected = 0;
        return owner_.compare_exchange_strong(expected, me);
    };
    const auto due = since + std::chrono::nanoseconds(kHandoffAfterNs);
    // A waiter asks to be woken at the next release once. Woken, and beaten
    // to the lock by a thread that calls again at once, it sleeps until its
    // handoff is due without asking again, so the holder's releases cost no
    // wake-up meanwhile; from then on every release wakes it and the lock is
    // kept for it.
    bool asked = false;
    Result result;
    for (;;) {
        if (session_.load() != vi || (flags_.load() & kRetiring) != 0) {
            result = Result::invalid;
            break;
        }
        if (take()) {
            result = Result::ok;
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        if (handoff_to_ != me && (flags_.load() & kHandoff) == 0 && now >= due) {
            handoff_to_ = me;
            flags_.fetch_or(kHandoff);
        }
        if (asked && handoff_to_ != me && now < due) {
            changed_.wait_until(guard, due);
            continue;
        }
        // Asks for a wake-up at the next release. A release that did not see
        // the request (kWoken cleared, or kHandoff) has cleared owner_ before
        // it looked, so the second try sees the lock free.
        if (handoff_to_ != me) flags_.fetch_and(~kWoken);
        asked = true;
        if (take()) {
            result = Result::ok;
            break;
        }
        changed_.wait(guard);
    }
    if (result == Result::ok) {
        depth_ = 1;
        if (handoff_to_ == me) {
            handoff_to_ = 0;
            flags_.fetch_and(~kHandoff);
        }
    } else if (handoff_to_ == me) {
        // Leaving without the lock: the handoff goes with this waiter.
        handoff_to_ = 0;
        flags_.fetch_and(~kHandoff);
        changed_.notify_all();
    }
    if (--waiting_ == 0) flags_.fetch_and(~(kWaiting | kWoken));
    return result;
}

SessionLock::Result SessionLock::unlock(ViSession vi) {
    const ViSession current = session_.load();
    if (current != vi) return Result::invalid;
    if (owner_.load(std::memory_order_relaxed) != self()) return Result::not_owner;
    if (--depth_ == 0) {
        owner_.store(0);
        // Sleepers are woken once per look: while one woken sleeper has not
        // looked yet, further releases leave them be. A retirement or a due
        // handoff is woken at every release.
        const unsigned f = flags_.load();
        if ((f & (kRetiring | kHandoff)) != 0 ||
            ((f & kWaiting) != 0 && (f & kWoken) == 0 && (flags_.fetch_or(kWoken) & kWoken) == 0))
            wake_all();
    }
    return Result::ok;
}

SessionLock::Result SessionLock::retire(ViSession vi) {
    std::unique_lock guard(mutex_);
    if (session_.load() != vi || (flags_.load() & kRetiring) != 0) return Result::invalid;
    flags_.fetch_or(kRetiring);
    changed_.notify_all();
    const std::uintptr_t me = self();
    changed_.wait(guard, [&] {
        const std::uintptr_t owner = owner_.load();
        return owner == 0 || owner == me;
    });
    if (owner_.load(std::memory_order_relaxed) == me) {
        depth_ = 0;
        owner_.store(0);
    }
    session_.store(0, std::memory_order_release);
    return Result::ok;
}

}  // namespace kvx::ivi
