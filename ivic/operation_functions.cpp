// The C functions of the driver's inherent operations: disabling and
// resetting through the utility interface, and the attribute cache, the
// interchange check and the coercion record through the operation interface.
#include <kvx.h>

#include "ivic/frame.h"

using namespace kvx::ivic;

namespace {

template <HRESULT (STDMETHODCALLTYPE IIviDriverOperation::*Method)(BSTR*)>
ViStatus NextText(ViSession vi, ViInt32 ValBufferSize, ViChar Val[]) noexcept {
    Frame f(vi);
    OutText text(ValBufferSize, Val);
    return f.Call<IIviDriverOperation>([&](IIviDriverOperation* o) { return (o->*Method)(text.Addr()); }, text);
}

}  // namespace

extern "C" {

ViStatus kvx_Disable(ViSession vi) noexcept {
    return CallWithoutArguments<IIviDriverUtility, &IIviDriverUtility::Disable>(vi);
}

ViStatus kvx_ResetWithDefaults(ViSession vi) noexcept {
    return CallWithoutArguments<IIviDriverUtility, &IIviDriverUtility::ResetWithDefaults>(vi);
}

ViStatus kvx_InvalidateAllAttributes(ViSession vi) noexcept {
    return CallWithoutArguments<IIviDriverOperation, &IIviDriverOperation::InvalidateAllAttributes>(vi);
}

ViStatus kvx_ResetInterchangeCheck(ViSession vi) noexcept {
    return CallWithoutArguments<IIviDriverOperation, &IIviDriverOperation::ResetInterchangeCheck>(vi);
}

ViStatus kvx_ClearInterchangeWarnings(ViSession vi) noexcept {
    return CallWithoutArguments<IIviDriverOperation, &IIviDriverOperation::ClearInterchangeWarnings>(vi);
}

ViStatus kvx_GetNextCoercionRecord(ViSession vi, ViInt32 ValBufferSize, ViChar Val[]) noexcept {
    return NextText<&IIviDriverOperation::GetNextCoercionRecord>(vi, ValBufferSize, Val);
}

ViStatus kvx_GetNextInterchangeWarning(ViSession vi, ViInt32 ValBufferSize, ViChar Val[]) noexcept {
    return NextText<&IIviDriverOperation::GetNextInterchangeWarning>(vi, ValBufferSize, Val);
}

}  // extern "C"
