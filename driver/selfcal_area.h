#pragma once
// The self-calibration area of the driver class: self-calibration and the
// known-bad channels. Calibration data and the known-bad marks live in the
// instrument; the area keeps no state of its own. Implemented in
// driver/selfcal_area.cpp.
#include "driver/driver_area.h"

namespace kvx {

class CSelfCalArea : public CDriverArea, public gen::CSelfCalAreaLayers<CSelfCalArea> {
public:
    explicit CSelfCalArea(CKelvixDriver& host) noexcept : CDriverArea(host) {}

    // ---- IKelvixSelfCalibration ---------------------------------------------------
    HRESULT IKelvixSelfCalibration_Initiate(VARIANT_BOOL force) override;
    HRESULT IKelvixSelfCalibration_QueryStatus(LONG* val) override;
    HRESULT IKelvixSelfCalibration_ClearCurrentData() override;
    HRESULT IKelvixSelfCalibration_ClearStoredData() override;
    HRESULT IKelvixSelfCalibration_LoadStoredData() override;
    HRESULT IKelvixSelfCalibration_StoreCurrentData() override;
    HRESULT IKelvixSelfCalibration_get_StoredDataExists(VARIANT_BOOL* val) override;
    HRESULT IKelvixSelfCalibration_get_Running(VARIANT_BOOL* val) override;

    // ---- IKelvixSelfCalibration2 --------------------------------------------------
    HRESULT IKelvixSelfCalibration2_InitiateEx(VARIANT_BOOL* force, LONG* upTime) override;
    HRESULT IKelvixSelfCalibration2_QueryCalibtationFile(LONG fileType, LONG bufferLength,
                                                         BSTR* calibrationData) override;
    HRESULT IKelvixSelfCalibration2_QueryFailedChannels(SAFEARRAY** channels) override;
    HRESULT IKelvixSelfCalibration2_QueryKnownBadChannels(SAFEARRAY** channels) override;
    HRESULT IKelvixSelfCalibration2_MarkChannelsKnownBad(SAFEARRAY** channels) override;
    HRESULT IKelvixSelfCalibration2_UnMarkChannelsKnownBad(SAFEARRAY** channels) override;

private:
    using ChannelListRead = ViStatus (*)(ViSession, ViInt32*, ViInt32*);
    using ChannelListWrite = ViStatus (*)(ViSession, const ViInt32*, ViInt32);

    // Runs `start` once, and once more only when the instrument refused for
    // lack of warm-up time and the client forced with exactly VARIANT_TRUE.
    template <class Start>
    HRESULT StartWithForceRule(VARIANT_BOOL force, Start start) noexcept;
    // A library call without arguments beyond the session; none in simulation.
    HRESULT Plain(ViStatus (*call)(ViSession)) noexcept;
    // A 16-bit flag of the instrument as VARIANT_TRUE / VARIANT_FALSE.
    HRESULT Flag(ViStatus (*call)(ViSession, ViBoolean*), VARIANT_BOOL* val) noexcept;
    // The instrument's list of library indexes handed out as channel numbers.
    HRESULT QueryChannelList(ChannelListRead read, SAFEARRAY** channels) noexcept;
    // The client's channel numbers sent as a set of library indexes.
    HRESULT ChangeKnownBad(ChannelListWrite write, SAFEARRAY** channels) noexcept;
};

}  // namespace kvx
