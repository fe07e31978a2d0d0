#pragma once
// IKelvixFetchInto: the road of the C function set into a fetch. It runs the
// very operation of IKelvixMeasurement.Fetch, IKelvixMeasurement2.FetchEx or
// FetchOTDEx, entered through the entry frame under that member's own
// descriptor, but lays the scans out straight into the caller's memory
// instead of into three new automation arrays that would then be copied
// once more. A C caller sees exactly what the bounded copy of those arrays
// would give it: each buffer receives the first min(capacity, length)
// elements of its array, and nothing is written when the fetch fails.
//
// The interface is the module's own: it is not in the type library, and the
// driver object answers it only for code inside this module.

#include <kvxcom/comptr.hpp>

#include "KelvixLayers.h"
#include "core/frame.h"

// The member a fetch runs as: its name in messages and its trace record.
enum KvxFetchMember : LONG { KvxFetchMemberFetch = 0, KvxFetchMemberFetchEx = 1, KvxFetchMemberFetchOTDEx = 2 };

// One caller buffer: `data` may be null only with `capacity` 0. The driver
// sets `written` to the number of elements it stored, on success only.
struct KvxFetchBuffer {
    double* data;
    LONG capacity;
    LONG written;
};

struct IKelvixFetchInto : public IUnknown {
    STDMETHOD(FetchInto)
    (KvxFetchMember Member, LONG MaxTimeSeconds, LONG RequestedScans, KvxFetchBuffer* StartTimesSeconds,
     KvxFetchBuffer* StartTimesFractions, KvxFetchBuffer* Samples, LONG* ActualSamples, LONG* val) PURE;
};

extern const IID IID_IKelvixFetchInto;
KVX_DECLARE_INTERFACE_IID(IKelvixFetchInto, IID_IKelvixFetchInto);

namespace kvx::com {

// The frame around FetchInto, as the generated layers do it for every
// member of the type library.
template <class T>
class __IKelvixFetchInto : public IKelvixFetchInto {
public:
    STDMETHODIMP FetchInto(KvxFetchMember Member, LONG MaxTimeSeconds, LONG RequestedScans,
                           KvxFetchBuffer* StartTimesSeconds, KvxFetchBuffer* StartTimesFractions,
                           KvxFetchBuffer* Samples, LONG* ActualSamples, LONG* val) override {
        const CMemberInfo* info = MemberInfo(Member);
        if (info == nullptr) return E_INVALIDARG;
        CFrame frame(static_cast<T*>(this)->FrameNode(), info->desc);
        HRESULT hr = frame.Admit(false);
        if (FAILED(hr)) return hr;
        if (StartTimesSeconds == nullptr) return frame.NullPointer("StartTimesSeconds");
        if (StartTimesFractions == nullptr) return frame.NullPointer("StartTimesFractions");
        if (Samples == nullptr) return frame.NullPointer("Samples");
        if (ActualSamples == nullptr) return frame.NullPointer("ActualSamples");
        if (val == nullptr) return frame.NullPointer("val");
        *val = 0;
        if (frame.Tracing()) {
            // The trace records the member's arrays; this road has none.
            SAFEARRAY* none[3] = {nullptr, nullptr, nullptr};
            void* args[] = {&RequestedScans, &none[0], &none[1], &none[2], ActualSamples, &MaxTimeSeconds, val};
            void* argsEx[] = {&MaxTimeSeconds, &RequestedScans, &none[0], &none[1], &none[2], ActualSamples, val};
            frame.OpenTrace(*info, Member == KvxFetchMemberFetch ? args : argsEx);
        }
        hr = Guarded([&]() -> HRESULT {
            return static_cast<T*>(this)->IKelvixFetchInto_FetchInto(Member, MaxTimeSeconds, RequestedScans,
                                                                     StartTimesSeconds, StartTimesFractions, Samples,
                                                                     ActualSamples, val);
        });
        frame.CloseTrace(hr);
        return hr;
    }

    virtual HRESULT IKelvixFetchInto_FetchInto(KvxFetchMember, LONG, LONG, KvxFetchBuffer*, KvxFetchBuffer*,
                                               KvxFetchBuffer*, LONG*, LONG*) {
        return E_NOTIMPL;
    }

    static const CMemberInfo* MemberInfo(KvxFetchMember member) noexcept {
        switch (member) {
            case KvxFetchMemberFetch: return &gen::members::IKelvixMeasurement_Fetch;
            case KvxFetchMemberFetchEx: return &gen::members::IKelvixMeasurement2_FetchEx;
            case KvxFetchMemberFetchOTDEx: return &gen::members::IKelvixMeasurement2_FetchOTDEx;
        }
        return nullptr;
    }

protected:
    ~__IKelvixFetchInto() = default;
};

}  // namespace kvx::com
