/*
 * Ties one call to its trace record: Open stores the call's data and has the tracer begin the
 * record, and CloseTraced has it finished. Between the two the tracer's lock stays held, so a
 * successful Open must be matched by a Close on the same thread.
 */
#include "framework/trace/method_trace.h"

#include <time.h>

#include "framework/trace/tracer.h"

namespace kvx {

std::uint64_t TraceCounter() noexcept {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
}

void CMethodTrace::Open(CTracer* tracer, const char* interfaceName, const char* methodName,
                        const com::CParamInfo* params, unsigned paramCount, void* const* args) noexcept {
    if (tracer == nullptr) return;
    interfaceName_ = interfaceName;
    methodName_ = methodName;
    params_ = params;
    paramCount_ = paramCount;
    args_ = args;
    // BeginRecord reads the fields set above, so it comes last. When it returns false no lock is
    // held, and tracer_ stays null so that Close does nothing.
    if (tracer->BeginRecord(*this)) tracer_ = tracer;
}

void CMethodTrace::CloseTraced(HRESULT result) noexcept {
    CTracer* tracer = tracer_;
    // Cleared first, so a second Close cannot end the record and unlock again.
    tracer_ = nullptr;
    tracer->EndRecord(*this, result);
}

}  // namespace kvx
