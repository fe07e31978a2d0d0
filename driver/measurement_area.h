#pragma once
// The measurement area of the driver class: FIFO configuration, acquisition
// control and fetch (IKelvixMeasurement(2)), and the fetch into a C caller's
// buffers. Implemented in driver/measurement_*.cpp and driver/fetch*.cpp.
#include <optional>

#include "driver/driver_area.h"

namespace kvx {

class CMeasurementArea : public CDriverArea, public gen::CMeasurementAreaLayers<CMeasurementArea> {
public:
    explicit CMeasurementArea(CKelvixDriver& host) noexcept : CDriverArea(host) {}

    // Marks what this area knows of the instrument unknown (Initialize,
    // Reset): the instrument may have switched CJC reporting.
    void ClearCaches() noexcept { cjcReportingOn_.reset(); }

    // ---- IKelvixMeasurement: acquisition control --------------------------------
    HRESULT IKelvixMeasurement_Initiate() override;
    HRESULT IKelvixMeasurement_SoftwareArm() override;
    HRESULT IKelvixMeasurement_SoftwareTrigger() override;
    HRESULT IKelvixMeasurement_Abort() override;
    HRESULT IKelvixMeasurement_Clear() override;
    HRESULT IKelvixMeasurement_get_ScanCount(LONG* val) override;
    HRESULT IKelvixMeasurement_get_ContinuousInitiate(VARIANT_BOOL* val) override;
    HRESULT IKelvixMeasurement_put_ContinuousInitiate(VARIANT_BOOL val) override;

    // ---- IKelvixMeasurement: FIFO data format --------------------------------------
    HRESULT IKelvixMeasurement_ConfigureFIFOConfiguration(VARIANT_BOOL ReportCJC, VARIANT_BOOL ReportTimestamp,
                                                          KelvixTemperatureUnitsEnum TemperatureUnits,
                                                          VARIANT_BOOL Blocking) override;
    HRESULT IKelvixMeasurement_QueryFIFOConfiguration(VARIANT_BOOL* ReportCJC, VARIANT_BOOL* ReportTimestamp,
                                                      KelvixTemperatureUnitsEnum* TemperatureUnits,
                                                      VARIANT_BOOL* Blocking) override;
    HRESULT IKelvixMeasurement_get_ReportCJC(VARIANT_BOOL* val) override;
    HRESULT IKelvixMeasurement_put_ReportCJC(VARIANT_BOOL val) override;
    HRESULT IKelvixMeasurement_get_ReportTimestamps(VARIANT_BOOL* val) override;
    HRESULT IKelvixMeasurement_put_ReportTimestamps(VARIANT_BOOL val) override;
    HRESULT IKelvixMeasurement_get_TemperatureUnits(KelvixTemperatureUnitsEnum* val) override;
    HRESULT IKelvixMeasurement_put_TemperatureUnits(KelvixTemperatureUnitsEnum val) override;
    HRESULT IKelvixMeasurement_get_Blocking(VARIANT_BOOL* val) override;
    HRESULT IKelvixMeasurement_put_Blocking(VARIANT_BOOL val) override;

    // ---- IKelvixMeasurement(2): fetch ------------------------------------------------
    HRESULT IKelvixMeasurement_Fetch(LONG RequestedScans, SAFEARRAY** StartTimesSeconds,
                                     SAFEARRAY** StartTimesFractions, SAFEARRAY** Samples, LONG* ActualSamples,
                                     LONG MaxTimeSeconds, LONG* val) override;
    HRESULT IKelvixMeasurement2_FetchEx(LONG MaxTimeSeconds, LONG RequestedScans, SAFEARRAY** StartTimesSeconds,
                                        SAFEARRAY** StartTimesFractions, SAFEARRAY** Samples, LONG* ActualSamples,
                                        LONG* val) override;
    HRESULT IKelvixMeasurement2_FetchOTDEx(LONG MaxTimeSeconds, LONG RequestedScans, SAFEARRAY** StartTimesSeconds,
                                           SAFEARRAY** StartTimesFractions, SAFEARRAY** Samples, LONG* ActualSamples,
                                           LONG* val) override;

    // The same fetch into a C caller's buffers.
    HRESULT IKelvixFetchInto_FetchInto(KvxFetchMember member, LONG MaxTimeSeconds, LONG RequestedScans,
                                       KvxFetchBuffer* StartTimesSeconds, KvxFetchBuffer* StartTimesFractions,
                                       KvxFetchBuffer* Samples, LONG* ActualSamples, LONG* val) override;
    // Where the outputs of one fetch go (fetch.cpp).
    class FetchSink;

    // Whether the FIFO data carries the twelve CJC values per scan, as last
    // configured or read from the instrument by this object; empty while
    // unknown (a new session, a reset, a configuration that failed).
    std::optional<bool> CjcReportingOn() const noexcept { return cjcReportingOn_; }

private:
    // Puts one field of the FIFO configuration: a read, and a write of the
    // whole configuration only when the field changes.
    enum class FifoField { ReportCjc, ReportTimestamp, TemperatureUnits, Blocking };
    HRESULT PutFifoField(FifoField field, LONG value) noexcept;
    HRESULT GetFifoField(FifoField field, LONG* value) noexcept;
    // The field in the property's own type; *val is written only on success.
    template <class V>
    HRESULT GetFifoFieldAs(FifoField field, V* val) noexcept {
        LONG v = 0;
        HRESULT hr = GetFifoField(field, &v);
        if (SUCCEEDED(hr)) *val = static_cast<V>(v);
        return hr;
    }
    // The three fetch methods; `method` names the caller in messages, `otd`
    // picks the library's open-transducer-detection reads.
    HRESULT FetchScans(const char* method, bool otd, LONG requestedScans, LONG maxTimeSeconds, FetchSink& sink,
                       LONG* actualSamples, LONG* val) noexcept;

    // Whether CJC values are reported: the known value, else the instrument's
    // (while simulating, the simulated ReportCJC), which becomes known.
    HRESULT LearnCjcReporting(bool* on) noexcept;

    // Unknown until the FIFO configuration is written or read by this object;
    // the fetch learns it from the instrument when it needs it.
    std::optional<bool> cjcReportingOn_;
};

}  // namespace kvx
