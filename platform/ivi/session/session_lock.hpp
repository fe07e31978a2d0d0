// Re-entrant lock of one IVI session. Unlike std::recursive_mutex it knows
// its owner, so that an unlock by a thread without the lock is refused
// instead of being undefined, and it can be retired when the session goes
// away so that waiting threads give up instead of waiting forever.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace kvx::ivi {

class SessionLock {
public:
    enum class Result { ok, retired, not_owner };

    // Blocks until this thread owns the lock or the lock is being retired.
    Result lock();
    Result unlock();
    // Refuses every further lock by other threads at once (their waits end
    // with `retired`), waits until the current holder, if it is another
    // thread, has released the lock, then retires it for good. Only the
    // first caller gets `ok`.
    Result retire();

private:
    std::mutex mutex_;
    std::condition_variable released_;
    std::thread::id owner_;
    unsigned depth_ = 0;
    bool retiring_ = false;
    bool retired_ = false;
};

}  // namespace kvx::ivi
