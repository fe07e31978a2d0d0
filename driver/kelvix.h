#pragma once
// Kelvix: the driver class. It answers the 36 driver interfaces through their
// generated layers (each member enters the frame and then reaches one of the
// operations overridden here or in the area files), plus ISupportErrorInfo
// and IProvideClassInfo(2) from _Driver. Operations not overridden answer
// E_NOTIMPL until their area is built.

#include <span>
#include <vector>

#include "KelvixLayers.h"
#include "core/driver_object.h"
#include "com/fetch_into.h"
#include "driver/repcaps.h"
#include "driver/scan_list.h"
#include "driver/sources_state.h"

namespace kvx {

class Kelvix : public _Driver<Kelvix>,
               public __IKelvix2<Kelvix>,
               public __IIviDriverOperation<Kelvix>,
               public __IIviDriverIdentity<Kelvix>,
               public __IIviDriverUtility<Kelvix>,
               public __IKelvixArmSources<Kelvix>,
               public __IIviLxiSyncArmSources<Kelvix>,
               public __IIviLxiSyncArmAlarms<Kelvix>,
               public __IIviLxiSyncArm<Kelvix>,
               public __IIviLxiSyncEventLog<Kelvix>,
               public __IIviLxiSyncEvents<Kelvix>,
               public __IIviLxiSyncTime<Kelvix>,
               public __IKelvixTriggerSources<Kelvix>,
               public __IIviLxiSyncTriggerSources<Kelvix>,
               public __IIviLxiSyncTriggerAlarms<Kelvix>,
               public __IIviLxiSyncTrigger<Kelvix>,
               public __IIviLxiSync<Kelvix>,
               public __IKelvixArm<Kelvix>,
               public __IKelvixTrigger2<Kelvix>,
               public __IKelvixMeasurement2<Kelvix>,
               public __IKelvixSelfCalibration2<Kelvix>,
               public __IKelvixChannels2<Kelvix>,
               public __IKelvixTriggerBus2<Kelvix>,
               public __IKelvixDigitalIO<Kelvix>,
               public __IKelvixDigitalIOChannels<Kelvix>,
               public __IKelvixTriggerBusChannels<Kelvix>,
               public __IKelvixTime<Kelvix>,
               public __IKelvixSystem<Kelvix>,
               public __IKelvix2Platform<Kelvix>,
               public com::__IKelvixFetchInto<Kelvix> {
public:
    static std::span<const com::ComMapEntry<Kelvix>> ComMap() noexcept;
    static const CLSID& ClassId() noexcept { return CLSID_Kelvix; }

    // ---- IIviDriver ----------------------------------------------------------
    HRESULT IIviDriver_Initialize(BSTR resourceName, VARIANT_BOOL idQuery, VARIANT_BOOL reset,
                                  BSTR optionString) override;
    HRESULT IIviDriver_Close() override;
    HRESULT IIviDriver_get_Initialized(VARIANT_BOOL* val) override;

    // ---- IIviComponentIdentity, IIviDriverIdentity ---------------------------
    HRESULT IIviComponentIdentity_get_Description(BSTR* val) override;
    HRESULT IIviComponentIdentity_get_Revision(BSTR* val) override;
    HRESULT IIviComponentIdentity_get_Vendor(BSTR* val) override;
    HRESULT IIviDriverIdentity_get_GroupCapabilities(BSTR* val) override;
    HRESULT IIviDriverIdentity_get_Identifier(BSTR* val) override;
    HRESULT IIviDriverIdentity_get_InstrumentFirmwareRevision(BSTR* val) override;
    HRESULT IIviDriverIdentity_get_InstrumentManufacturer(BSTR* val) override;
    HRESULT IIviDriverIdentity_get_InstrumentModel(BSTR* val) override;
    HRESULT IIviDriverIdentity_get_SpecificationMajorVersion(LONG* val) override;
    HRESULT IIviDriverIdentity_get_SpecificationMinorVersion(LONG* val) override;
    HRESULT IIviDriverIdentity_get_SupportedInstrumentModels(BSTR* val) override;

    // ---- IIviDriverOperation -------------------------------------------------
    HRESULT IIviDriverOperation_get_LogicalName(BSTR* val) override;
    HRESULT IIviDriverOperation_get_IoResourceDescriptor(BSTR* val) override;
    HRESULT IIviDriverOperation_get_RangeCheck(VARIANT_BOOL* val) override;
    HRESULT IIviDriverOperation_put_RangeCheck(VARIANT_BOOL val) override;
    HRESULT IIviDriverOperation_get_QueryInstrumentStatus(VARIANT_BOOL* val) override;
    HRESULT IIviDriverOperation_put_QueryInstrumentStatus(VARIANT_BOOL val) override;
    HRESULT IIviDriverOperation_get_Cache(VARIANT_BOOL* val) override;
    HRESULT IIviDriverOperation_put_Cache(VARIANT_BOOL val) override;
    HRESULT IIviDriverOperation_get_Simulate(VARIANT_BOOL* val) override;
    HRESULT IIviDriverOperation_put_Simulate(VARIANT_BOOL val) override;
    HRESULT IIviDriverOperation_get_RecordCoercions(VARIANT_BOOL* val) override;
    HRESULT IIviDriverOperation_put_RecordCoercions(VARIANT_BOOL val) override;
    HRESULT IIviDriverOperation_get_InterchangeCheck(VARIANT_BOOL* val) override;
    HRESULT IIviDriverOperation_put_InterchangeCheck(VARIANT_BOOL val) override;
    HRESULT IIviDriverOperation_get_DriverSetup(BSTR* val) override;
    HRESULT IIviDriverOperation_ClearInterchangeWarnings() override;
    HRESULT IIviDriverOperation_GetNextCoercionRecord(BSTR* val) override;
    HRESULT IIviDriverOperation_GetNextInterchangeWarning(BSTR* val) override;
    HRESULT IIviDriverOperation_InvalidateAllAttributes() override;
    HRESULT IIviDriverOperation_ResetInterchangeCheck() override;

    // ---- IIviDriverUtility ---------------------------------------------------
    HRESULT IIviDriverUtility_ErrorQuery(LONG* errorCode, BSTR* errorMessage) override;
    HRESULT IIviDriverUtility_LockObject() override;
    HRESULT IIviDriverUtility_Reset() override;
    HRESULT IIviDriverUtility_SelfTest(LONG* testResult, BSTR* testMessage) override;
    HRESULT IIviDriverUtility_UnlockObject() override;

    // ---- instrument-specific areas ------------------------------------------
    // Each area declares its overrides and its per-session state in its own
    // file, next to its source file.
#include "driver/kelvix_repcaps.inc"  // repeated-capability collections and names
#include "driver/kelvix_channels.inc"  // channels and the scan list
#include "driver/kelvix_measurement.inc"  // FIFO, acquisition control and fetch
#include "driver/kelvix_armtrigger.inc"  // arm and trigger layers
#include "driver/kelvix_lxi.inc"  // LXI sources, alarms, events, event log and time
#include "driver/kelvix_triggerbus_dio.inc"  // trigger bus and digital I/O
#include "driver/kelvix_selfcal.inc"  // self-calibration and known-bad channels
#include "driver/kelvix_system.inc"  // system and platform services

protected:
    Kelvix() = default;
    HRESULT CallOwnReset() noexcept override;
    RepCapFactory InstanceFactory() const noexcept override { return &CreateRepCapInstance; }
    void ClearDriverCaches() noexcept override;
};

// Class factory entry for the driver class (plain or aggregated).
HRESULT CreateKelvix(IUnknown* outer, REFIID riid, void** ppv) noexcept;

}  // namespace kvx
