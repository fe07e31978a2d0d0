#pragma once
// The area of a channel instance (KelvixChannel): every live member addresses
// the library with the instance's position in the channel collection; puts go
// through the driver's channels area with a one-element list. Implemented in
// driver/channels_instance.cpp.
#include "driver/driver_area.h"

namespace kvx {

class CChannelInstance : public CInstanceArea, public gen::CChannelInstanceLayers<CChannelInstance> {
public:
    explicit CChannelInstance(CRepCap& host) noexcept : CInstanceArea(host) {}

    // addresses the library with the instance's position in the channel
    // collection; puts go through the driver object's array methods.
    HRESULT IKelvixChannel_get_Enabled(VARIANT_BOOL* val) override;
    HRESULT IKelvixChannel_put_Enabled(VARIANT_BOOL val) override;
    HRESULT IKelvixChannel_get_Type(KelvixChannelTypeEnum* val) override;
    HRESULT IKelvixChannel_get_Conversion(KelvixEuConversionEnum* val) override;
    HRESULT IKelvixChannel_put_Conversion(KelvixEuConversionEnum val) override;
    HRESULT IKelvixChannel_get_FilterFrequency(KelvixFilterFrequencyEnum* val) override;
    HRESULT IKelvixChannel_put_FilterFrequency(KelvixFilterFrequencyEnum val) override;
    HRESULT IKelvixChannel_get_UserCJCTemperatureEnabled(VARIANT_BOOL* val) override;
    HRESULT IKelvixChannel_put_UserCJCTemperatureEnabled(VARIANT_BOOL val) override;
    HRESULT IKelvixChannel_get_UserCJCTemperature(DOUBLE* val) override;
    HRESULT IKelvixChannel_put_UserCJCTemperature(DOUBLE val) override;
    HRESULT IKelvixChannel_get_Set0ManualLimitsEnabled(VARIANT_BOOL* val) override;
    HRESULT IKelvixChannel_put_Set0ManualLimitsEnabled(VARIANT_BOOL val) override;
    HRESULT IKelvixChannel_get_Set0LowerLimit(DOUBLE* val) override;
    HRESULT IKelvixChannel_put_Set0LowerLimit(DOUBLE val) override;
    HRESULT IKelvixChannel_get_Set0UpperLimit(DOUBLE* val) override;
    HRESULT IKelvixChannel_put_Set0UpperLimit(DOUBLE val) override;
    HRESULT IKelvixChannel_get_Set1LowerLimit(DOUBLE* val) override;
    HRESULT IKelvixChannel_put_Set1LowerLimit(DOUBLE val) override;
    HRESULT IKelvixChannel_get_Set1UpperLimit(DOUBLE* val) override;
    HRESULT IKelvixChannel_put_Set1UpperLimit(DOUBLE val) override;
    HRESULT IKelvixChannel_get_LinearCorrectionGain(DOUBLE* val) override;
    HRESULT IKelvixChannel_put_LinearCorrectionGain(DOUBLE val) override;
    HRESULT IKelvixChannel_get_LinearCorrectionOffset(DOUBLE* val) override;
    HRESULT IKelvixChannel_put_LinearCorrectionOffset(DOUBLE val) override;
    HRESULT IKelvixChannel_get_Range(DOUBLE* val) override;
    HRESULT IKelvixChannel_put_Range(DOUBLE val) override;
    HRESULT IKelvixChannel2_get_OtdEnabled(VARIANT_BOOL* val) override;
    HRESULT IKelvixChannel2_put_OtdEnabled(VARIANT_BOOL val) override;
};

}  // namespace kvx
