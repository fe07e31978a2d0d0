#pragma once
// The arm and trigger area of the driver class: the two layers' settings and
// source records with their caches (IKelvixArm, IKelvixTrigger(2), and the
// counts and delay of IIviLxiSyncArm/IIviLxiSyncTrigger). Implemented in
// driver/arm_trigger_*.cpp; the record types are in driver/sources_state.h.
#include "driver/driver_area.h"
#include "driver/sources_state.h"

namespace kvx {

class CArmTriggerArea : public CDriverArea, public gen::CArmTriggerAreaLayers<CArmTriggerArea> {
public:
    explicit CArmTriggerArea(CKelvixDriver& host) noexcept : CDriverArea(host) {}

    // Marks every cache of this area unknown (Initialize, Reset).
    void ClearCaches() noexcept { InvalidateSourcesCaches(); }
    // Implemented in driver/arm_trigger_*.cpp; the record types are in driver/sources_state.h.

    // ---- IKelvixArm ------------------------------------------------------------
    HRESULT IKelvixArm_ConfigureSources(SAFEARRAY** TriggerBusDetections, SAFEARRAY** TriggerBusEnableds,
                                        SAFEARRAY** DigitalIODetections, SAFEARRAY** DigitalIOEnableds,
                                        SAFEARRAY** LANEventDetections, SAFEARRAY** LANEventEnableds,
                                        VARIANT_BOOL TimerEnabled, VARIANT_BOOL Immediate) override;
    HRESULT IKelvixArm_QuerySources(SAFEARRAY** TriggerBusDetections, SAFEARRAY** TriggerBusEnableds,
                                    SAFEARRAY** DigitalIODetections, SAFEARRAY** DigitalIOEnableds,
                                    SAFEARRAY** LANEventDetections, SAFEARRAY** LANEventEnableds,
                                    VARIANT_BOOL* TimerEnabled, VARIANT_BOOL* Immediate) override;
    HRESULT IKelvixArm_get_Delay(DOUBLE* val) override;
    HRESULT IKelvixArm_put_Delay(DOUBLE val) override;
    HRESULT IKelvixArm_get_Infinite(VARIANT_BOOL* val) override;
    HRESULT IKelvixArm_put_Infinite(VARIANT_BOOL val) override;
    HRESULT IKelvixArm_get_TimerEnabled(VARIANT_BOOL* val) override;
    HRESULT IKelvixArm_put_TimerEnabled(VARIANT_BOOL val) override;
    HRESULT IKelvixArm_get_TimerInterval(DOUBLE* val) override;
    HRESULT IKelvixArm_put_TimerInterval(DOUBLE val) override;
    HRESULT IKelvixArm_get_ArmCount(LONG* val) override;
    HRESULT IKelvixArm_put_ArmCount(LONG val) override;
    HRESULT IKelvixArm_get_Immediate(VARIANT_BOOL* val) override;
    HRESULT IKelvixArm_put_Immediate(VARIANT_BOOL val) override;

    // ---- IKelvixTrigger, IKelvixTrigger2 ----------------------------------------
    HRESULT IKelvixTrigger_ConfigureSources(SAFEARRAY** TriggerBusDetections, SAFEARRAY** TriggerBusEnableds,
                                            SAFEARRAY** DigitalIODetections, SAFEARRAY** DigitalIOEnableds,
                                            SAFEARRAY** LANEventDetections, SAFEARRAY** LANEventEnableds,
                                            VARIANT_BOOL TimerEnabled, VARIANT_BOOL Immediate) override;
    HRESULT IKelvixTrigger_QuerySources(SAFEARRAY** TriggerBusDetections, SAFEARRAY** TriggerBusEnableds,
                                        SAFEARRAY** DigitalIODetections, SAFEARRAY** DigitalIOEnableds,
                                        SAFEARRAY** LANEventDetections, SAFEARRAY** LANEventEnableds,
                                        VARIANT_BOOL* TimerEnabled, VARIANT_BOOL* Immediate) override;
    HRESULT IKelvixTrigger_get_Delay(DOUBLE* val) override;
    HRESULT IKelvixTrigger_put_Delay(DOUBLE val) override;
    HRESULT IKelvixTrigger_get_Infinite(VARIANT_BOOL* val) override;
    HRESULT IKelvixTrigger_put_Infinite(VARIANT_BOOL val) override;
    HRESULT IKelvixTrigger_get_TimerEnabled(VARIANT_BOOL* val) override;
    HRESULT IKelvixTrigger_put_TimerEnabled(VARIANT_BOOL val) override;
    HRESULT IKelvixTrigger_get_TimerInterval(DOUBLE* val) override;
    HRESULT IKelvixTrigger_put_TimerInterval(DOUBLE val) override;
    HRESULT IKelvixTrigger_get_TriggerCount(LONG* val) override;
    HRESULT IKelvixTrigger_put_TriggerCount(LONG val) override;
    HRESULT IKelvixTrigger_get_Immediate(VARIANT_BOOL* val) override;
    HRESULT IKelvixTrigger_put_Immediate(VARIANT_BOOL val) override;
    HRESULT IKelvixTrigger2_put_TriggerSourceTimer(DOUBLE val) override;

