#pragma once
// Typed cache entries: a value plus a validity flag. The simulated value
// store keeps simulated property values in them, and an invalidated entry
// reads as the type's empty value.

#include <type_traits>

namespace kvx {

class CCacheEntryBase {
public:
    CCacheEntryBase() = default;
    CCacheEntryBase(const CCacheEntryBase&) = delete;
    CCacheEntryBase& operator=(const CCacheEntryBase&) = delete;
    virtual ~CCacheEntryBase() = default;

    // Clears the flag; answers whether it was set.
    virtual bool Invalidate() noexcept {
        bool was = valid_;
        valid_ = false;
        return was;
    }
    virtual void MarkValid() noexcept { valid_ = true; }
    virtual bool IsValid() const noexcept { return valid_; }

private:
    bool valid_ = false;
};

// Plain copy and value-initialised empty value: right for the integer types.
template <class T>
struct SimpleCacheEntryTraits {
    static constexpr T Empty() noexcept { return T{}; }
    static void Copy(T& to, const T& from) noexcept { to = from; }
};

// Every cached type (reals, integers, the type library's enumerations, whose
// first value is 0) is trivially copyable; a type that is not must bring its
// own specialisation.
template <class T>
struct CacheEntryTraits : SimpleCacheEntryTraits<T> {
    static_assert(std::is_trivially_copyable_v<T>, "specialise CacheEntryTraits for this type");
};

template <class T, class Traits = CacheEntryTraits<T>>
class CCacheEntry final : public CCacheEntryBase {
public:
    using value_type = T;

    void Set(const T& value) noexcept {
        Traits::Copy(value_, value);
        MarkValid();
    }
    // The stored value, or the empty value while the entry is invalid.
    T Get() const noexcept { return IsValid() ? value_ : Traits::Empty(); }

private:
    T value_ = Traits::Empty();
};

}  // namespace kvx
