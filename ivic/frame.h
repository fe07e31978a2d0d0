#pragma once
// The call frame of the C functions: every kvx_* function that reaches the
// driver object is written with these pieces, in this order.
//
//   1. Frame f(vi);                      the session of the call
//   2. f.Require(Ptr, "Name");           each C output pointer the function
//                                        tests, in C parameter order; the
//                                        first null sets the session error
//                                        "Parameter Name is VI_NULL." and
//                                        ends the call with 0xBFFA0058
//   3. inputs, converted once:           InText s(f, Text);  (null -> null BSTR)
//                                        Bool(b)             (nonzero -> VARIANT_TRUE)
//                                        InArray<T> a(f, "NameBufferSize", NameBufferSize, Name);
//   4. outputs, copied back after the call when it did not fail:
//                                        OutValue<LONG> v(Val);        starts from *Val
//                                        OutValue<LONG> v(Val, kZero); starts from 0
//                                        OutText t(NameBufferSize, Name);   starts null
//                                        OutArray<T> a("Name", NameBufferSize, Name, NameActualSize);
//                                        OutArray<T> a(f, "NameBufferSize", NameBufferSize, Name,
//                                                      NameActualSize);  starts from the caller's array
//   5. return f.Call<IInterface>([&](IInterface* p) { return p->Member(...); }, outputs...);
//
// Call finds the driver object of the session (session lock, held to the end
// of the frame; COM on the thread; global interface table), asks it for
// IInterface, runs the lambda
// and converts its HRESULT, moving the COM error description into the
// session error. When the converted status is not negative it copies the
// listed outputs in the order given (list them in C parameter order). The
// result is the converted status if nonzero, else the first nonzero copy
// status, else 0; a failed copy (a missing array buffer) is described in the
// session error. Temporary strings and arrays are freed on every path by
// their holders. Nothing throws out of a frame: an exception in the lambda
// becomes E_OUTOFMEMORY or E_UNEXPECTED before conversion.
//
// Example, an array query:
//
//   ViStatus kvx_QueryChannels(ViSession vi, ViInt32 RetValBufferSize, ViInt32 RetVal[],
//                              ViInt32* RetValActualSize) noexcept {
//       Frame f(vi);
//       f.Require(RetValActualSize, "RetValActualSize");
//       OutArray<ViInt32> ret("RetVal", RetValBufferSize, RetVal, RetValActualSize);
//       return f.Call<IKelvixChannels>([&](IKelvixChannels* c) { return c->Query(ret.Addr()); }, ret);
//   }
//
// Members take [in] arrays by address: pass a.Addr(). A function that calls
// several objects (one per selected instance, say) gets the driver's
// interface with f.Find, makes each call with f.Invoke on the object it
// holds (or converts a status itself with f.Convert) and reports failures
// of its own with f.Fail(status, text).
//
// Inputs are converted before the driver is looked up; a conversion failure
// (memory, a negative array size) ends the call with its own session error
// before the driver is contacted, as a null output pointer does.

#include <ivi/ivisession.h>
#include <kvxcom/comptr.hpp>
#include <kvxcom/guard.hpp>

#include <new>
#include <string_view>
#include <type_traits>

#include "Kelvix.h"
#include "ivic/copy.h"
#include "ivic/driver_lookup.h"
#include "ivic/status.h"

namespace kvx::ivic {

class Frame {
public:
    explicit Frame(ViSession vi) noexcept : vi_(vi) {}
    ~Frame() {
        if (locked_) IviSession_Unlock(vi_, nullptr);
    }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    ViSession vi() const noexcept { return vi_; }
    // VI_SUCCESS until a pointer test or an input conversion failed.
    ViStatus status() const noexcept { return status_; }
    bool failed() const noexcept { return status_ != VI_SUCCESS; }

    // Step 1: a null pointer ends the call; only the first failure counts.
    Frame& Require(const void* p, std::string_view name) noexcept {
        if (!failed() && p == nullptr) status_ = NullParameter(vi_, name);
        return *this;
    }
    // Ends the call with a failure of the function's own (first one counts).
    ViStatus Fail(ViStatus status, std::string_view text) noexcept {
        if (!failed()) status_ = SessionError(vi_, status, text);
        return status_;
    }
    // The conversion of one COM status for this session.
    ViStatus Convert(HRESULT hr) const noexcept { return ConvertStatus(vi_, hr); }

