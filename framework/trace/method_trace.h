#pragma once
// CMethodTrace: the trace scope of one frame call. Opening it with a tracer
// that is active writes the start of the call's record (method, interface,
// time, thread, inputs); closing it writes the outputs, the result and the
// execution time. Without a tracer it does nothing and allocates nothing.

#include <kvxcom/kvxcom.h>

#include <cstdint>

#include "framework/trace/trace_param.h"

namespace kvx {

class CTracer;

class CMethodTrace {
public:
    // `args[i]` is the address of [in] scalar i, or the pointer the caller
    // passed for any other parameter (an [in] array: its SAFEARRAY**).
    void Open(CTracer* tracer, const char* interfaceName, const char* methodName, const com::CParamInfo* params,
              unsigned paramCount, void* const* args) noexcept;
    void Close(HRESULT result) noexcept {
        if (tracer_ != nullptr) CloseTraced(result);
    }
    bool Traced() const noexcept { return tracer_ != nullptr; }

private:
    friend class CTracer;
    void CloseTraced(HRESULT result) noexcept;

    CTracer* tracer_ = nullptr;  // set while this call is traced
    const char* interfaceName_ = nullptr;
    const char* methodName_ = nullptr;
    const com::CParamInfo* params_ = nullptr;
    unsigned paramCount_ = 0;
    void* const* args_ = nullptr;
    std::uint64_t start_ = 0;
    std::size_t depth_ = 0;  // the writer's depth outside this record
};

// The high-resolution counter of the trace, in nanoseconds.
std::uint64_t TraceCounter() noexcept;

}  // namespace kvx
