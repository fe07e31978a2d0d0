/*
 * Gives the items of the arm, trigger, alarm and event collections their COM interfaces. Each
 * class joins CInstanceArea, constructed from the CRepCap that hosts the item, with a gen:: layers
 * template that takes the class itself as its parameter. The overrides carry the interface name as
 * a prefix, so two interfaces with an equally named member, such as Configure or get_Enabled on an
 * arm source, get separate bodies in one class. No class here declares a data member, so the two
 * interfaces of a source are two views of the same settings.
 */
#pragma once
// The areas of the LXI repeated-capability classes: arm and trigger sources,
// alarms and events (implemented in driver/lxi_instances.cpp). A source or
// alarm keeps nothing of its own: it reads and writes the records of the
// arm and trigger area of its driver object, or the instrument's one alarm.

#include "driver/driver_area.h"

namespace kvx {

// One arm source behind two interfaces. Detection arrives as KelvixDetectionEnum on one and as a
// bare LONG on the other, so check which set of values a body handles before sharing code between
// them.
class CArmSourceInstance : public CInstanceArea, public gen::CArmSourceInstanceLayers<CArmSourceInstance> {
public:
    explicit CArmSourceInstance(CRepCap& host) noexcept : CInstanceArea(host) {}

    HRESULT IKelvixArmSource_Configure(VARIANT_BOOL Enabled, KelvixDetectionEnum Detection) override;
    HRESULT IKelvixArmSource_get_Detection(KelvixDetectionEnum* val) override;
    HRESULT IKelvixArmSource_put_Detection(KelvixDetectionEnum val) override;
    HRESULT IKelvixArmSource_get_Enabled(VARIANT_BOOL* val) override;
    HRESULT IKelvixArmSource_put_Enabled(VARIANT_BOOL val) override;

    // Takes neither event id nor filter: both are reached through their own properties below.
    HRESULT IIviLxiSyncArmSource_Configure(VARIANT_BOOL Enabled, LONG Detection) override;
    HRESULT IIviLxiSyncArmSource_get_Detection(LONG* val) override;
    HRESULT IIviLxiSyncArmSource_put_Detection(LONG val) override;
    HRESULT IIviLxiSyncArmSource_get_Enabled(VARIANT_BOOL* val) override;
    HRESULT IIviLxiSyncArmSource_put_Enabled(VARIANT_BOOL val) override;
    HRESULT IIviLxiSyncArmSource_get_EventId(BSTR* val) override;
    HRESULT IIviLxiSyncArmSource_put_EventId(BSTR val) override;
    HRESULT IIviLxiSyncArmSource_get_Filter(BSTR* val) override;
    HRESULT IIviLxiSyncArmSource_put_Filter(BSTR val) override;

private:
    // The class-compliant enable: the source, and immediate kept consistent.
    HRESULT ConfigureClassCompliant(bool enabled, const LONG* detection) noexcept;
};

// The class-compliant interface has no Enabled here, unlike that of the arm source. On that side a
// trigger source becomes active by being named in IIviLxiSyncTrigger_put_TriggerSource, which
// first disables the others; IKelvixTriggerSource has the enable for a single source.
class CTriggerSourceInstance : public CInstanceArea, public gen::CTriggerSourceInstanceLayers<CTriggerSourceInstance> {
public:
    explicit CTriggerSourceInstance(CRepCap& host) noexcept : CInstanceArea(host) {}

    HRESULT IKelvixTriggerSource_get_Detection(KelvixDetectionEnum* val) override;
    HRESULT IKelvixTriggerSource_put_Detection(KelvixDetectionEnum val) override;
    HRESULT IKelvixTriggerSource_get_Enabled(VARIANT_BOOL* val) override;
    // If the trigger layer then holds more or fewer than one active event,
    // IIviLxiSyncTrigger_get_TriggerSource fails with an unexpected-response error instead of
    // giving a name.
    HRESULT IKelvixTriggerSource_put_Enabled(VARIANT_BOOL val) override;

    HRESULT IIviLxiSyncTriggerSource_Configure(DOUBLE Delay, LONG Detection) override;
    HRESULT IIviLxiSyncTriggerSource_get_Delay(DOUBLE* val) override;
    HRESULT IIviLxiSyncTriggerSource_put_Delay(DOUBLE val) override;
    HRESULT IIviLxiSyncTriggerSource_get_Detection(LONG* val) override;
    HRESULT IIviLxiSyncTriggerSource_put_Detection(LONG val) override;
    HRESULT IIviLxiSyncTriggerSource_get_EventId(BSTR* val) override;
    HRESULT IIviLxiSyncTriggerSource_put_EventId(BSTR val) override;
    HRESULT IIviLxiSyncTriggerSource_get_Filter(BSTR* val) override;
    HRESULT IIviLxiSyncTriggerSource_put_Filter(BSTR val) override;
};

// The arm side of the alarm. CTriggerAlarmInstance works on the same one, so a time, period or
// repeat count written here is not private to arming.
class CArmAlarmInstance : public CInstanceArea, public gen::CArmAlarmInstanceLayers<CArmAlarmInstance> {
public:
    explicit CArmAlarmInstance(CRepCap& host) noexcept : CInstanceArea(host) {}

