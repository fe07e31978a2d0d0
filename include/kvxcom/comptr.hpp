// C++ helpers over the runtime: interface ids for templates, ComPtr, RAII
// holders for BSTR, SAFEARRAY and VARIANT, and UTF-8/UTF-16 conversion.
#ifndef KVXCOM_COMPTR_HPP
#define KVXCOM_COMPTR_HPP

#include <kvxcom/kvxcom.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace kvx::com {

// Maps an interface type to its IID; KVX_DECLARE_INTERFACE_IID specialises it.
template <class T>
struct InterfaceId;

template <class T>
inline const IID& IidOf() noexcept {
    return InterfaceId<T>::Get();
}

}  // namespace kvx::com

// Use at global scope after the interface and its IID are declared.
#define KVX_DECLARE_INTERFACE_IID(Itf, iid)                      \
    template <>                                                  \
    struct kvx::com::InterfaceId<Itf> {                          \
        static const IID& Get() noexcept { return iid; }         \
    }

KVX_DECLARE_INTERFACE_IID(IUnknown, IID_IUnknown);
KVX_DECLARE_INTERFACE_IID(IClassFactory, IID_IClassFactory);
KVX_DECLARE_INTERFACE_IID(IDispatch, IID_IDispatch);
KVX_DECLARE_INTERFACE_IID(IErrorInfo, IID_IErrorInfo);
KVX_DECLARE_INTERFACE_IID(ICreateErrorInfo, IID_ICreateErrorInfo);
KVX_DECLARE_INTERFACE_IID(ISupportErrorInfo, IID_ISupportErrorInfo);
KVX_DECLARE_INTERFACE_IID(ITypeInfo, IID_ITypeInfo);
KVX_DECLARE_INTERFACE_IID(ITypeLib, IID_ITypeLib);
KVX_DECLARE_INTERFACE_IID(IProvideClassInfo, IID_IProvideClassInfo);
KVX_DECLARE_INTERFACE_IID(IProvideClassInfo2, IID_IProvideClassInfo2);
KVX_DECLARE_INTERFACE_IID(IGlobalInterfaceTable, IID_IGlobalInterfaceTable);
KVX_DECLARE_INTERFACE_IID(ICatRegister, IID_ICatRegister);
KVX_DECLARE_INTERFACE_IID(ICatInformation, IID_ICatInformation);
KVX_DECLARE_INTERFACE_IID(IEnumGUID, IID_IEnumGUID);
KVX_DECLARE_INTERFACE_IID(IEnumCATEGORYINFO, IID_IEnumCATEGORYINFO);

namespace kvx::com {

// Owns one reference to an interface.
template <class T>
class ComPtr {
public:
    using InterfaceType = T;

    ComPtr() noexcept = default;
    ComPtr(std::nullptr_t) noexcept {}
    // Adds a reference of its own; use Attach to take over one.
    ComPtr(T* p) noexcept : p_(p) { AddRefHeld(); }
    ComPtr(const ComPtr& other) noexcept : p_(other.p_) { AddRefHeld(); }
    ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    template <class U>
    ComPtr(const ComPtr<U>& other) noexcept : p_(other.Get()) {
        AddRefHeld();
    }
    ~ComPtr() { Reset(); }

    ComPtr& operator=(const ComPtr& other) noexcept {
        ComPtr(other).Swap(*this);
        return *this;
    }
    ComPtr& operator=(ComPtr&& other) noexcept {
        ComPtr(std::move(other)).Swap(*this);
        return *this;
    }
    ComPtr& operator=(T* p) noexcept {
        ComPtr(p).Swap(*this);
        return *this;
    }
    ComPtr& operator=(std::nullptr_t) noexcept {
        Reset();
        return *this;
    }

    T* Get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    T& operator*() const noexcept { return *p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }

    // For out parameters; the pointer must be empty (use ReleaseAndGetAddressOf otherwise).
    T** GetAddressOf() noexcept { return &p_; }
    T* const* GetAddressOf() const noexcept { return &p_; }
    T** ReleaseAndGetAddressOf() noexcept {
        Reset();
        return &p_;
    }

    ULONG Reset() noexcept {
        ULONG left = 0;
        if (T* p = std::exchange(p_, nullptr)) left = p->Release();
        return left;
    }
    void Attach(T* p) noexcept {
        Reset();
        p_ = p;
    }
    [[nodiscard]] T* Detach() noexcept { return std::exchange(p_, nullptr); }
    void Swap(ComPtr& other) noexcept { std::swap(p_, other.p_); }

    // QueryInterface for U's IID.
    template <class U>
    HRESULT As(ComPtr<U>* out) const noexcept {
        if (out == nullptr) return E_POINTER;
        if (p_ == nullptr) {
            out->Reset();
            return E_POINTER;
        }
        return p_->QueryInterface(IidOf<U>(), reinterpret_cast<void**>(out->ReleaseAndGetAddressOf()));
    }
    HRESULT AsIID(REFIID riid, ComPtr<IUnknown>* out) const noexcept {
        if (out == nullptr) return E_POINTER;
        if (p_ == nullptr) {
            out->Reset();
            return E_POINTER;
        }
        return p_->QueryInterface(riid, reinterpret_cast<void**>(out->ReleaseAndGetAddressOf()));
    }

