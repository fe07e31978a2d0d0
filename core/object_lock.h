#pragma once
// The lock of a driver or instance object. It is recursive, because a member
// may call another member of the same object through its COM entry on the
// same thread, and it is quick to hand over: a thread that finds it taken
// spins a short while before it sleeps, so that threads calling one session
// in turn pass the lock between them without a sleep and a wake-up at each
// call. The sleeping side is a futex word (C++20 atomic wait): 0 free,
// 1 taken, 2 taken with sleepers.

#include <atomic>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace kvx {

class CObjectLock {
public:
    CObjectLock() = default;
    CObjectLock(const CObjectLock&) = delete;
    CObjectLock& operator=(const CObjectLock&) = delete;

    void lock() noexcept {
        const std::thread::id me = std::this_thread::get_id();
        // Only this thread ever stores its own id, so a match is never stale.
        if (owner_.load(std::memory_order_relaxed) == me) {
            ++depth_;
            return;
        }
        Acquire();
        owner_.store(me, std::memory_order_relaxed);
        depth_ = 1;
    }

    void unlock() noexcept {
        if (--depth_ != 0) return;
        owner_.store(std::thread::id(), std::memory_order_relaxed);
        if (state_.exchange(0, std::memory_order_release) == 2) state_.notify_one();
    }

private:
    static constexpr int kSpins = 200;

    static void Pause() noexcept {
#if defined(__x86_64__) || defined(__i386__)
        _mm_pause();
#else
        std::this_thread::yield();
#endif
    }

    void Acquire() noexcept {
        for (int i = 0; i < kSpins; ++i) {
            int expected = 0;
            if (state_.load(std::memory_order_relaxed) == 0 &&
                state_.compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
                return;
            Pause();
        }
        // Marked as having sleepers from here on, so that the unlock wakes one.
        while (state_.exchange(2, std::memory_order_acquire) != 0) state_.wait(2, std::memory_order_relaxed);
    }

    std::atomic<int> state_{0};
    std::atomic<std::thread::id> owner_{};
    unsigned depth_ = 0;  // touched by the owner only
};

}  // namespace kvx
