// Reference counting, QueryInterface and the boundary helpers shared by
// every object of the configuration store server.
#pragma once

#include <kvxcom/guard.hpp>

#include <atomic>
#include <memory>
#include <new>
#include <string_view>

#include "ivi/iviconfig.h"

namespace kvx::iviconfig {

// Live objects and server locks, for DllCanUnloadNow.
std::atomic<long>& live_objects();

// A COM object implementing the interface chain Itf : Bases... : IUnknown;
// one vtable serves every interface of the chain.
template <class Itf, class... Bases>
class Object : public Itf {
public:
    Object() noexcept { ++live_objects(); }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        if (riid == IID_IUnknown || riid == kvx::com::IidOf<Itf>() || ((riid == kvx::com::IidOf<Bases>()) || ...)) {
            *ppv = static_cast<Itf*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

protected:
    virtual ~Object() { --live_objects(); }

private:
    std::atomic<ULONG> refs_{1};
};

// Creates an object (holding the one reference it starts with) and hands
// it out as Itf.
template <class Impl, class Itf, class... Args>
HRESULT create(Itf** out, Args&&... args) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    Impl* object = new (std::nothrow) Impl(std::forward<Args>(args)...);
    if (object == nullptr) return E_OUTOFMEMORY;
    *out = object;
    return S_OK;
}

// Runs a member body; nothing thrown gets past a COM boundary.
template <class F>
HRESULT guarded(F&& body) noexcept {
    return kvx::com::Guarded(static_cast<F&&>(body));
}

HRESULT to_bstr(std::string_view utf8, BSTR* out);
std::string from_bstr(BSTR s);

template <class T>
HRESULT put_value(T value, T* out) {
    if (out == nullptr) return E_POINTER;
    *out = value;
    return S_OK;
}

inline HRESULT put_bool(bool value, VARIANT_BOOL* out) {
    return put_value<VARIANT_BOOL>(value ? VARIANT_TRUE : VARIANT_FALSE, out);
}

}  // namespace kvx::iviconfig