    // Steps 2 to 6; see the top of this file.
    template <class Itf, class Fn, class... Outs>
    ViStatus Call(Fn&& fn, Outs&... outs) noexcept {
        if (failed()) return status_;
        if (!Lock()) {
            com::ComPtr<Itf> none;  // the look-up tells why the session cannot be locked
            return FindInterface(vi_, &none);
        }
        Itf* itf = nullptr;
        if (const ViStatus st = FindInterfaceLocked(vi_, com::IidOf<Itf>(), reinterpret_cast<void**>(&itf));
            st != VI_SUCCESS)
            return st;
        return Invoke(itf, fn, outs...);
    }

    // Step 2 alone, for functions that walk several objects: the session's
    // driver object asked for Itf (or the failure that ended the call).
    // The session stays locked from here to the end of the frame, so a
    // function's calls and the copies of its outputs form one step that no
    // other thread's call on the session interleaves with.
    template <class Itf>
    ViStatus Find(com::ComPtr<Itf>* itf) noexcept {
        if (failed()) return status_;
        Lock();
        return FindInterface(vi_, itf);
    }

    // Steps 4 and 5 on an interface the function already holds (an instance
    // of a repeated capability, a driver object of its own).
    template <class Itf, class Fn, class... Outs>
    ViStatus Invoke(Itf* itf, Fn&& fn, Outs&... outs) noexcept {
        if (failed()) return status_;
        const HRESULT hr = com::Guarded([&]() -> HRESULT { return fn(itf); });
        const ViStatus st = Convert(hr);
        if (st < 0) return st;
        ViStatus copied = VI_SUCCESS;
        ((copied = Keep(copied, CopyOutput(outs, copied))), ...);
        return st != VI_SUCCESS ? st : copied;
    }

private:
    bool Lock() noexcept {
        if (!locked_ && vi_ != 0) locked_ = IviSession_Lock(vi_, nullptr) == VI_SUCCESS;
        return locked_;
    }
    static ViStatus Keep(ViStatus first, ViStatus next) noexcept { return first != VI_SUCCESS ? first : next; }

    // An output that can fail its copy describes the failure, when it is the
    // one the call returns.
    template <class Out>
    ViStatus CopyOutput(Out& out, ViStatus before) noexcept {
        const ViStatus st = out.CopyOut();
        if constexpr (requires { out.DescribeCopyFailure(vi_, st); })
            if (st < 0 && before == VI_SUCCESS) out.DescribeCopyFailure(vi_, st);
        return st;
    }

