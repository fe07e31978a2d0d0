/*
 * Gives each repeated-capability class its COM interface map and creates instances of these
 * classes by CLSID. A map pairs interface IDs with the conversions that reach those interfaces on
 * the object, and the class publishes it through its static ComMap. CreateRepCapInstance picks the
 * class and passes the requested interface on to the object's creation. A new class therefore
 * needs both a map and a branch in that function.
 */
#include "driver/repcaps.h"

namespace kvx {

using com::ComMapEntry;
using com::InterfaceOf;

// The entries are variadic because their braces contain commas, which the preprocessor would
// otherwise take as argument separators. The array is static, so the returned span stays valid
// after the call.
#define KVX_MAP(Cls, ...)                                                  \
    std::span<const ComMapEntry<Cls>> Cls::ComMap() noexcept {             \
        static constexpr ComMapEntry<Cls> kMap[] = {                       \
            {&IID_ISupportErrorInfo, &InterfaceOf<Cls, ISupportErrorInfo>}, \
            __VA_ARGS__};                                                  \
        return kMap;                                                       \
    }

// KelvixChannel derives from the layer of IKelvixChannel2 alone, so its IKelvixChannel entry names
// IKelvixChannel2 as the third argument.
KVX_MAP(KelvixArmSource, {&IID_IKelvixArmSource, &InterfaceOf<KelvixArmSource, IKelvixArmSource>},
        {&IID_IIviLxiSyncArmSource, &InterfaceOf<KelvixArmSource, IIviLxiSyncArmSource>})
KVX_MAP(KelvixArmAlarm, {&IID_IIviLxiSyncArmAlarm, &InterfaceOf<KelvixArmAlarm, IIviLxiSyncArmAlarm>})
KVX_MAP(KelvixEvent, {&IID_IIviLxiSyncEvent, &InterfaceOf<KelvixEvent, IIviLxiSyncEvent>})
KVX_MAP(KelvixTriggerSource, {&IID_IKelvixTriggerSource, &InterfaceOf<KelvixTriggerSource, IKelvixTriggerSource>},
        {&IID_IIviLxiSyncTriggerSource, &InterfaceOf<KelvixTriggerSource, IIviLxiSyncTriggerSource>})
KVX_MAP(KelvixTriggerAlarm, {&IID_IIviLxiSyncTriggerAlarm, &InterfaceOf<KelvixTriggerAlarm, IIviLxiSyncTriggerAlarm>})
KVX_MAP(KelvixChannel, {&IID_IKelvixChannel, &InterfaceOf<KelvixChannel, IKelvixChannel, IKelvixChannel2>},
        {&IID_IKelvixChannel2, &InterfaceOf<KelvixChannel, IKelvixChannel2>})
KVX_MAP(KelvixDigitalIOChannel,
        {&IID_IKelvixDigitalIOChannel, &InterfaceOf<KelvixDigitalIOChannel, IKelvixDigitalIOChannel>})
KVX_MAP(KelvixTriggerBusChannel,
        {&IID_IKelvixTriggerBusChannel, &InterfaceOf<KelvixTriggerBusChannel, IKelvixTriggerBusChannel>})

#undef KVX_MAP

HRESULT CreateRepCapInstance(const CLSID& clsid, REFIID riid, void** ppv) noexcept {
    if (clsid == CLSID_KelvixArmSource) return com::CreateComObject<KelvixArmSource>(nullptr, riid, ppv);
    if (clsid == CLSID_KelvixArmAlarm) return com::CreateComObject<KelvixArmAlarm>(nullptr, riid, ppv);
    if (clsid == CLSID_KelvixEvent) return com::CreateComObject<KelvixEvent>(nullptr, riid, ppv);
    if (clsid == CLSID_KelvixTriggerSource) return com::CreateComObject<KelvixTriggerSource>(nullptr, riid, ppv);
    if (clsid == CLSID_KelvixTriggerAlarm) return com::CreateComObject<KelvixTriggerAlarm>(nullptr, riid, ppv);
    if (clsid == CLSID_KelvixChannel) return com::CreateComObject<KelvixChannel>(nullptr, riid, ppv);
    if (clsid == CLSID_KelvixDigitalIOChannel) return com::CreateComObject<KelvixDigitalIOChannel>(nullptr, riid, ppv);
    if (clsid == CLSID_KelvixTriggerBusChannel) return com::CreateComObject<KelvixTriggerBusChannel>(nullptr, riid, ppv);
    // An unknown class clears the output, so the caller is not left with a stale pointer; a null
    // ppv is tolerated on this path.
    if (ppv != nullptr) *ppv = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}

}  // namespace kvx
