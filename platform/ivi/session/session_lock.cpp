#include "session_lock.hpp"

namespace kvx::ivi {

SessionLock::Result SessionLock::lock() {
    std::unique_lock guard(mutex_);
    const auto self = std::this_thread::get_id();
    if (retired_) return Result::retired;
    // The holder may go on nesting while a retirement waits for it.
    if (depth_ > 0 && owner_ == self) {
        ++depth_;
        return Result::ok;
    }
    released_.wait(guard, [this] { return retiring_ || depth_ == 0; });
    if (retiring_) return Result::retired;
    owner_ = self;
    depth_ = 1;
    return Result::ok;
}

SessionLock::Result SessionLock::unlock() {
    std::lock_guard guard(mutex_);
    if (retired_) return Result::retired;
    if (depth_ == 0 || owner_ != std::this_thread::get_id()) return Result::not_owner;
    if (--depth_ == 0) {
        owner_ = std::thread::id();
        released_.notify_all();
    }
    return Result::ok;
}

SessionLock::Result SessionLock::retire() {
    std::unique_lock guard(mutex_);
    if (retiring_) return Result::retired;
    retiring_ = true;
    released_.notify_all();
    const auto self = std::this_thread::get_id();
    released_.wait(guard, [&] { return depth_ == 0 || owner_ == self; });
    retired_ = true;
    depth_ = 0;
    owner_ = std::thread::id();
    return Result::ok;
}

}  // namespace kvx::ivi
