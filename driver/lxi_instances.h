#pragma once
// The areas of the LXI repeated-capability classes: arm and trigger sources,
// alarms and events.

#include "driver/driver_area.h"

namespace kvx {

class CArmSourceInstance : public CInstanceArea, public gen::CArmSourceInstanceLayers<CArmSourceInstance> {
public:
    explicit CArmSourceInstance(CRepCap& host) noexcept : CInstanceArea(host) {}
};

class CArmAlarmInstance : public CInstanceArea, public gen::CArmAlarmInstanceLayers<CArmAlarmInstance> {
public:
    explicit CArmAlarmInstance(CRepCap& host) noexcept : CInstanceArea(host) {}
};

class CEventInstance : public CInstanceArea, public gen::CEventInstanceLayers<CEventInstance> {
public:
    explicit CEventInstance(CRepCap& host) noexcept : CInstanceArea(host) {}
};

class CTriggerSourceInstance : public CInstanceArea, public gen::CTriggerSourceInstanceLayers<CTriggerSourceInstance> {
public:
    explicit CTriggerSourceInstance(CRepCap& host) noexcept : CInstanceArea(host) {}
};

class CTriggerAlarmInstance : public CInstanceArea, public gen::CTriggerAlarmInstanceLayers<CTriggerAlarmInstance> {
public:
    explicit CTriggerAlarmInstance(CRepCap& host) noexcept : CInstanceArea(host) {}
};

}  // namespace kvx