    // The time comes as whole seconds and a fraction because one double cannot hold both finely:
    // near 1.7e9 seconds its step is about 0.24 microseconds, while a separate fraction below 1
    // keeps far more digits.
    HRESULT IIviLxiSyncArmAlarm_Configure(VARIANT_BOOL Enabled, DOUBLE TimeSeconds, DOUBLE TimeFraction,
                                          DOUBLE Period, LONG RepeatCount) override;
    HRESULT IIviLxiSyncArmAlarm_get_Enabled(VARIANT_BOOL* val) override;
    HRESULT IIviLxiSyncArmAlarm_put_Enabled(VARIANT_BOOL val) override;
    HRESULT IIviLxiSyncArmAlarm_get_TimeSeconds(DOUBLE* val) override;
    HRESULT IIviLxiSyncArmAlarm_put_TimeSeconds(DOUBLE val) override;
    HRESULT IIviLxiSyncArmAlarm_get_TimeFraction(DOUBLE* val) override;
    HRESULT IIviLxiSyncArmAlarm_put_TimeFraction(DOUBLE val) override;
    HRESULT IIviLxiSyncArmAlarm_get_Period(DOUBLE* val) override;
    HRESULT IIviLxiSyncArmAlarm_put_Period(DOUBLE val) override;
    HRESULT IIviLxiSyncArmAlarm_get_RepeatCount(LONG* val) override;
    HRESULT IIviLxiSyncArmAlarm_put_RepeatCount(LONG val) override;
};

// The trigger side of the alarm. Selecting "ALARM0" as the trigger source enables it too, setting
// alarmEnabled and timerSource together.
class CTriggerAlarmInstance : public CInstanceArea, public gen::CTriggerAlarmInstanceLayers<CTriggerAlarmInstance> {
public:
    explicit CTriggerAlarmInstance(CRepCap& host) noexcept : CInstanceArea(host) {}

    // Has no Enabled parameter, unlike the arm alarm's Configure; the enable is a property of its
    // own.
    HRESULT IIviLxiSyncTriggerAlarm_Configure(DOUBLE TimeSeconds, DOUBLE TimeFraction, DOUBLE Period,
                                              LONG RepeatCount) override;
    HRESULT IIviLxiSyncTriggerAlarm_get_Enabled(VARIANT_BOOL* val) override;
    HRESULT IIviLxiSyncTriggerAlarm_put_Enabled(VARIANT_BOOL val) override;
    HRESULT IIviLxiSyncTriggerAlarm_get_TimeSeconds(DOUBLE* val) override;
    HRESULT IIviLxiSyncTriggerAlarm_put_TimeSeconds(DOUBLE val) override;
    HRESULT IIviLxiSyncTriggerAlarm_get_TimeFraction(DOUBLE* val) override;
    HRESULT IIviLxiSyncTriggerAlarm_put_TimeFraction(DOUBLE val) override;
    HRESULT IIviLxiSyncTriggerAlarm_get_Period(DOUBLE* val) override;
    HRESULT IIviLxiSyncTriggerAlarm_put_Period(DOUBLE val) override;
    HRESULT IIviLxiSyncTriggerAlarm_get_RepeatCount(LONG* val) override;
    HRESULT IIviLxiSyncTriggerAlarm_put_RepeatCount(LONG val) override;
};

// No output event is supported: every configuring member says so, naming itself.
class CEventInstance : public CInstanceArea, public gen::CEventInstanceLayers<CEventInstance> {
public:
    explicit CEventInstance(CRepCap& host) noexcept : CInstanceArea(host) {}

    HRESULT IIviLxiSyncEvent_Configure(LONG, BSTR, BSTR, LONG) override { return UnsupportedMethod(); }
    // The output pointer is not passed on, so a refused read leaves the caller's variable as it
    // was.
    HRESULT IIviLxiSyncEvent_get_DestinationPath(BSTR*) override { return UnsupportedProperty(); }
    HRESULT IIviLxiSyncEvent_put_DestinationPath(BSTR) override { return UnsupportedProperty(); }
    HRESULT IIviLxiSyncEvent_get_DriveMode(LONG*) override { return UnsupportedProperty(); }
    HRESULT IIviLxiSyncEvent_put_DriveMode(LONG) override { return UnsupportedProperty(); }
    HRESULT IIviLxiSyncEvent_get_Slope(LONG*) override { return UnsupportedProperty(); }
    HRESULT IIviLxiSyncEvent_put_Slope(LONG) override { return UnsupportedProperty(); }
    HRESULT IIviLxiSyncEvent_get_Source(BSTR*) override { return UnsupportedProperty(); }
    HRESULT IIviLxiSyncEvent_put_Source(BSTR) override { return UnsupportedProperty(); }

private:
    // Both helpers take no arguments, so the name of the refused member has to be found inside
    // them.
    HRESULT UnsupportedMethod() noexcept;
    HRESULT UnsupportedProperty() noexcept;
};

}  // namespace kvx
