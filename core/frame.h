#pragma once
// The entry frame that every COM member of the driver runs in. The generated
// layer classes (KelvixLayers.h) drive it step by step:
//
//   CFrame frame(obj, descriptor);       lock, push the call context
//   frame.Admit(callableBeforeInit)      initialisation test, clear error info
//   frame.NullPointer("Param")           refuse a null pointer argument
//   frame.OpenTrace / CloseTrace         trace scope (nothing unless tracing is active)
//   frame.Simulating(), Store()          the simulated path
//   ~CFrame                              pop the call context, unlock
//
// Nothing here throws or allocates on the way of a call; the destructor
// undoes exactly what the constructor did, on every path.

#include <kvxcom/guard.hpp>
#include <kvxcom/kvxcom.h>

#include <cstdint>
#include <string_view>

#include "core/node.h"
#include "framework/call_context.h"
#include "framework/trace/method_trace.h"
#include "framework/trace/trace_param.h"

namespace kvx::com {

// Constant per member, built at compile time.
struct CMemberInfo {
    CMethodDescriptor desc;
    const CParamInfo* params;
    unsigned paramCount;
};

// The name messages give a member: the method name of its descriptor.
constexpr const char* MethodName(const CMemberInfo& member) noexcept { return member.desc.methodName; }

class CFrame {
public:
    CFrame(CNode& obj, const CMethodDescriptor& desc) noexcept;
    ~CFrame();
    CFrame(const CFrame&) = delete;
    CFrame& operator=(const CFrame&) = delete;

    // The initialisation test (unless the member may run before it) and the
    // clearing of the thread's error information. A failure is the result of
    // the call and has been reported.
    HRESULT Admit(bool callableBeforeInit) noexcept;
    HRESULT NullPointer(const char* param) noexcept;
    HRESULT InvalidValueInt(const char* param, std::int64_t value) noexcept;

    bool Simulating() const noexcept { return root_ != nullptr && root_->SimulateFlag(); }
    bool RangeChecking() const noexcept { return root_ != nullptr && root_->RangeCheckFlag(); }
    CSimulatedValueStore& Store() noexcept { return obj_.SimulatedValues(); }

    // The trace scope. `args` holds, per parameter, the address of an [in]
    // scalar or the pointer the caller passed.
    bool Tracing() const noexcept { return root_ != nullptr && root_->Tracer() != nullptr; }
    void OpenTrace(const CMemberInfo& member, void* const* args) noexcept;
    void CloseTrace(HRESULT result) noexcept { trace_.Close(result); }

private:
    CNode& obj_;
    const CMethodDescriptor& desc_;
    CNode* root_;     // root driver object held for this call, or null
    CNode* context_;  // whose lock order and call-context stack this call uses
    bool pushed_;
    CMethodTrace trace_;
};

// ---- the simulated path ---------------------------------------------------

template <class V>
HRESULT SimulatedGet(CFrame& frame, std::string_view key, V* val) noexcept {
    CCacheEntry<V>* e = frame.Store().FindOrCreate<V>(key);
    if (e == nullptr) return E_OUTOFMEMORY;
    *val = e->Get();
    return S_OK;
}

template <class V>
HRESULT SimulatedPut(CFrame& frame, std::string_view key, V value) noexcept {
    CCacheEntry<V>* e = frame.Store().FindOrCreate<V>(key);
    if (e == nullptr) return E_OUTOFMEMORY;
    e->Set(value);
    return S_OK;
}

template <class V, class C>
HRESULT SimulatedFixed(V* val, C value) noexcept {
    *val = static_cast<V>(value);
    return S_OK;
}

HRESULT SimulatedEmptyText(BSTR* val) noexcept;

}  // namespace kvx::com
