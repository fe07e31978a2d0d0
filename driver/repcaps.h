#pragma once
// The eight repeated-capability classes. Their collections and names belong
// to the repeated-capability work; here each class answers its interfaces,
// and its members run through the frame (simulated values per instance)
// and otherwise answer E_NOTIMPL until their areas are built.

#include <span>

#include "KelvixLayers.h"
#include "core/repcap.h"

namespace kvx {

#define KVX_REPCAP_CLASS_STATICS(Cls)                                       \
    static std::span<const com::ComMapEntry<Cls>> ComMap() noexcept;       \
    static const CLSID& ClassId() noexcept { return CLSID_##Cls; }

class KelvixArmSource : public _RepCap<KelvixArmSource>,
                        public __IKelvixArmSource<KelvixArmSource>,
                        public __IIviLxiSyncArmSource<KelvixArmSource> {
public:
    KVX_REPCAP_CLASS_STATICS(KelvixArmSource)
#include "driver/kelvix_arm_source.inc"
};

class KelvixArmAlarm : public _RepCap<KelvixArmAlarm>, public __IIviLxiSyncArmAlarm<KelvixArmAlarm> {
public:
    KVX_REPCAP_CLASS_STATICS(KelvixArmAlarm)
#include "driver/kelvix_arm_alarm.inc"
};

class KelvixEvent : public _RepCap<KelvixEvent>, public __IIviLxiSyncEvent<KelvixEvent> {
public:
    KVX_REPCAP_CLASS_STATICS(KelvixEvent)
#include "driver/kelvix_event.inc"
};

class KelvixTriggerSource : public _RepCap<KelvixTriggerSource>,
                            public __IKelvixTriggerSource<KelvixTriggerSource>,
                            public __IIviLxiSyncTriggerSource<KelvixTriggerSource> {
public:
    KVX_REPCAP_CLASS_STATICS(KelvixTriggerSource)
#include "driver/kelvix_trigger_source.inc"
};

class KelvixTriggerAlarm : public _RepCap<KelvixTriggerAlarm>, public __IIviLxiSyncTriggerAlarm<KelvixTriggerAlarm> {
public:
    KVX_REPCAP_CLASS_STATICS(KelvixTriggerAlarm)
#include "driver/kelvix_trigger_alarm.inc"
};

class KelvixChannel : public _RepCap<KelvixChannel>, public __IKelvixChannel2<KelvixChannel> {
public:
    KVX_REPCAP_CLASS_STATICS(KelvixChannel)
#include "driver/kelvix_channel.inc"
};

class KelvixDigitalIOChannel : public _RepCap<KelvixDigitalIOChannel>,
                               public __IKelvixDigitalIOChannel<KelvixDigitalIOChannel> {
public:
    KVX_REPCAP_CLASS_STATICS(KelvixDigitalIOChannel)
#include "driver/kelvix_digital_io_channel.inc"
};

class KelvixTriggerBusChannel : public _RepCap<KelvixTriggerBusChannel>,
                                public __IKelvixTriggerBusChannel<KelvixTriggerBusChannel> {
public:
    KVX_REPCAP_CLASS_STATICS(KelvixTriggerBusChannel)
#include "driver/kelvix_trigger_bus_channel.inc"
};

#undef KVX_REPCAP_CLASS_STATICS

// Creates a detached instance of a repeated-capability class and asks it for
// `riid`; CLASS_E_CLASSNOTAVAILABLE for any other class.
HRESULT CreateRepCapInstance(const CLSID& clsid, REFIID riid, void** ppv) noexcept;

}  // namespace kvx
