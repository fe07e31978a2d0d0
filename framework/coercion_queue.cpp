/*
 * Appends texts at the back of a deque and takes them from the front, turning a failed allocation
 * in Add into a false result.
 */
#include "framework/coercion_queue.h"

#include <new>
#include <utility>

namespace kvx {

bool CCoercionRecordQueue::Add(std::string_view record) noexcept {
    if (limit_ == 0) return true;
    try {
        // The copy is made before the queue is touched, so a failure here loses nothing.
        std::string text(record);
        records_.push_back(std::move(text));
    } catch (const std::bad_alloc&) {
        return false;
    }
    while (records_.size() > limit_) records_.pop_front();
    return true;
}

std::string CCoercionRecordQueue::Next(bool recordCoercions) noexcept {
    if (!recordCoercions || records_.empty()) return {};
    std::string oldest = std::move(records_.front());
    records_.pop_front();
    return oldest;
}

}  // namespace kvx
