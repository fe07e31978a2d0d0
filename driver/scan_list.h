#pragma once
// The scan list: the set of channels one scan measures, held by library
// channel index (0..50). CScanList is a value; CScanListCache is the driver
// object's copy of the instrument's list, the only channel setting the
// driver keeps itself (in simulation the only scan list there is).

#include <array>
#include <cstdint>

namespace kvx {

class CScanList {
public:
    static constexpr int kSize = 51;  // library channel indexes 0..50

    CScanList() noexcept { Clear(); }
    CScanList(const CScanList&) noexcept = default;
    CScanList& operator=(const CScanList&) noexcept = default;
    virtual ~CScanList() = default;

    void Clear() noexcept;
    // Out-of-range indexes change nothing; the count follows the flags.
    void Set(int index, bool member) noexcept;
    void Add(int index) noexcept { Set(index, true); }
    bool IsMember(int index) const noexcept { return InRange(index) && flags_[index] != 0; }
    std::int32_t Count() const noexcept { return count_; }

    // Writes the member indexes in ascending order into `out` (room for
    // Count() entries); answers how many were written.
    int MemberIndexes(std::int32_t* out) const noexcept;

    static constexpr bool InRange(int index) noexcept { return index >= 0 && index < kSize; }

private:
    std::array<std::uint8_t, kSize> flags_;
    std::int32_t count_;
};

class CScanListCache {
public:
    bool IsValid() const noexcept { return valid_; }
    // Copies the cached list out; false (and `out` untouched) while invalid.
    bool Load(CScanList& out) const noexcept;
    void Store(const CScanList& list) noexcept;
    // Sets or clears one flag of a valid cache; nothing while invalid.
    void Update(int index, bool member) noexcept;
    // True only while valid and the flag of `index` equals `member`; an index
    // outside 0..50 reads as not a member.
    bool Test(int index, bool member) const noexcept;
    void Clear() noexcept { valid_ = false; }

private:
    CScanList list_;
    bool valid_ = false;
};

}  // namespace kvx
