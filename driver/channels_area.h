#pragma once
// The channels area of the driver class: the scan list and its cache,
// IKelvixChannels(2) with its one-setting-for-a-list members, and the
// channel collection. Implemented in driver/channels_*.cpp.
#include <array>
#include <vector>

#include "driver/driver_area.h"
#include "driver/scan_list.h"

namespace kvx {

class CChannelsArea : public CDriverArea, public gen::CChannelsAreaLayers<CChannelsArea> {
public:
    explicit CChannelsArea(CKelvixDriver& host) noexcept : CDriverArea(host) {}

    // Marks every cache of this area unknown (Initialize, Reset).
    void ClearCaches() noexcept { scanListCache_.Clear(); }

    // ---- IKelvixChannels, IKelvixChannels2: the scan list -----------------------
    HRESULT IKelvixChannels_Configure(SAFEARRAY** channels) override;
    HRESULT IKelvixChannels2_ConfigureAppendScanList(SAFEARRAY** channels) override;
    HRESULT IKelvixChannels_Query(SAFEARRAY** val) override;
    HRESULT IKelvixChannels_get_Count(LONG* val) override;
    HRESULT IKelvixChannels2_get_Item2(BSTR name, IKelvixChannel2** val) override;

    // ---- IKelvixChannels, IKelvixChannels2: one setting for a list of channels --
    HRESULT IKelvixChannels_ConfigureConversions(SAFEARRAY** channels, KelvixEuConversionEnum conversion) override;
    HRESULT IKelvixChannels_ConfigureFilterFrequencies(SAFEARRAY** channels,
                                                       KelvixFilterFrequencyEnum filterFrequency) override;
    HRESULT IKelvixChannels_ConfigureUserCJCTemperatures(SAFEARRAY** channels, DOUBLE cjcTemperature) override;
    HRESULT IKelvixChannels_ConfigureUserCJCTemperaturesEnabled(SAFEARRAY** channels, VARIANT_BOOL enabled) override;
    HRESULT IKelvixChannels_ConfigureSet0ManualLimitsEnabled(SAFEARRAY** channels, VARIANT_BOOL enabled) override;
    HRESULT IKelvixChannels_ConfigureSet0Limits(SAFEARRAY** channels, DOUBLE lowerLimit, DOUBLE upperLimit) override;
    HRESULT IKelvixChannels_ConfigureSet1Limits(SAFEARRAY** channels, DOUBLE lowerLimit, DOUBLE upperLimit) override;
    HRESULT IKelvixChannels_ConfigureLinearCorrection(SAFEARRAY** channels, DOUBLE gain, DOUBLE offset) override;
    HRESULT IKelvixChannels_ConfigureRange(SAFEARRAY** channels, DOUBLE range) override;
    HRESULT IKelvixChannels2_ConfigureOTDEnabled(SAFEARRAY** channels, VARIANT_BOOL enabled) override;

    // ---- IKelvixChannels: user conversion polynomials and limit status ----------
    HRESULT IKelvixChannels_ConfigureUserConversionPolynomials(KelvixEuConversionEnum euConversion,
                                                               SAFEARRAY** forwardCoefficients,
                                                               SAFEARRAY** inverseCoefficients) override;
    HRESULT IKelvixChannels_QueryUserConversionPolynomials(KelvixEuConversionEnum euConversion,
                                                           SAFEARRAY** forwardCoefficients,
                                                           SAFEARRAY** inverseCoefficients) override;
    HRESULT IKelvixChannels_QueryAccumulatedLimitStatus(SAFEARRAY** set0LowerStatus, SAFEARRAY** set0UpperStatus,
                                                        SAFEARRAY** set1LowerStatus,
                                                        SAFEARRAY** set1UpperStatus) override;

    // ---- the scan list for the other areas and the channel instances -----------
    // Callers run inside a frame that holds this object's lock (a channel
    // instance's frame takes it before the instance's own).
    //
    // The instrument's list; an empty one, without I/O, in simulation.
    HRESULT ReadScanList(CScanList& list) noexcept;
    // Sends the members in ascending order; no I/O in simulation.
    HRESULT WriteScanList(const CScanList& list) noexcept;
    // Number of channels in the scan list: the cache, else read and cached.
    HRESULT ScanListLength(LONG* count) noexcept;
    // The driver's own copy of the scan list (Disable and the known-bad
    // channels change the instrument's list behind it).
    CScanListCache& ScanListCache() noexcept { return scanListCache_; }

    // Checks a client's channel numbers (1..51, any count, duplicates kept)
    // and turns them into library indexes in the client's order. A number
    // out of range is an invalid value of `param` for `method`.
    HRESULT ValidateChannelArray(SAFEARRAY** channels, const char* method, const char* param,
                                 std::vector<ViInt32>& indexes) noexcept;

    // Reads a client's channel numbers as a set: at most the first 51
    // elements, numbers outside 1..51 skipped, a repeated one counted once.
    // E_INVALIDARG for a null array or one whose elements are not I4.
    static HRESULT ReadChannelSet(SAFEARRAY* channels, CScanList& set) noexcept;

    // ---- scan-list membership of one channel (IKelvixChannel.Enabled) ----------
    HRESULT ChannelEnabled(int index, VARIANT_BOOL* val) noexcept;
    HRESULT SetChannelEnabled(int index, VARIANT_BOOL val) noexcept;

private:
    // The list from the cache when valid, else from the instrument, cached
    // when `cacheWhenRead`.
    HRESULT CurrentScanList(CScanList& list, bool cacheWhenRead) noexcept;
    HRESULT ConfigureScanList(SAFEARRAY** channels, bool append) noexcept;
    // The instance at library index `index` of the channel collection
    // (borrowed from the collection), or null when there is none.
    IKelvixChannel* ChannelInstance(int index) const noexcept;
    template <class Check, class Write, class Simulate>
    HRESULT ApplyChannelSetting(SAFEARRAY** channels, const char* method, Check check, Write write,
                                Simulate simulate) noexcept;

    CScanListCache scanListCache_;

    // A user conversion polynomial as the instrument library takes it.
    static constexpr int kCoefficients = 13;
    using Polynomial = std::array<double, kCoefficients>;
    // The user conversions of a simulated session: one forward and one
    // inverse list, shared by both conversions, zeros until configured.
    Polynomial simulatedForward_{};
    Polynomial simulatedInverse_{};
};

}  // namespace kvx
