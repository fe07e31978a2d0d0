#include "session_lock.hpp"

#include <pthread.h>

#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace kvx::ivi {

// The paths without the mutex pair an atomic write of one word with a read
// of the other (owner_ then flags_ when releasing or winning the lock,
// flags_ then owner_ when going to sleep or retiring). Both sides use
// sequentially consistent operations, so at least one of them sees the
// other: a releasing thread always learns of a sleeper or a retirement, and
// a thread that wins the lock always learns of a retirement that could not
// see it.

namespace {

constexpr int kSpins = 200;

void pause() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

}  // namespace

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
    flags_.fetch_and(~kRetiring);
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
    // A lock held for a moment (the C layer holds it only to find the
    // driver) is waited for by spinning: sleeping at every handover between
    // two threads that call one session in turn would make each call cost a
    // wake-up.
    for (int spin = 0;; ++spin) {
        std::uintptr_t expected = 0;
        if (owner_.load(std::memory_order_relaxed) == 0 && owner_.compare_exchange_strong(expected, me)) break;
        if (spin == kSpins) return lock_slow(vi, me);
        pause();
    }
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
    Result result;
    for (;;) {
        if (session_.load() != vi || (flags_.load() & kRetiring) != 0) {
            result = Result::invalid;
            break;
        }
        std::uintptr_t expected = 0;
        if (owner_.compare_exchange_strong(expected, me)) {
            depth_ = 1;
            result = Result::ok;
            break;
        }
        changed_.wait(guard);
    }
    if (--waiting_ == 0) flags_.fetch_and(~kWaiting);
    return result;
}

SessionLock::Result SessionLock::unlock(ViSession vi) {
    const ViSession current = session_.load();
    if (current != vi) return Result::invalid;
    if (owner_.load(std::memory_order_relaxed) != self()) return Result::not_owner;
    if (--depth_ == 0) {
        owner_.store(0);
        if (flags_.load() != 0) wake_all();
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
