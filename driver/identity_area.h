/*
 * Answers the driver's session, identity and option calls without fields of its own: session and
 * options belong to the CKelvixDriver handed to the constructor. Fixed texts and version numbers
 * come from constants, option getters read the shared options, and other calls go to the host.
 * Range check and coercion recording are written straight into those options, while the other four
 * setters call a host method that may fail. A change made here is therefore seen by whatever else
 * reads the same host's options.
 */
#pragma once
// The identity and operation-option area of the driver class: IIviDriver
// (Initialize, Close) and the IKelvix roots, IIviDriverIdentity and
// IIviDriverOperation, forwarding to the session core or answering from the
// identity block.
#include "driver/driver_area.h"

namespace kvx {

// The layers template takes this class as its argument, and the overrides below are the operations
// its interface entries end in.
class CIdentityArea : public CDriverArea, public gen::CIdentityAreaLayers<CIdentityArea> {
public:
    // The host must outlive this area, since later calls are served through it.
    explicit CIdentityArea(CKelvixDriver& host) noexcept : CDriverArea(host) {}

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
    // This and the next two ask the host, so unlike the constant texts they can depend on the
    // session.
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
    // Stores true for any nonzero value, and returns S_OK.
    HRESULT IIviDriverOperation_put_RangeCheck(VARIANT_BOOL val) override;
    HRESULT IIviDriverOperation_get_QueryInstrumentStatus(VARIANT_BOOL* val) override;
    // Returns the host's result, so a caller must be ready for a failure here.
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
    // Sets val to null and then gives the same kind of refusal as the other two
    // interchange-warning members.
    HRESULT IIviDriverOperation_GetNextInterchangeWarning(BSTR* val) override;
    HRESULT IIviDriverOperation_InvalidateAllAttributes() override;
    HRESULT IIviDriverOperation_ResetInterchangeCheck() override;
};

}  // namespace kvx
