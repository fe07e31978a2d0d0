// The utility members. Reset, self-test and error query forward to the
// session core; ResetWithDefaults and Disable are made of the driver's own
// members, called through their COM entries where the steps say so.
#include "driver/utility_area.h"

#include <kvxcom/comptr.hpp>

#include "driver/arm_trigger_area.h"
#include "driver/channels_area.h"

namespace kvx {
namespace {

inline VARIANT_BOOL ClientBool(bool value) noexcept { return value ? VARIANT_TRUE : VARIANT_FALSE; }

// The six operation options in the order they are restored.
struct OptionMembers {
    bool OperationOptions::*flag;
    HRESULT (STDMETHODCALLTYPE IIviDriverOperation::*get)(VARIANT_BOOL*);
    HRESULT (STDMETHODCALLTYPE IIviDriverOperation::*put)(VARIANT_BOOL);
};

constexpr OptionMembers kOptions[] = {
    {&OperationOptions::cache, &IIviDriverOperation::get_Cache, &IIviDriverOperation::put_Cache},
    {&OperationOptions::interchangeCheck, &IIviDriverOperation::get_InterchangeCheck,
     &IIviDriverOperation::put_InterchangeCheck},
    {&OperationOptions::queryInstrumentStatus, &IIviDriverOperation::get_QueryInstrumentStatus,
     &IIviDriverOperation::put_QueryInstrumentStatus},
    {&OperationOptions::rangeCheck, &IIviDriverOperation::get_RangeCheck, &IIviDriverOperation::put_RangeCheck},
    {&OperationOptions::recordCoercions, &IIviDriverOperation::get_RecordCoercions,
     &IIviDriverOperation::put_RecordCoercions},
    {&OperationOptions::simulate, &IIviDriverOperation::get_Simulate, &IIviDriverOperation::put_Simulate},
};

}  // namespace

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

// Reset in a nested frame, then the options back to their values at
// Initialize (whatever each put answers), then every option read and put
// again, so that a value the driver cannot hold shows as the failure.
HRESULT CUtilityArea::IIviDriverUtility_ResetWithDefaults() {
    HRESULT hr = static_cast<IIviDriverUtility*>(this)->Reset();
    if (FAILED(hr)) return hr;
    com::ComPtr<IIviDriverOperation> operation;
    HRESULT found = OwnInterface(Host(), operation);
    if (FAILED(found)) return found;
    const OperationOptions initial = Host().InitialOptions();
    for (const OptionMembers& option : kOptions) (operation.Get()->*option.put)(ClientBool(initial.*option.flag));
    for (const OptionMembers& option : kOptions) {
        VARIANT_BOOL value = VARIANT_FALSE;
        HRESULT step = (operation.Get()->*option.get)(&value);
        if (SUCCEEDED(step)) step = (operation.Get()->*option.put)(value);
        if (FAILED(step)) return step;
    }
    return hr;
}

// The quiet state: no arm or trigger source, a scan list of the first
// channel, then the digital I/O and trigger bus outputs disabled and low.
// The first failing step ends it. Each cache is marked unknown after its
// write, failed or not, as the instrument may then hold either record.
HRESULT CUtilityArea::IIviDriverUtility_Disable() {
    if (Options().simulate) return S_OK;
    CArmTriggerArea& layers = Host().ArmTrigger();
    const CSourcesState none;
    for (SourceLayer layer : {SourceLayer::Arm, SourceLayer::Trigger}) {
        HRESULT hr = layers.WriteSources(layer, none);
        layers.SourcesCache(layer).Invalidate();
        if (FAILED(hr)) return hr;
    }
    CChannelsArea& channels = Host().Channels();
    CScanList first;
    first.Add(0);
    HRESULT hr = channels.WriteScanList(first);
    channels.ScanListCache().Clear();
    if (FAILED(hr)) return hr;

    com::ComPtr<IKelvixDigitalIO> dio;
    com::ComPtr<IKelvixTriggerBus> bus;
    if (FAILED(hr = OwnInterface(Host(), dio)) || FAILED(hr = OwnInterface(Host(), bus))) return hr;
    if (FAILED(hr = dio->put_OutputEnabled(0))) return hr;
    if (FAILED(hr = dio->put_OutputState(0))) return hr;
    if (FAILED(hr = bus->put_OutputEnabled(0))) return hr;
    hr = bus->put_OutputState(0);
    return FAILED(hr) ? hr : S_OK;
}

}  // namespace kvx