    // Hands out a new reference.
    HRESULT CopyTo(T** out) const noexcept {
        if (out == nullptr) return E_POINTER;
        *out = p_;
        AddRefHeld();
        return S_OK;
    }
    HRESULT CopyTo(REFIID riid, void** out) const noexcept {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        if (p_ == nullptr) return E_POINTER;
        return p_->QueryInterface(riid, out);
    }

    friend bool operator==(const ComPtr& a, const ComPtr& b) noexcept { return a.p_ == b.p_; }
    friend bool operator==(const ComPtr& a, std::nullptr_t) noexcept { return a.p_ == nullptr; }

private:
    void AddRefHeld() const noexcept {
        if (p_ != nullptr) p_->AddRef();
    }
    T* p_ = nullptr;
};

// UTF-8 <-> UTF-16. Never fail: malformed input (bad sequences, lone
// surrogates, overlong forms, truncated tails) becomes U+FFFD, and nothing
// beyond the given view is read.
KVXCOM_API std::u16string Utf8ToUtf16(std::string_view utf8);
KVXCOM_API std::string Utf16ToUtf8(std::u16string_view utf16);

// Owns a BSTR; an empty holder holds null (which COM treats as "").
class KVXCOM_API BStr {
public:
    BStr() noexcept = default;
    ~BStr() { Reset(); }
    BStr(BStr&& other) noexcept : s_(std::exchange(other.s_, nullptr)) {}
    BStr& operator=(BStr&& other) noexcept {
        if (this != &other) Reset(std::exchange(other.s_, nullptr));
        return *this;
    }
    BStr(const BStr&) = delete;
    BStr& operator=(const BStr&) = delete;

    // Takes ownership of an allocated BSTR.
    static BStr Attach(BSTR owned) noexcept {
        BStr b;
        b.s_ = owned;
        return b;
    }
    // New BSTRs; the result holds null when memory runs out.
    static BStr FromUtf8(std::string_view utf8) noexcept;
    static BStr FromUtf16(std::u16string_view utf16) noexcept;
    BStr Copy() const noexcept { return FromUtf16(View()); }

    BSTR Get() const noexcept { return s_; }
    // Gives up ownership.
    [[nodiscard]] BSTR Release() noexcept { return std::exchange(s_, nullptr); }
    [[nodiscard]] BSTR Detach() noexcept { return Release(); }
    // Frees the current string and returns the slot for an out parameter.
    BSTR* Out() noexcept {
        Reset();
        return &s_;
    }
    void Reset(BSTR owned = nullptr) noexcept;

    UINT Length() const noexcept { return SysStringLen(s_); }
    bool IsNull() const noexcept { return s_ == nullptr; }
    std::u16string_view View() const noexcept { return {s_ == nullptr ? u"" : s_, Length()}; }
    std::string ToUtf8() const { return Utf16ToUtf8(View()); }

private:
    BSTR s_ = nullptr;
};

// Owns a SAFEARRAY and destroys it (with its elements) when done.
class KVXCOM_API SafeArrayHolder {
public:
    SafeArrayHolder() noexcept = default;
    explicit SafeArrayHolder(SAFEARRAY* owned) noexcept : a_(owned) {}
    ~SafeArrayHolder() { Reset(); }
    SafeArrayHolder(SafeArrayHolder&& other) noexcept : a_(std::exchange(other.a_, nullptr)) {}
    SafeArrayHolder& operator=(SafeArrayHolder&& other) noexcept {
        if (this != &other) Reset(std::exchange(other.a_, nullptr));
        return *this;
    }
    SafeArrayHolder(const SafeArrayHolder&) = delete;
    SafeArrayHolder& operator=(const SafeArrayHolder&) = delete;

    SAFEARRAY* Get() const noexcept { return a_; }
    [[nodiscard]] SAFEARRAY* Release() noexcept { return std::exchange(a_, nullptr); }
    [[nodiscard]] SAFEARRAY* Detach() noexcept { return Release(); }
    SAFEARRAY** Out() noexcept {
        Reset();
        return &a_;
    }
    void Reset(SAFEARRAY* owned = nullptr) noexcept;
    explicit operator bool() const noexcept { return a_ != nullptr; }

private:
    SAFEARRAY* a_ = nullptr;
};

// Owns a VARIANT: initialised on construction, cleared on destruction.
class KVXCOM_API VariantHolder {
public:
    VariantHolder() noexcept { VariantInit(&v_); }
    ~VariantHolder() { VariantClear(&v_); }
    VariantHolder(VariantHolder&& other) noexcept : v_(other.v_) { VariantInit(&other.v_); }
    VariantHolder& operator=(VariantHolder&& other) noexcept {
        if (this != &other) {
            VariantClear(&v_);
            v_ = other.v_;
            VariantInit(&other.v_);
        }
        return *this;
    }
    VariantHolder(const VariantHolder&) = delete;
    VariantHolder& operator=(const VariantHolder&) = delete;

    VARIANT* Get() noexcept { return &v_; }
    const VARIANT* Get() const noexcept { return &v_; }
    VARIANT* operator->() noexcept { return &v_; }
    const VARIANT* operator->() const noexcept { return &v_; }
    // Clears the current value and returns the variant for an out parameter.
    VARIANT* Out() noexcept {
        VariantClear(&v_);
        return &v_;
    }
    // Moves the value out to *dest (which must not hold anything needing a clear).
    void Release(VARIANT* dest) noexcept {
        *dest = v_;
        VariantInit(&v_);
    }

private:
    VARIANT v_;
};

}  // namespace kvx::com

#endif
