#pragma once
// The eight repeated-capability classes, each composed of the area that
// implements its interfaces (driver/areas.txt) and bound to COM by _RepCap.
// Their instances belong to a driver object's collections.

#include <span>

#include "KelvixClasses.h"
#include "core/repcap.h"

namespace kvx {

#define KVX_REPCAP_CLASS(Cls)                                                                               \
    class Cls : public _RepCap<Cls>, public gen::Cls##Areas {                                               \
    public:                                                                                                 \
        static std::span<const com::ComMapEntry<Cls>> ComMap() noexcept { return gen::Cls##ComMap<Cls>(); } \
        static const CLSID& ClassId() noexcept { return CLSID_##Cls; }                                      \
                                                                                                            \
    protected:                                                                                              \
        Cls() : Cls##Areas(static_cast<CRepCap&>(*this)) {}                                                 \
    };

KVX_REPCAP_CLASS(KelvixArmSource)
KVX_REPCAP_CLASS(KelvixArmAlarm)
KVX_REPCAP_CLASS(KelvixEvent)
KVX_REPCAP_CLASS(KelvixTriggerSource)
KVX_REPCAP_CLASS(KelvixTriggerAlarm)
KVX_REPCAP_CLASS(KelvixChannel)
KVX_REPCAP_CLASS(KelvixDigitalIOChannel)
KVX_REPCAP_CLASS(KelvixTriggerBusChannel)

#undef KVX_REPCAP_CLASS

// Creates a detached instance of a repeated-capability class and asks it for
// `riid`; CLASS_E_CLASSNOTAVAILABLE for any other class.
HRESULT CreateRepCapInstance(const CLSID& clsid, REFIID riid, void** ppv) noexcept;

}  // namespace kvx
