#pragma once
// COM object plumbing shared by the driver object and the repeated-capability
// instances: the reference count of the free-threaded model, the ordered COM
// map that QueryInterface searches, and the creation wrappers (plain and
// aggregated) that supply IUnknown for every interface of a class at once.

#include <kvxcom/guard.hpp>
#include <kvxcom/kvxcom.h>

#include <atomic>
#include <new>
#include <span>
#include <utility>

namespace kvx::com {

// Objects and server locks alive in this module (DllCanUnloadNow).
void ModuleLock() noexcept;
void ModuleUnlock() noexcept;
long ModuleLockCount() noexcept;

// One interface answered by QueryInterface: its IID and how to reach it.
template <class T>
struct ComMapEntry {
    const IID* iid;
    IUnknown* (*get)(T*) noexcept;
};

template <class T, class Itf, class Via = Itf>
IUnknown* InterfaceOf(T* self) noexcept {
    return static_cast<Itf*>(static_cast<Via*>(self));
}

// The reference count; the creation wrapper decides what the last release deletes.
class CComObjectRoot {
public:
    ULONG InternalAddRef() noexcept { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    ULONG InternalRelease() noexcept { return refs_.fetch_sub(1, std::memory_order_acq_rel) - 1; }
    // A reference taken only while another one still exists.
    bool InternalTryAddRef() noexcept {
        ULONG n = refs_.load(std::memory_order_relaxed);
        while (n != 0) {
            if (refs_.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel)) return true;
        }
        return false;
    }
    // Deletes the outermost object; called once the count reached zero.
    virtual void DestroySelf() noexcept = 0;

protected:
    CComObjectRoot() noexcept { ModuleLock(); }
    virtual ~CComObjectRoot() { ModuleUnlock(); }

private:
    std::atomic<ULONG> refs_{0};
};

// Searches `map` in order; IUnknown is answered with the first entry.
template <class T>
HRESULT MapQueryInterface(T* self, std::span<const ComMapEntry<T>> map, REFIID riid, void** ppv) noexcept {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    IUnknown* found = nullptr;
    if (riid == IID_IUnknown) {
        found = map.front().get(self);
    } else {
        for (const ComMapEntry<T>& e : map) {
            if (*e.iid == riid) {
                found = e.get(self);
                break;
            }
        }
    }
    if (found == nullptr) return E_NOINTERFACE;
    found->AddRef();
    *ppv = found;
    return S_OK;
}

// A stand-alone object: IUnknown works on its own count.
template <class Base>
class CComObject final : public Base {
public:
    template <class... A>
    explicit CComObject(A&&... args) : Base(std::forward<A>(args)...) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return this->InternalQueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() override { return this->InternalAddRef(); }
    STDMETHODIMP_(ULONG) Release() override {
        ULONG n = this->InternalRelease();
        if (n == 0) delete this;
        return n;
    }
    void DestroySelf() noexcept override { delete this; }
};

// An aggregated object: its interfaces delegate IUnknown to the outer
// object; the outer holds the separate inner IUnknown that owns the count.
template <class Base>
class CComAggObject final : public IUnknown {
public:
    explicit CComAggObject(IUnknown* outer) : inner_(this, outer) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        if (riid == IID_IUnknown) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return inner_.InternalQueryInterface(riid, ppv);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return inner_.InternalAddRef(); }
    STDMETHODIMP_(ULONG) Release() override {
        ULONG n = inner_.InternalRelease();
        if (n == 0) delete this;
        return n;
    }

private:
    class Contained final : public Base {
    public:
        Contained(CComAggObject* owner, IUnknown* outer) : owner_(owner), outer_(outer) {}
        STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return outer_->QueryInterface(riid, ppv); }
        STDMETHODIMP_(ULONG) AddRef() override { return outer_->AddRef(); }
        STDMETHODIMP_(ULONG) Release() override { return outer_->Release(); }
        void DestroySelf() noexcept override { delete owner_; }

    private:
        CComAggObject* owner_;
        IUnknown* outer_;
    };
    Contained inner_;
};

// Creates an object of class Base (plain, or aggregated when `outer` is set)
// and asks it for `riid`.
template <class Base>
HRESULT CreateComObject(IUnknown* outer, REFIID riid, void** ppv) noexcept {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (outer != nullptr && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
    IUnknown* unk = nullptr;
    const HRESULT made = Guarded([&]() -> HRESULT {
        if (outer != nullptr) {
            unk = new CComAggObject<Base>(outer);
        } else {
            unk = static_cast<IUnknown*>(static_cast<ISupportErrorInfo*>(new CComObject<Base>()));
        }
        return S_OK;
    });
    if (FAILED(made)) return made;
    unk->AddRef();
    HRESULT hr = unk->QueryInterface(riid, ppv);
    unk->Release();
    return hr;
}

}  // namespace kvx::com
