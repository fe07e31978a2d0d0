// Reference counting shared by the runtime's own COM objects.
#pragma once

#include <kvxcom/kvxcom.h>

#include <atomic>
#include <new>

namespace kvx::com {

// Implements AddRef/Release for every interface in Itfs; the object starts
// with one reference, owned by whoever created it.
template <class... Itfs>
class RefCounted : public Itfs... {
public:
    STDMETHODIMP_(ULONG) AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) delete this;
        return left;
    }

protected:
    RefCounted() = default;
    virtual ~RefCounted() = default;

private:
    std::atomic<ULONG> refs_{1};
};

// Hands out `itf` (already the right interface of a live object) through ppv.
inline HRESULT HandOut(IUnknown* itf, void** ppv) {
    itf->AddRef();
    *ppv = itf;
    return S_OK;
}

// Creates T with new(nothrow)-like behaviour: null when memory runs out or
// the constructor throws.
template <class T, class... Args>
T* NewObject(Args&&... args) noexcept {
    try {
        return new T(std::forward<Args>(args)...);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace kvx::com
