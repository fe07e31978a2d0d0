#pragma once
// The operations behind the attributes, one template per way an attribute
// reaches its COM property. Each is instantiated with the property's
// accessor members (&IKelvixArm::get_Delay, ...); the member's interface and
// value type decide which interface is asked for and the C type of the
// attribute, so an entry cannot name a property with the wrong type.
//
//   DriverGet / DriverSet       a property of the driver object; the
//                               RepCapIdentifier is not used
//   IdentityGet                 as DriverGet, but session 0 reads from a
//                               passing driver object of its own
//   PrefixGet                   the constant prefix, no driver object
//   InstanceGet / InstanceSet   a property of the repeated-capability
//                               instances the RepCapIdentifier selects

#include <kvxcom/comptr.hpp>

#include <type_traits>
#include <vector>

#include "Kelvix.h"
#include "ivic/attribute_table.h"
#include "ivic/frame.h"
#include "ivic/selection.h"

namespace kvx::ivic {

// ---- what a property accessor reaches ------------------------------------------

template <class M>
struct PropertyGet;
template <class I, class T>
struct PropertyGet<HRESULT (I::*)(T*)> {
    using Itf = I;
    using Com = T;
};
template <class M>
struct PropertyPut;
template <class I, class T>
struct PropertyPut<HRESULT (I::*)(T)> {
    using Itf = I;
    using Com = T;
};

// The C side of a COM property type: long and enumerations are ViInt32.
template <class Com>
struct CValue {
    static_assert(std::is_same_v<Com, LONG> || std::is_enum_v<Com>, "no C attribute type for this property type");
    using C = ViInt32;
    using Ops = AttributeOps<C>;
    static Com ToCom(C v) noexcept { return static_cast<Com>(v); }
};
template <>
struct CValue<DOUBLE> {
    using C = ViReal64;
    using Ops = AttributeOps<C>;
    static DOUBLE ToCom(C v) noexcept { return v; }
};
template <>
struct CValue<VARIANT_BOOL> {
    using C = ViBoolean;
    using Ops = AttributeOps<C>;
    static VARIANT_BOOL ToCom(C v) noexcept { return Bool(v); }
};
template <>
struct CValue<BSTR> {
    using Ops = StringAttributeOps;
};

inline constexpr std::string_view kAttributeValue = "AttributeValue";

// The C output of one read: a number (tested for null) or a text buffer.
template <class Com>
class ReadInto {
public:
    using C = typename CValue<Com>::C;
    ReadInto(Frame& f, C* value) noexcept : out_(value, kZero) { f.Require(value, kAttributeValue); }
    Com* Addr() noexcept { return out_.Addr(); }
    ViStatus CopyOut() noexcept { return out_.CopyOut(); }

private:
    OutValue<Com, C> out_;
};
template <>
class ReadInto<BSTR> {
public:
    ReadInto(Frame&, ViInt32 size, ViChar* buffer) noexcept : out_(size, buffer) {}
    BSTR* Addr() noexcept { return out_.Addr(); }
    ViStatus CopyOut() noexcept { return out_.CopyOut(); }

private:
    OutText out_;
};

// The C input of one write, converted once for every object written.
template <class Com>
class WriteFrom {
public:
    WriteFrom(Frame&, typename CValue<Com>::C value) noexcept : v_(CValue<Com>::ToCom(value)) {}
    Com Get() const noexcept { return v_; }

private:
    Com v_;
};
template <>
class WriteFrom<BSTR> {
public:
    WriteFrom(Frame& f, ViConstString value) noexcept : text_(f, value) {}
    BSTR Get() const noexcept { return text_.Get(); }

private:
    InText text_;
};

// ---- the operations ----------------------------------------------------------------

template <auto Get, class... Value>
ViStatus DriverGet(ViSession vi, ViConstString, Value... value) noexcept {
    using P = PropertyGet<decltype(Get)>;
    Frame f(vi);
    ReadInto<typename P::Com> out(f, value...);
    return f.template Call<typename P::Itf>([&](typename P::Itf* p) { return (p->*Get)(out.Addr()); }, out);
}

template <auto Put, class Value>
ViStatus DriverSet(ViSession vi, ViConstString, Value value) noexcept {
    using P = PropertyPut<decltype(Put)>;
    Frame f(vi);
    WriteFrom<typename P::Com> in(f, value);
    return f.template Call<typename P::Itf>([&](typename P::Itf* p) { return (p->*Put)(in.Get()); });
}

// Identity that a program may want before it opens any session. The passing
// object is never initialised, so only members that answer before
// initialisation can be read this way.
template <auto Get, class... Value>
ViStatus IdentityGet(ViSession vi, ViConstString repCap, Value... value) noexcept {
    if (vi != 0) return DriverGet<Get>(vi, repCap, value...);
    using P = PropertyGet<decltype(Get)>;
    Frame f(vi);
    ReadInto<typename P::Com> out(f, value...);
    if (f.failed()) return f.status();
    com::ComPtr<typename P::Itf> driver;
    if (const ViStatus st = NewDriver(&driver); st != VI_SUCCESS) return st;
    return f.Invoke(driver.Get(), [&](typename P::Itf* p) { return (p->*Get)(out.Addr()); }, out);
}

ViStatus PrefixGet(ViSession vi, ViConstString repCap, ViInt32 size, ViChar value[]) noexcept;

// Reads the first instance selected, once every selected name has been
// resolved; ranges are refused. A text that does not fit replaces whatever
// non-failing status the read had with the size it needs.
template <auto Get, class... Value>
ViStatus InstanceGet(ViSession vi, ViConstString repCap, Value... value) noexcept {
    using P = PropertyGet<decltype(Get)>;
    using Itf = typename P::Itf;
    Frame f(vi);
    ReadInto<typename P::Com> out(f, value...);
    std::vector<com::ComPtr<Itf>> items;
    if (const ViStatus st = SelectInstances(f, repCap, false, items); st != VI_SUCCESS) return st;
    const auto read = [&](Itf* p) { return (p->*Get)(out.Addr()); };
    if constexpr (std::is_same_v<typename P::Com, BSTR>) {
        const ViStatus st = f.Invoke(items.front().Get(), read);
        return st < 0 ? st : out.CopyOut();
    } else {
        return f.Invoke(items.front().Get(), read, out);
    }
}

// Writes every selected instance in order (ranges allowed) and stops at the
// first status that is not success.
template <auto Put, class Value>
ViStatus InstanceSet(ViSession vi, ViConstString repCap, Value value) noexcept {
    using P = PropertyPut<decltype(Put)>;
    using Itf = typename P::Itf;
    Frame f(vi);
    WriteFrom<typename P::Com> in(f, value);
    std::vector<com::ComPtr<Itf>> items;
    if (const ViStatus st = SelectInstances(f, repCap, true, items); st != VI_SUCCESS) return st;
    for (const com::ComPtr<Itf>& item : items) {
        const ViStatus st = f.Invoke(item.Get(), [&](Itf* p) { return (p->*Put)(in.Get()); });
        if (st != VI_SUCCESS) return st;
    }
    return VI_SUCCESS;
}

// ---- entries ------------------------------------------------------------------------

enum class Reach { Driver, Identity, Instance };

template <Reach R, auto Get, class... Value>
ViStatus Read(ViSession vi, ViConstString repCap, Value... value) noexcept {
    if constexpr (R == Reach::Instance)
        return InstanceGet<Get>(vi, repCap, value...);
    else if constexpr (R == Reach::Identity)
        return IdentityGet<Get>(vi, repCap, value...);
    else
        return DriverGet<Get>(vi, repCap, value...);
}

template <Reach R, auto Put, class Value>
ViStatus Write(ViSession vi, ViConstString repCap, Value value) noexcept {
    static_assert(R != Reach::Identity, "identity is read-only");
    if constexpr (R == Reach::Instance)
        return InstanceSet<Put>(vi, repCap, value);
    else
        return DriverSet<Put>(vi, repCap, value);
}

template <class T>
struct TypeTag {
    using type = T;
};

// The COM type of the property that Get and Put (either may be nullptr) reach.
template <auto Get, auto Put>
constexpr auto PropertyTypeOf() noexcept {
    if constexpr (std::is_null_pointer_v<decltype(Get)>) {
        return TypeTag<typename PropertyPut<decltype(Put)>::Com>{};
    } else {
        if constexpr (!std::is_null_pointer_v<decltype(Put)>) {
            using G = PropertyGet<decltype(Get)>;
            using S = PropertyPut<decltype(Put)>;
            static_assert(std::is_same_v<typename G::Itf, typename S::Itf> &&
                              std::is_same_v<typename G::Com, typename S::Com>,
                          "get and put of one attribute reach one property");
        }
        return TypeTag<typename PropertyGet<decltype(Get)>::Com>{};
    }
}

// The attribute reaching the property with accessors Get and Put, either of
// which may be nullptr. The operations' value parameters are deduced from
// the ops' pointer types, which the property type chose.
template <Reach R, auto Get, auto Put>
CIviCAttribute Attribute() noexcept {
    using Com = typename decltype(PropertyTypeOf<Get, Put>())::type;
    typename CValue<Com>::Ops ops;
    if constexpr (!std::is_null_pointer_v<decltype(Get)>) ops.get = &Read<R, Get>;
    if constexpr (!std::is_null_pointer_v<decltype(Put)>) ops.set = &Write<R, Put>;
    return CIviCAttribute{ops};
}

}  // namespace kvx::ivic
