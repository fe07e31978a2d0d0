// The utility members: each forwards to the session core.
#include "driver/utility_area.h"

namespace kvx {

HRESULT CUtilityArea::IIviDriverUtility_ErrorQuery(LONG* errorCode, BSTR* errorMessage) {
    return Host().QueryInstrumentError(errorCode, errorMessage);
}
HRESULT CUtilityArea::IIviDriverUtility_LockObject() {
    return Host().NotSupportedMethod(com::MethodName(gen::members::IIviDriverUtility_LockObject));
}
HRESULT CUtilityArea::IIviDriverUtility_Reset() { return Host().ResetInstrument(); }
HRESULT CUtilityArea::IIviDriverUtility_SelfTest(LONG* testResult, BSTR* testMessage) {
    return Host().RunSelfTest(testResult, testMessage);
}
HRESULT CUtilityArea::IIviDriverUtility_UnlockObject() {
    return Host().NotSupportedMethod(com::MethodName(gen::members::IIviDriverUtility_UnlockObject));
}

}  // namespace kvx
