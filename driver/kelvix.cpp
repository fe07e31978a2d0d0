#include "driver/kelvix.h"

namespace kvx {

using com::ComMapEntry;
using com::InterfaceOf;

// The order QueryInterface searches; IUnknown is the first entry. Interfaces
// that extend another share its entry point (IKelvix2, IKelvix, IIviDriver
// are one pointer, and so on).
std::span<const ComMapEntry<Kelvix>> Kelvix::ComMap() noexcept {
    static constexpr ComMapEntry<Kelvix> kMap[] = {
        {&IID_ISupportErrorInfo, &InterfaceOf<Kelvix, ISupportErrorInfo>},
        {&IID_IProvideClassInfo, &InterfaceOf<Kelvix, IProvideClassInfo, IProvideClassInfo2>},
        {&IID_IProvideClassInfo2, &InterfaceOf<Kelvix, IProvideClassInfo2>},
        {&IID_IIviDriver, &InterfaceOf<Kelvix, IIviDriver, IKelvix2>},
        {&IID_IIviDriverOperation, &InterfaceOf<Kelvix, IIviDriverOperation>},
        {&IID_IIviDriverIdentity, &InterfaceOf<Kelvix, IIviDriverIdentity>},
        {&IID_IIviComponentIdentity, &InterfaceOf<Kelvix, IIviComponentIdentity, IIviDriverIdentity>},
        {&IID_IIviDriverUtility, &InterfaceOf<Kelvix, IIviDriverUtility>},
        {&IID_IKelvix, &InterfaceOf<Kelvix, IKelvix, IKelvix2>},
        {&IID_IKelvixArmSources, &InterfaceOf<Kelvix, IKelvixArmSources>},
        {&IID_IIviLxiSyncArmSources, &InterfaceOf<Kelvix, IIviLxiSyncArmSources>},
        {&IID_IIviLxiSyncArmAlarms, &InterfaceOf<Kelvix, IIviLxiSyncArmAlarms>},
        {&IID_IIviLxiSyncArm, &InterfaceOf<Kelvix, IIviLxiSyncArm>},
        {&IID_IIviLxiSyncEventLog, &InterfaceOf<Kelvix, IIviLxiSyncEventLog>},
        {&IID_IIviLxiSyncEvents, &InterfaceOf<Kelvix, IIviLxiSyncEvents>},
        {&IID_IIviLxiSyncTime, &InterfaceOf<Kelvix, IIviLxiSyncTime>},
        {&IID_IKelvixTriggerSources, &InterfaceOf<Kelvix, IKelvixTriggerSources>},
        {&IID_IIviLxiSyncTriggerSources, &InterfaceOf<Kelvix, IIviLxiSyncTriggerSources>},
        {&IID_IIviLxiSyncTriggerAlarms, &InterfaceOf<Kelvix, IIviLxiSyncTriggerAlarms>},
        {&IID_IIviLxiSyncTrigger, &InterfaceOf<Kelvix, IIviLxiSyncTrigger>},
        {&IID_IIviLxiSync, &InterfaceOf<Kelvix, IIviLxiSync>},
        {&IID_IKelvixArm, &InterfaceOf<Kelvix, IKelvixArm>},
        {&IID_IKelvixTrigger, &InterfaceOf<Kelvix, IKelvixTrigger, IKelvixTrigger2>},
        {&IID_IKelvixMeasurement, &InterfaceOf<Kelvix, IKelvixMeasurement, IKelvixMeasurement2>},
        {&IID_IKelvixSelfCalibration, &InterfaceOf<Kelvix, IKelvixSelfCalibration, IKelvixSelfCalibration2>},
        {&IID_IKelvixChannels, &InterfaceOf<Kelvix, IKelvixChannels, IKelvixChannels2>},
        {&IID_IKelvixTriggerBus, &InterfaceOf<Kelvix, IKelvixTriggerBus, IKelvixTriggerBus2>},
        {&IID_IKelvixDigitalIO, &InterfaceOf<Kelvix, IKelvixDigitalIO>},
        {&IID_IKelvixDigitalIOChannels, &InterfaceOf<Kelvix, IKelvixDigitalIOChannels>},
        {&IID_IKelvixTriggerBusChannels, &InterfaceOf<Kelvix, IKelvixTriggerBusChannels>},
        {&IID_IKelvixTime, &InterfaceOf<Kelvix, IKelvixTime>},
        {&IID_IKelvixSystem, &InterfaceOf<Kelvix, IKelvixSystem>},
        {&IID_IKelvixMeasurement2, &InterfaceOf<Kelvix, IKelvixMeasurement2>},
        {&IID_IKelvix2, &InterfaceOf<Kelvix, IKelvix2>},
        {&IID_IKelvixChannels2, &InterfaceOf<Kelvix, IKelvixChannels2>},
        {&IID_IKelvixTrigger2, &InterfaceOf<Kelvix, IKelvixTrigger2>},
        {&IID_IKelvixTriggerBus2, &InterfaceOf<Kelvix, IKelvixTriggerBus2>},
        {&IID_IKelvixSelfCalibration2, &InterfaceOf<Kelvix, IKelvixSelfCalibration2>},
        {&IID_IKelvix2Platform, &InterfaceOf<Kelvix, IKelvix2Platform>},
        // The module's own road of the C function set into a fetch.
        {&IID_IKelvixFetchInto, &InterfaceOf<Kelvix, IKelvixFetchInto>},
    };
    return kMap;
}

// Initialize resets the instrument through the object's own COM entry, so
// the reset runs in a nested frame like a client's call would.
HRESULT Kelvix::CallOwnReset() noexcept { return static_cast<IIviDriverUtility*>(this)->Reset(); }

// Every cache the driver object keeps of its own is cleared here, at each
// Initialize and Reset; the attribute values of the simulated stores are not.
void Kelvix::ClearDriverCaches() noexcept {
    scanListCache_.Clear();
    InvalidateSourcesCaches();
}

HRESULT CreateKelvix(IUnknown* outer, REFIID riid, void** ppv) noexcept {
    return com::CreateComObject<Kelvix>(outer, riid, ppv);
}

}  // namespace kvx