    // ---- IIviLxiSyncArm, IIviLxiSyncTrigger: through the IKelvix* entries --------
    HRESULT IIviLxiSyncArm_get_ArmCount(LONG* val) override;
    HRESULT IIviLxiSyncArm_put_ArmCount(LONG val) override;
    HRESULT IIviLxiSyncArm_get_Delay(DOUBLE* val) override;
    HRESULT IIviLxiSyncArm_put_Delay(DOUBLE val) override;
    HRESULT IIviLxiSyncTrigger_get_TriggerCount(LONG* val) override;
    HRESULT IIviLxiSyncTrigger_put_TriggerCount(LONG val) override;
    // The one active trigger event by its source name (driver/lxi_trigger_source.cpp).
    HRESULT IIviLxiSyncTrigger_get_TriggerSource(BSTR* val) override;
    HRESULT IIviLxiSyncTrigger_put_TriggerSource(BSTR val) override;
    HRESULT IKelvixTrigger2_get_LanEventlogOverflowMode(LONG* val) override;
    HRESULT IKelvixTrigger2_put_LanEventlogOverflowMode(LONG val) override;

    // ---- for the source, alarm, reset and disable areas --------------------------
    // The layer's record: the cache when valid, else read from the instrument
    // (while simulating: every source off) and merged into the cache.
    HRESULT CurrentSources(SourceLayer layer, CSourcesState& out) noexcept;
    // Writes a whole record to the instrument (nothing while simulating). The
    // caller updates the cache as its operation requires; a write that fails
    // halfway has already marked the layer's cache unknown.
    HRESULT WriteSources(SourceLayer layer, const CSourcesState& state) noexcept;
    // The usual change of a record: the layer's current record, changed by
    // change(CSourcesState&), written whole; on success update(cache, record)
    // brings the cache up to date as the operation requires.
    template <class Change, class Update>
    HRESULT ChangeSources(SourceLayer layer, Change&& change, Update&& update) noexcept {
        CSourcesState state;
        HRESULT hr = CurrentSources(layer, state);
        if (FAILED(hr)) return hr;
        change(state);
        hr = WriteSources(layer, state);
        if (SUCCEEDED(hr)) update(SourcesCache(layer), state);
        return hr;
    }
    CSourcesStateCache& SourcesCache(SourceLayer layer) noexcept {
        return layer == SourceLayer::Arm ? armSourcesCache_ : triggerSourcesCache_;
    }
    void InvalidateSourcesCaches() noexcept {
        armSourcesCache_.Invalidate();
        triggerSourcesCache_.Invalidate();
    }

private:
    HRESULT ReadSources(SourceLayer layer, CSourcesState& out) noexcept;
    HRESULT ConfigureLayerSources(SourceLayer layer, SAFEARRAY** busDetections, SAFEARRAY** busEnableds,
                                  SAFEARRAY** dioDetections, SAFEARRAY** dioEnableds, SAFEARRAY** lanDetections,
                                  SAFEARRAY** lanEnableds, VARIANT_BOOL timerEnabled, VARIANT_BOOL immediate) noexcept;
    HRESULT QueryLayerSources(SourceLayer layer, SAFEARRAY** busDetections, SAFEARRAY** busEnableds,
                              SAFEARRAY** dioDetections, SAFEARRAY** dioEnableds, SAFEARRAY** lanDetections,
                              SAFEARRAY** lanEnableds, VARIANT_BOOL* timerEnabled, VARIANT_BOOL* immediate) noexcept;
    HRESULT GetLayerImmediate(SourceLayer layer, VARIANT_BOOL* val) noexcept;
    HRESULT PutLayerImmediate(SourceLayer layer, VARIANT_BOOL val) noexcept;
    HRESULT GetLayerTimerEnabled(SourceLayer layer, VARIANT_BOOL* val) noexcept;
    HRESULT PutLayerTimerEnabled(SourceLayer layer, VARIANT_BOOL val) noexcept;
    // A put the library refuses with `outOfRange` is the invalid-value error
    // naming `method` and "val"; any other status is converted as usual.
    HRESULT RangedPut(ViStatus status, ViStatus outOfRange, const char* method, double value) noexcept;
    HRESULT RangedPut(ViStatus status, ViStatus outOfRange, const char* method, LONG value) noexcept;

    CSourcesStateCache armSourcesCache_;
    CSourcesStateCache triggerSourcesCache_;
};

}  // namespace kvx
