#pragma once
// Queue of coercion records (texts), read oldest first. The driver coerces no
// value today, so it stays empty in practice; it exists so that
// GetNextCoercionRecord has its defined answers and a future coercion has a
// place to go. Bounded: once the limit is reached the oldest record gives
// way to the newest.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace kvx {

class CCoercionRecordQueue {
public:
    static constexpr std::size_t kDefaultLimit = 1000;

    explicit CCoercionRecordQueue(std::size_t limit = kDefaultLimit) noexcept : limit_(limit) {}

    // False when memory ran out (the queue is then unchanged).
    bool Add(std::string_view record) noexcept;
    // With recording off, or with no record queued, an empty text; otherwise
    // the oldest record, removed from the queue.
    std::string Next(bool recordCoercions) noexcept;
    void Clear() noexcept { records_.clear(); }
    std::size_t Size() const noexcept { return records_.size(); }
    std::size_t Limit() const noexcept { return limit_; }

private:
    std::size_t limit_;
    std::deque<std::string> records_;
};

}  // namespace kvx
