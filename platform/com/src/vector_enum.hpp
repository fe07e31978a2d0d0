// An IEnumXXX over a snapshot vector (IEnumGUID, IEnumCATEGORYINFO).
#pragma once

#include "com_object.hpp"

#include <kvxcom/comptr.hpp>

#include <vector>

namespace kvx::com {

// Each enumerator owns its vector and its cursor, so later changes to the source list do not show.
// pos_ runs from 0 to items_.size(), where the end counts as exhausted.
template <class Itf, class T>
class VectorEnum final : public RefCounted<Itf> {
public:
    explicit VectorEnum(std::vector<T> items, size_t pos = 0) : items_(std::move(items)), pos_(pos) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == IidOf<Itf>()) return HandOut(this, ppv);
        return E_NOINTERFACE;
    }
    STDMETHODIMP Next(ULONG celt, T* rgelt, ULONG* pceltFetched) override {
        if (rgelt == nullptr) return E_POINTER;
        // Without a count the caller could not tell how many of several elements were filled in.
        if (pceltFetched == nullptr && celt != 1) return E_INVALIDARG;
        ULONG fetched = 0;
        while (fetched < celt && pos_ < items_.size()) rgelt[fetched++] = items_[pos_++];
        if (pceltFetched != nullptr) *pceltFetched = fetched;
        // A short read still delivers what was left and returns S_FALSE; asking for 0 elements
        // gives S_OK.
        return fetched == celt ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG celt) override {
        const size_t left = items_.size() - pos_;
        // Comparing with what is left keeps pos_ within the vector: with 5 items at position 3,
        // Skip(4) stops at 5 and returns S_FALSE.
        if (celt > left) {
            pos_ = items_.size();
            return S_FALSE;
        }
        pos_ += celt;
        return S_OK;
    }
    STDMETHODIMP Reset() override {
        pos_ = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(Itf** ppenum) override {
        if (ppenum == nullptr) return E_POINTER;
        *ppenum = NewObject<VectorEnum>(items_, pos_);
        return *ppenum == nullptr ? E_OUTOFMEMORY : S_OK;
    }

private:
    std::vector<T> items_;
    size_t pos_;
};

}  // namespace kvx::com
