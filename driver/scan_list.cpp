/*
 * Keeps channel membership as one flag per index plus a running count, and a cached copy that
 * answers only after a Store.
 */
#include "driver/scan_list.h"

namespace kvx {

void CScanList::Clear() noexcept {
    flags_.fill(0);
    count_ = 0;
}

void CScanList::Set(int index, bool member) noexcept {
    // Returning when nothing changes keeps the count exact: adding index 5 twice counts it once.
    if (!InRange(index) || (flags_[index] != 0) == member) return;
    flags_[index] = member ? 1 : 0;
    count_ += member ? 1 : -1;
}

int CScanList::MemberIndexes(std::int32_t* out) const noexcept {
    int written = 0;
    // Stopping at count_ keeps the writes within the caller's Count() entries.
    for (int i = 0; i < kSize && written < count_; ++i) {
        if (flags_[i] != 0) out[written++] = i;
    }
    return written;
}

bool CScanListCache::Load(CScanList& out) const noexcept {
    if (!valid_) return false;
    out = list_;
    return true;
}

void CScanListCache::Store(const CScanList& list) noexcept {
    list_ = list;
    valid_ = true;
}

void CScanListCache::Update(int index, bool member) noexcept {
    if (valid_) list_.Set(index, member);
}

bool CScanListCache::Test(int index, bool member) const noexcept { return valid_ && list_.IsMember(index) == member; }

}  // namespace kvx
