#pragma once
// The numbered attributes of the C interface. Each entry says what C type
// an attribute has and which operation reads or writes it; the operations
// reach one COM property each (attribute_operations.h), so nothing of an
// attribute's value is kept on the C side.

#include <ivi/ivitypes.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

namespace kvx::ivic {

// The type codes of the C attribute model.
enum class AttributeType : ViInt32 { Int32 = 1, Real64 = 3, Boolean = 4, Session = 5, String = 6 };

// The get and set operations of an attribute of C type T; either may be
// missing (write-only, read-only). They take the accessor's arguments after
// the attribute identifier.
template <class T>
struct AttributeOps {
    ViStatus (*get)(ViSession vi, ViConstString repCap, T* value) noexcept = nullptr;
    ViStatus (*set)(ViSession vi, ViConstString repCap, T value) noexcept = nullptr;
};
struct StringAttributeOps {
    ViStatus (*get)(ViSession vi, ViConstString repCap, ViInt32 bufferSize, ViChar value[]) noexcept = nullptr;
    ViStatus (*set)(ViSession vi, ViConstString repCap, ViConstString value) noexcept = nullptr;
};

// One attribute: which alternative is held is its type.
struct CIviCAttribute {
    std::variant<AttributeOps<ViInt32>, AttributeOps<ViReal64>, AttributeOps<ViBoolean>, AttributeOps<ViSession>,
                 StringAttributeOps>
        ops;
};

// The C type of the values an accessor passes, by its ops type.
template <class Ops>
inline constexpr AttributeType kTypeOf = AttributeType::String;
template <>
inline constexpr AttributeType kTypeOf<AttributeOps<ViInt32>> = AttributeType::Int32;
template <>
inline constexpr AttributeType kTypeOf<AttributeOps<ViReal64>> = AttributeType::Real64;
template <>
inline constexpr AttributeType kTypeOf<AttributeOps<ViBoolean>> = AttributeType::Boolean;
template <>
inline constexpr AttributeType kTypeOf<AttributeOps<ViSession>> = AttributeType::Session;

AttributeType TypeOf(const CIviCAttribute& a) noexcept;

// Identifier to attribute. The identifiers come in a few dense runs (the
// inherent, class and instrument-specific ranges), so an identifier is
// found by two indexings without a search: its high bits choose a page of
// kPageSize slots, its low bits the slot, which holds the entry's position.
class CIviCAttributeMap {
public:
    using Entry = std::pair<ViAttr, CIviCAttribute>;
    explicit CIviCAttributeMap(std::vector<Entry> entries);
    const CIviCAttribute* Find(ViAttr id) const noexcept {
        const ViAttr top = (id >> kPageBits) - firstPage_;
        if (top >= pages_.size() || pages_[top] == 0) return nullptr;
        const std::uint32_t slot = slots_[(std::size_t{pages_[top]} - 1) * kPageSize + (id & (kPageSize - 1))];
        return slot != 0 ? &entries_[slot - 1u].second : nullptr;
    }

private:
    static constexpr unsigned kPageBits = 8;
    static constexpr ViAttr kPageSize = ViAttr{1} << kPageBits;

    std::vector<Entry> entries_;
    ViAttr firstPage_ = 0;               // high bits of the lowest identifier
    std::vector<std::uint32_t> pages_;   // per high bits from firstPage_: page number + 1, or 0
    std::vector<std::uint32_t> slots_;   // kPageSize per page: entry position + 1, or 0
};

// Every attribute of the driver, in identifier order (attribute_entries.cpp).
std::vector<CIviCAttributeMap::Entry> DriverAttributes();

// The accessors' entry: the map, filled on first use, and the dispatch
// checks (known identifier, matching type, readable or writable) whose
// failures are the session's error.
class CIviCAttributeManager {
public:
    // Null only while the map cannot be filled (no memory); a later call
    // tries again.
    static const CIviCAttributeMap* Map() noexcept;

    template <class Ops, class... Values>
    static ViStatus Get(ViSession vi, ViConstString repCap, ViAttr id, Values... values) noexcept {
        const Ops* ops = nullptr;
        if (const ViStatus st = Lookup(vi, id, kTypeOf<Ops>, &ops, true); st != VI_SUCCESS) return st;
        return ops->get(vi, repCap, values...);
    }
    template <class Ops, class Value>
    static ViStatus Set(ViSession vi, ViConstString repCap, ViAttr id, Value value) noexcept {
        const Ops* ops = nullptr;
        if (const ViStatus st = Lookup(vi, id, kTypeOf<Ops>, &ops, false); st != VI_SUCCESS) return st;
        return ops->set(vi, repCap, value);
    }

private:
    template <class Ops>
    static ViStatus Lookup(ViSession vi, ViAttr id, AttributeType type, const Ops** ops, bool get) noexcept {
        const CIviCAttribute* a = nullptr;
        if (const ViStatus st = Check(vi, id, type, get, &a); st != VI_SUCCESS) return st;
        *ops = std::get_if<Ops>(&a->ops);
        return VI_SUCCESS;
    }
    // The checks in their order; on success *found has the asked type and
    // the asked operation.
    static ViStatus Check(ViSession vi, ViAttr id, AttributeType type, bool get,
                          const CIviCAttribute** found) noexcept;
};

}  // namespace kvx::ivic