    ViSession vi_;
    ViStatus status_ = VI_SUCCESS;
    bool locked_ = false;
};

// A function that calls one member without arguments (Initiate, DisableAll,
// HostLock...) of the driver's interface Itf.
template <class Itf, HRESULT (STDMETHODCALLTYPE Itf::*Member)()>
ViStatus CallWithoutArguments(ViSession vi) noexcept {
    Frame f(vi);
    return f.Call<Itf>([](Itf* p) { return (p->*Member)(); });
}

// The session error of an array copy that failed: the buffer named is
// missing, or the array could not be read.
void ArrayCopyFailure(ViSession vi, ViStatus status, std::string_view name, bool bufferMissing) noexcept;

// A SAFEARRAY owned by the frame; the member called may replace an [in,out]
// array through Addr(), and whatever is held at the end is destroyed.
class ArraySlot {
public:
    ArraySlot() noexcept = default;
    ArraySlot(const ArraySlot&) = delete;
    ArraySlot& operator=(const ArraySlot&) = delete;
    ~ArraySlot() { Reset(nullptr); }
    void Reset(SAFEARRAY* a) noexcept {
        if (a_ != nullptr) SafeArrayDestroy(a_);
        a_ = a;
    }
    SAFEARRAY* Get() const noexcept { return a_; }
    SAFEARRAY** Addr() noexcept { return &a_; }

private:
    SAFEARRAY* a_ = nullptr;
};

// ---- inputs -------------------------------------------------------------------

inline VARIANT_BOOL Bool(ViBoolean b) noexcept { return b != 0 ? VARIANT_TRUE : VARIANT_FALSE; }

// A C string as a COM string for the duration of the call.
class InText {
public:
    InText(Frame& f, ViConstString text) noexcept;
    BSTR Get() const noexcept { return s_.Get(); }

private:
    com::BStr s_;
};

// Failures of the input conversions, recorded in the frame.
void NegativeCount(Frame& f, std::string_view countName, ViInt32 count) noexcept;
void OutOfMemory(Frame& f) noexcept;

// A C array as a new SAFEARRAY (lower bound 0) for the duration of the call;
// a null pointer is passed as a null array.
template <class T>
class InArray {
public:
    InArray(Frame& f, std::string_view countName, ViInt32 count, const T* data) noexcept {
        if (data == nullptr || f.failed()) return;
        if (count < 0) {
            NegativeCount(f, countName, count);
            return;
        }
        a_.Reset(MakeArray(count, data));
        if (a_.Get() == nullptr) OutOfMemory(f);
    }
    SAFEARRAY* Get() const noexcept { return a_.Get(); }
    // The driver's members take their [in] arrays by address.
    SAFEARRAY** Addr() noexcept { return a_.Addr(); }

private:
    ArraySlot a_;
};

// ---- outputs ------------------------------------------------------------------

enum OutStart { kFromCaller, kZero };

// A scalar output: ComT is the COM member's type, CT the C type. ViBoolean
// outputs read VI_TRUE for any true value; a ViInt16 output from a long
// keeps the low 16 bits.
template <class ComT, class CT = ComT>
class OutValue {
public:
    explicit OutValue(CT* p, OutStart start = kFromCaller) noexcept : p_(p) {
        if (p != nullptr && start == kFromCaller) v_ = ToCom(*p);
    }
    ComT* Addr() noexcept { return &v_; }
    ComT value() const noexcept { return v_; }
    ViStatus CopyOut() noexcept {
        if (p_ != nullptr) *p_ = ToC(v_);
        return VI_SUCCESS;
    }

private:
    static ComT ToCom(CT v) noexcept {
        if constexpr (std::is_same_v<CT, ViBoolean>)
            return v != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        else
            return static_cast<ComT>(v);
    }
    static CT ToC(ComT v) noexcept {
        if constexpr (std::is_same_v<CT, ViBoolean>)
            return v != 0 ? VI_TRUE : VI_FALSE;
        else
            return static_cast<CT>(v);
    }
    CT* p_;
    ComT v_{};
};

// A text output into a caller's buffer of `size` bytes (bounded copy).
class OutText {
public:
    OutText(ViInt32 size, ViChar* buffer) noexcept : size_(size), buffer_(buffer) {}
    BSTR* Addr() noexcept { return s_.Out(); }
    ViStatus CopyOut() noexcept { return CopyBstr(s_.Get(), size_, buffer_); }

private:
    ViInt32 size_;
    ViChar* buffer_;
    com::BStr s_;
};

// An array output into a caller's buffer (bounded copy with its actual size).
template <class T>
class OutArray {
public:
    // Starts as a null array; name is the C parameter of the buffer.
    OutArray(std::string_view name, ViInt32 size, T* buffer, ViInt32* actual) noexcept
        : name_(name), size_(size), buffer_(buffer), actual_(actual) {}
    // Starts as a copy of the caller's size elements (null buffer: null array);
    // countName is the C parameter of the size, the buffer's name followed by
    // "BufferSize".
    OutArray(Frame& f, std::string_view countName, ViInt32 size, T* buffer, ViInt32* actual) noexcept
        : OutArray(BufferName(countName), size, buffer, actual) {
        if (buffer == nullptr || f.failed()) return;
        if (size < 0) {
            NegativeCount(f, countName, size);
            return;
        }
        a_.Reset(MakeArray(size, static_cast<const T*>(buffer)));
        if (a_.Get() == nullptr) OutOfMemory(f);
    }
    SAFEARRAY** Addr() noexcept { return a_.Addr(); }
    ViStatus CopyOut() noexcept { return CopyArray(a_.Get(), size_, buffer_, actual_); }
    void DescribeCopyFailure(ViSession vi, ViStatus status) const noexcept {
        ArrayCopyFailure(vi, status, name_, buffer_ == nullptr);
    }

private:
    static std::string_view BufferName(std::string_view countName) noexcept {
        constexpr std::string_view kSuffix = "BufferSize";
        if (countName.ends_with(kSuffix)) countName.remove_suffix(kSuffix.size());
        return countName;
    }
    std::string_view name_;
    ViInt32 size_;
    T* buffer_;
    ViInt32* actual_;
    ArraySlot a_;
};

}  // namespace kvx::ivic
