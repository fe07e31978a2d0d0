// The IVI inherent members of the driver class: each forwards to the session
// core or answers from the identity block.
#include "core/identity.h"
#include "driver/kelvix.h"

namespace kvx {
namespace {

// COM's true is -1, so the C++ value 1 must be mapped and not merely widened; a client testing for
// equality with VARIANT_TRUE would otherwise read true as false.
VARIANT_BOOL Bool(bool b) noexcept { return b ? VARIANT_TRUE : VARIANT_FALSE; }

}  // namespace

HRESULT Kelvix::IIviDriver_Initialize(BSTR resourceName, VARIANT_BOOL idQuery, VARIANT_BOOL reset,
                                      BSTR optionString) {
    // InitializeSession is called on this same object, and its HRESULT is returned untouched, so a
    // failed start is reported as the core saw it.
    return InitializeSession(resourceName, idQuery, reset, optionString);
}
HRESULT Kelvix::IIviDriver_Close() { return CloseSession(); }
// An object without a session is not an error for this member: it answers VARIANT_FALSE with S_OK.
HRESULT Kelvix::IIviDriver_get_Initialized(VARIANT_BOOL* val) {
    *val = Bool(Initialized());
    return S_OK;
}

// The texts built from constants involve no session state in these bodies; what can go wrong is
// making the BSTR, and MakeBstr's result carries that back.
HRESULT Kelvix::IIviComponentIdentity_get_Description(BSTR* val) { return MakeBstr(kDescription, val); }
HRESULT Kelvix::IIviComponentIdentity_get_Revision(BSTR* val) { return MakeBstr(kRevision, val); }
HRESULT Kelvix::IIviComponentIdentity_get_Vendor(BSTR* val) { return MakeBstr(kVendor, val); }
HRESULT Kelvix::IIviDriverIdentity_get_GroupCapabilities(BSTR* val) { return MakeBstr(kGroupCapabilities, val); }
HRESULT Kelvix::IIviDriverIdentity_get_Identifier(BSTR* val) { return MakeBstr(kIdentifier, val); }
// Firmware revision, manufacturer and model are properties of the instrument, so they are fetched
// from the session core and its failures are passed on.
HRESULT Kelvix::IIviDriverIdentity_get_InstrumentFirmwareRevision(BSTR* val) {
    return GetInstrumentFirmwareRevision(val);
}
HRESULT Kelvix::IIviDriverIdentity_get_InstrumentManufacturer(BSTR* val) { return GetInstrumentManufacturer(val); }
HRESULT Kelvix::IIviDriverIdentity_get_InstrumentModel(BSTR* val) { return GetInstrumentModel(val); }
// The major and minor numbers are separate members, so a client needs both calls to get the full
// specification version.
HRESULT Kelvix::IIviDriverIdentity_get_SpecificationMajorVersion(LONG* val) {
    *val = kSpecificationMajorVersion;
    return S_OK;
}
HRESULT Kelvix::IIviDriverIdentity_get_SpecificationMinorVersion(LONG* val) {
    *val = kSpecificationMinorVersion;
    return S_OK;
}
HRESULT Kelvix::IIviDriverIdentity_get_SupportedInstrumentModels(BSTR* val) {
    return MakeBstr(kSupportedInstrumentModels, val);
}

HRESULT Kelvix::IIviDriverOperation_get_LogicalName(BSTR* val) { return GetLogicalName(val); }
HRESULT Kelvix::IIviDriverOperation_get_IoResourceDescriptor(BSTR* val) { return GetIoResourceDescriptor(val); }
HRESULT Kelvix::IIviDriverOperation_get_DriverSetup(BSTR* val) { return GetDriverSetup(val); }
HRESULT Kelvix::IIviDriverOperation_get_RangeCheck(VARIANT_BOOL* val) {
    *val = Bool(Options().rangeCheck);
    return S_OK;
}
HRESULT Kelvix::IIviDriverOperation_put_RangeCheck(VARIANT_BOOL val) {
    // The test is against VARIANT_FALSE, which is 0, so both 1 and -1 store true. Reading the
    // option back gives -1 in either case, not the number the client passed.
    MutableOptions().rangeCheck = val != VARIANT_FALSE;
    return S_OK;
}
HRESULT Kelvix::IIviDriverOperation_get_QueryInstrumentStatus(VARIANT_BOOL* val) {
    *val = Bool(Options().queryInstrumentStatus);
    return S_OK;
}
HRESULT Kelvix::IIviDriverOperation_put_QueryInstrumentStatus(VARIANT_BOOL val) {
    // This option, Cache, Simulate and InterchangeCheck are set by core methods that return an
    // HRESULT; writing the field directly, as RangeCheck does, would bypass whatever those methods
    // do.
    return PutQueryInstrumentStatus(val);
}
HRESULT Kelvix::IIviDriverOperation_get_Cache(VARIANT_BOOL* val) {
    *val = Bool(Options().cache);
    return S_OK;
}
HRESULT Kelvix::IIviDriverOperation_put_Cache(VARIANT_BOOL val) { return PutCache(val); }
HRESULT Kelvix::IIviDriverOperation_get_Simulate(VARIANT_BOOL* val) {
    *val = Bool(Options().simulate);
    return S_OK;
}
// The core's result must be returned, because the caller cannot otherwise tell a refused change of
// mode from an accepted one.
HRESULT Kelvix::IIviDriverOperation_put_Simulate(VARIANT_BOOL val) { return PutSimulate(val); }
HRESULT Kelvix::IIviDriverOperation_get_RecordCoercions(VARIANT_BOOL* val) {
    *val = Bool(Options().recordCoercions);
    return S_OK;
}
HRESULT Kelvix::IIviDriverOperation_put_RecordCoercions(VARIANT_BOOL val) {
    // Switching the flag here does not itself touch records already gathered; those are read
    // through GetNextCoercionRecord.
    MutableOptions().recordCoercions = val != VARIANT_FALSE;
    return S_OK;
}
HRESULT Kelvix::IIviDriverOperation_get_InterchangeCheck(VARIANT_BOOL* val) {
    *val = Bool(Options().interchangeCheck);
    return S_OK;
}
HRESULT Kelvix::IIviDriverOperation_put_InterchangeCheck(VARIANT_BOOL val) { return PutInterchangeCheck(val); }
HRESULT Kelvix::IIviDriverOperation_ClearInterchangeWarnings() {
    // The member's name is passed as text, so it must be changed by hand if the member is renamed.
    return InterchangeNotSupported("ClearInterchangeWarnings");
}
HRESULT Kelvix::IIviDriverOperation_GetNextCoercionRecord(BSTR* val) { return NextCoercionRecord(val); }
// A caller may free the string even after a failure, so val is made null before the refusal is
// returned.
HRESULT Kelvix::IIviDriverOperation_GetNextInterchangeWarning(BSTR* val) {
    *val = nullptr;
    return InterchangeNotSupported("GetNextInterchangeWarning");
}
HRESULT Kelvix::IIviDriverOperation_InvalidateAllAttributes() {
    // No result is taken from this call, so the client gets S_OK even when there was nothing to
    // invalidate.
    InvalidateAll();
    return S_OK;
}
HRESULT Kelvix::IIviDriverOperation_ResetInterchangeCheck() { return InterchangeNotSupported("ResetInterchangeCheck"); }

// Both outputs are left to the core to fill; nothing is preset here, unlike in
// GetNextInterchangeWarning.
HRESULT Kelvix::IIviDriverUtility_ErrorQuery(LONG* errorCode, BSTR* errorMessage) {
    return QueryInstrumentError(errorCode, errorMessage);
}
// LockObject and UnlockObject are refused alike, so no lock is taken here and there is no count to
// keep balanced.
HRESULT Kelvix::IIviDriverUtility_LockObject() { return NotSupportedMethod("LockObject"); }
// CallOwnReset also arrives here, by way of the COM entry, so this body serves a client's Reset
// and the reset during Initialize alike.
HRESULT Kelvix::IIviDriverUtility_Reset() { return ResetInstrument(); }
// The HRESULT tells whether the test could be run, while the instrument's verdict travels
// separately in testResult and testMessage.
HRESULT Kelvix::IIviDriverUtility_SelfTest(LONG* testResult, BSTR* testMessage) {
    return RunSelfTest(testResult, testMessage);
}
HRESULT Kelvix::IIviDriverUtility_UnlockObject() { return NotSupportedMethod("UnlockObject"); }

}  // namespace kvx
