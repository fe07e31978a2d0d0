/*
 * Creates a repeated-capability object from its class identifier by comparing the identifier with
 * the known classes in turn. The first match passes the requested interface to CreateComObject and
 * returns its result unchanged, so a class added to the header needs a branch here as well.
 */
#include "com/repcaps.h"

namespace kvx {

HRESULT CreateRepCapInstance(const CLSID& clsid, REFIID riid, void** ppv) noexcept {
    if (clsid == CLSID_KelvixArmSource) return com::CreateComObject<KelvixArmSource>(nullptr, riid, ppv);
    if (clsid == CLSID_KelvixArmAlarm) return com::CreateComObject<KelvixArmAlarm>(nullptr, riid, ppv);
    if (clsid == CLSID_KelvixEvent) return com::CreateComObject<KelvixEvent>(nullptr, riid, ppv);
    if (clsid == CLSID_KelvixTriggerSource) return com::CreateComObject<KelvixTriggerSource>(nullptr, riid, ppv);
    if (clsid == CLSID_KelvixTriggerAlarm) return com::CreateComObject<KelvixTriggerAlarm>(nullptr, riid, ppv);
    if (clsid == CLSID_KelvixChannel) return com::CreateComObject<KelvixChannel>(nullptr, riid, ppv);
    if (clsid == CLSID_KelvixDigitalIOChannel) return com::CreateComObject<KelvixDigitalIOChannel>(nullptr, riid, ppv);
    if (clsid == CLSID_KelvixTriggerBusChannel)
        return com::CreateComObject<KelvixTriggerBusChannel>(nullptr, riid, ppv);
    // A failed creation must leave the out pointer null, so that a caller does not use or release
    // a stale value.
    if (ppv != nullptr) *ppv = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}

}  // namespace kvx
