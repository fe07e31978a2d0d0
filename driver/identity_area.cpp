// The identity and operation-option members: each forwards to the session
// core or answers from the identity block.
#include "driver/identity_area.h"

#include "core/identity.h"

namespace kvx {
namespace {

// VARIANT_TRUE is -1 with every bit set, not 1, so a plain conversion of true would fail a caller
// that compares the result with VARIANT_TRUE. The flag getters below pass their C++ values through
// here for that reason.
VARIANT_BOOL Bool(bool b) noexcept { return b ? VARIANT_TRUE : VARIANT_FALSE; }

}  // namespace

HRESULT CIdentityArea::IIviDriver_Initialize(BSTR resourceName, VARIANT_BOOL idQuery, VARIANT_BOOL reset,
                                             BSTR optionString) {
    // Both flags go on without the comparison with VARIANT_FALSE that two of the option setters
    // make here, and the core's HRESULT is returned as it is.
    return Host().InitializeSession(resourceName, idQuery, reset, optionString);
}
HRESULT CIdentityArea::IIviDriver_Close() { return Host().CloseSession(); }
// The host is asked on each call, so the answer follows the session's state and there is no copy
// here to keep in step.
HRESULT CIdentityArea::IIviDriver_get_Initialized(VARIANT_BOOL* val) {
    *val = Bool(Host().Initialized());
    return S_OK;
}

// The six texts made from constants return MakeBstr's own HRESULT, so a text it reports as failed
// is not passed off as S_OK.
HRESULT CIdentityArea::IIviComponentIdentity_get_Description(BSTR* val) { return MakeBstr(kDescription, val); }
HRESULT CIdentityArea::IIviComponentIdentity_get_Revision(BSTR* val) { return MakeBstr(kRevision, val); }
HRESULT CIdentityArea::IIviComponentIdentity_get_Vendor(BSTR* val) { return MakeBstr(kVendor, val); }
HRESULT CIdentityArea::IIviDriverIdentity_get_GroupCapabilities(BSTR* val) { return MakeBstr(kGroupCapabilities, val); }
HRESULT CIdentityArea::IIviDriverIdentity_get_Identifier(BSTR* val) { return MakeBstr(kIdentifier, val); }
// This text comes from the host, as do the manufacturer and model, because it describes the
// instrument; Revision above describes the driver and is a constant.
HRESULT CIdentityArea::IIviDriverIdentity_get_InstrumentFirmwareRevision(BSTR* val) {
    return Host().GetInstrumentFirmwareRevision(val);
}
HRESULT CIdentityArea::IIviDriverIdentity_get_InstrumentManufacturer(BSTR* val) {
    return Host().GetInstrumentManufacturer(val);
}
HRESULT CIdentityArea::IIviDriverIdentity_get_InstrumentModel(BSTR* val) { return Host().GetInstrumentModel(val); }
// A number needs no string allocation, so both version members can answer S_OK without a result to
// check.
HRESULT CIdentityArea::IIviDriverIdentity_get_SpecificationMajorVersion(LONG* val) {
    *val = kSpecificationMajorVersion;
    return S_OK;
}
HRESULT CIdentityArea::IIviDriverIdentity_get_SpecificationMinorVersion(LONG* val) {
    *val = kSpecificationMinorVersion;
    return S_OK;
}
HRESULT CIdentityArea::IIviDriverIdentity_get_SupportedInstrumentModels(BSTR* val) {
    return MakeBstr(kSupportedInstrumentModels, val);
}

HRESULT CIdentityArea::IIviDriverOperation_get_LogicalName(BSTR* val) { return Host().GetLogicalName(val); }
HRESULT CIdentityArea::IIviDriverOperation_get_IoResourceDescriptor(BSTR* val) {
    return Host().GetIoResourceDescriptor(val);
}
HRESULT CIdentityArea::IIviDriverOperation_get_DriverSetup(BSTR* val) { return Host().GetDriverSetup(val); }
HRESULT CIdentityArea::IIviDriverOperation_get_RangeCheck(VARIANT_BOOL* val) {
    *val = Bool(Options().rangeCheck);
    return S_OK;
}
HRESULT CIdentityArea::IIviDriverOperation_put_RangeCheck(VARIANT_BOOL val) {
    // Any nonzero value counts as true: a client passing 1 stores true, and the getter then
    // answers VARIANT_TRUE, which is -1. Comparing with VARIANT_TRUE instead would turn that 1
    // into false.
    Host().MutableOptions().rangeCheck = val != VARIANT_FALSE;
    return S_OK;
}
HRESULT CIdentityArea::IIviDriverOperation_get_QueryInstrumentStatus(VARIANT_BOOL* val) {
    *val = Bool(Options().queryInstrumentStatus);
    return S_OK;
}
HRESULT CIdentityArea::IIviDriverOperation_put_QueryInstrumentStatus(VARIANT_BOOL val) {
    // The setter goes through the host instead of writing the option, so the host decides what the
    // change involves, and a failure it returns must reach the caller.
    return Host().PutQueryInstrumentStatus(val);
}
HRESULT CIdentityArea::IIviDriverOperation_get_Cache(VARIANT_BOOL* val) {
    *val = Bool(Options().cache);
    return S_OK;
}
HRESULT CIdentityArea::IIviDriverOperation_put_Cache(VARIANT_BOOL val) { return Host().PutCache(val); }
HRESULT CIdentityArea::IIviDriverOperation_get_Simulate(VARIANT_BOOL* val) {
    *val = Bool(Options().simulate);
    return S_OK;
}
// The getter above reads the option itself, so after a failed call it shows whatever value the
// host left there.
HRESULT CIdentityArea::IIviDriverOperation_put_Simulate(VARIANT_BOOL val) { return Host().PutSimulate(val); }
HRESULT CIdentityArea::IIviDriverOperation_get_RecordCoercions(VARIANT_BOOL* val) {
    *val = Bool(Options().recordCoercions);
    return S_OK;
}
HRESULT CIdentityArea::IIviDriverOperation_put_RecordCoercions(VARIANT_BOOL val) {
    // Written straight into the host's options, as RangeCheck is, so this setter has no failure to
    // report.
    Host().MutableOptions().recordCoercions = val != VARIANT_FALSE;
    return S_OK;
}
HRESULT CIdentityArea::IIviDriverOperation_get_InterchangeCheck(VARIANT_BOOL* val) {
    *val = Bool(Options().interchangeCheck);
    return S_OK;
}
HRESULT CIdentityArea::IIviDriverOperation_put_InterchangeCheck(VARIANT_BOOL val) {
    return Host().PutInterchangeCheck(val);
}
HRESULT CIdentityArea::IIviDriverOperation_ClearInterchangeWarnings() {
    // The name is taken from the member's generated id, so it is not spelled out a second time
    // here.
    return Host().InterchangeNotSupported(com::MethodName(gen::members::IIviDriverOperation_ClearInterchangeWarnings));
}
HRESULT CIdentityArea::IIviDriverOperation_GetNextCoercionRecord(BSTR* val) { return Host().NextCoercionRecord(val); }
// The out string is set to null before the refusal is returned, so the caller is not left with a
// stray pointer; freeing a null BSTR is harmless.
HRESULT CIdentityArea::IIviDriverOperation_GetNextInterchangeWarning(BSTR* val) {
    *val = nullptr;
    return Host().InterchangeNotSupported(com::MethodName(gen::members::IIviDriverOperation_GetNextInterchangeWarning));
}
HRESULT CIdentityArea::IIviDriverOperation_InvalidateAllAttributes() {
    // The answer is S_OK whether or not anything was cached.
    Host().InvalidateAll();
    return S_OK;
}
HRESULT CIdentityArea::IIviDriverOperation_ResetInterchangeCheck() {
    return Host().InterchangeNotSupported(com::MethodName(gen::members::IIviDriverOperation_ResetInterchangeCheck));
}

}  // namespace kvx
