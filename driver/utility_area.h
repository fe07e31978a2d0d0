#pragma once
// The utility area of the driver class: IIviDriverUtility (reset, reset with
// defaults, disable, self-test, error query, object lock).
#include "driver/driver_area.h"

namespace kvx {

class CUtilityArea : public CDriverArea, public gen::CUtilityAreaLayers<CUtilityArea> {
public:
    explicit CUtilityArea(CKelvixDriver& host) noexcept : CDriverArea(host) {}

    // ---- IIviDriverUtility ---------------------------------------------------
    HRESULT IIviDriverUtility_Disable() override;
    HRESULT IIviDriverUtility_ErrorQuery(LONG* errorCode, BSTR* errorMessage) override;
    HRESULT IIviDriverUtility_LockObject() override;
    HRESULT IIviDriverUtility_Reset() override;
    HRESULT IIviDriverUtility_ResetWithDefaults() override;
    HRESULT IIviDriverUtility_SelfTest(LONG* testResult, BSTR* testMessage) override;
    HRESULT IIviDriverUtility_UnlockObject() override;
};

}  // namespace kvx
