/*
 * Builds the two-level index from attribute identifier to entry and makes the checks an accessor
 * must pass before its operation runs. Entries are sorted first, then pages and slots are filled
 * with positions counted from 1, so that 0 can mean absent. The map is made on first use and
 * shared by later calls. An unknown identifier, a wrong type and a missing operation are refused
 * in that order.
 */
#include "ivic/attribute_table.h"

#include <kvx.h>

#include <algorithm>
#include <new>
#include <string_view>

#include "ivic/status.h"

namespace kvx::ivic {
namespace {

constexpr ViStatus kUnknownAttribute = KVX_ERROR_INVALID_ATTRIBUTE;
constexpr ViStatus kWrongType = KVX_ERROR_INVALID_TYPE;
constexpr ViStatus kReadOnly = KVX_ERROR_ATTRIBUTE_NOT_WRITABLE;
constexpr ViStatus kWriteOnly = KVX_ERROR_ATTRIBUTE_NOT_READABLE;

}  // namespace

AttributeType TypeOf(const CIviCAttribute& a) noexcept {
    return std::visit([](const auto& ops) { return kTypeOf<std::decay_t<decltype(ops)>>; }, a.ops);
}

CIviCAttributeMap::CIviCAttributeMap(std::vector<Entry> entries) : entries_(std::move(entries)) {
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.first < b.first; });
    // With no entries, front and back would be undefined; pages_ stays empty and Find returns null
    // for every identifier.
    if (entries_.empty()) return;
    firstPage_ = entries_.front().first >> kPageBits;
    pages_.assign((entries_.back().first >> kPageBits) - firstPage_ + 1, 0);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const ViAttr id = entries_[i].first;
        std::uint32_t& page = pages_[(id >> kPageBits) - firstPage_];
        if (page == 0) {
            slots_.resize(slots_.size() + kPageSize, 0);
            page = static_cast<std::uint32_t>(slots_.size() / kPageSize);
        }
        // With firstPage_ 0x10 and page number 3, identifier 0x1234 goes through pages_[2] to slot
        // 2 * 256 + 0x34 = 564.
        slots_[(std::size_t{page} - 1) * kPageSize + (id & (kPageSize - 1))] = static_cast<std::uint32_t>(i + 1);
    }
}

const CIviCAttributeMap* CIviCAttributeManager::Map() noexcept {
    // A throwing initialiser leaves the map unfilled, and the next call
    // fills it again; once filled it is only read.
    try {
        static const CIviCAttributeMap map(DriverAttributes());
        return &map;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

ViStatus CIviCAttributeManager::Check(ViSession vi, ViAttr id, AttributeType type, bool get,
                                      const CIviCAttribute** found) noexcept {
    const CIviCAttributeMap* map = Map();
    if (map == nullptr) return SessionError(vi, IVI_ERROR_OUT_OF_MEMORY, "Could not allocate necessary memory.");
    const CIviCAttribute* a = map->Find(id);
    if (a == nullptr) return StatusError(vi, kUnknownAttribute);
    if (TypeOf(*a) != type) return StatusError(vi, kWrongType);
    const bool present =
        std::visit([get](const auto& ops) { return get ? ops.get != nullptr : ops.set != nullptr; }, a->ops);
    // The codes look crossed but are not: a missing get means the attribute is write-only.
    if (!present) return StatusError(vi, get ? kWriteOnly : kReadOnly);
    *found = a;
    return VI_SUCCESS;
}

}  // namespace kvx::ivic
