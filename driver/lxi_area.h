#pragma once
// The LXI synchronisation area of the driver class: the arm and trigger source,
// alarm and event collections, the event log and time. Count, Name and Item
// of most collections are the generic members of the generated layers; the
// source collections have particulars of their own. The sources' and alarms'
// configuration lives in the records of the arm and trigger area
// (driver/arm_trigger_area.h); the instrument keeps the alarm's timing, the
// event log and the clock.
//   driver/lxi_collections.cpp  the collections
//   driver/lxi_log_time.cpp     the event log and time
#include "core/repcaps_kinds.h"
#include "driver/driver_area.h"

namespace kvx {

class CLxiArea : public CDriverArea, public gen::CLxiAreaLayers<CLxiArea> {
public:
    explicit CLxiArea(CKelvixDriver& host) noexcept : CDriverArea(host) {}

    // ---- source collections -------------------------------------------------
    // The Kelvix trigger-source collection hides "INT" and "ALARM0"; the
    // class-compliant source collections name an unknown LANn as an
    // unsupported item.
    HRESULT IKelvixArmSources_DisableAll() override;
    HRESULT IKelvixTriggerSources_DisableAll() override;
    HRESULT IKelvixTriggerSources_get_Count(LONG* val) override;
    HRESULT IKelvixTriggerSources_get_Name(LONG Index, BSTR* val) override;
    HRESULT IKelvixTriggerSources_get_Item(BSTR Name, IKelvixTriggerSource** val) override;
    HRESULT IIviLxiSyncArmSources_get_Item(BSTR Name, IIviLxiSyncArmSource** val) override;
    HRESULT IIviLxiSyncArmSources_DisableAll() override;
    HRESULT IIviLxiSyncArmSources_get_OrEnabled(VARIANT_BOOL* val) override;
    HRESULT IIviLxiSyncArmSources_put_OrEnabled(VARIANT_BOOL val) override;
    HRESULT IIviLxiSyncArmSources_Add(BSTR) override { return Unsupported(); }
    HRESULT IIviLxiSyncArmSources_Remove(BSTR) override { return Unsupported(); }
    HRESULT IIviLxiSyncArmSources_RemoveAllCustomArmSources() override { return Unsupported(); }
    HRESULT IIviLxiSyncTriggerSources_get_Item(BSTR Name, IIviLxiSyncTriggerSource** val) override;
    HRESULT IIviLxiSyncTriggerSources_Add(BSTR) override { return Unsupported(); }
    HRESULT IIviLxiSyncTriggerSources_Remove(BSTR) override { return Unsupported(); }
    HRESULT IIviLxiSyncTriggerSources_RemoveAllCustomTriggerSources() override { return Unsupported(); }

    // ---- alarm collections ---------------------------------------------------
    HRESULT IIviLxiSyncArmAlarms_DisableAll() override;
    HRESULT IIviLxiSyncArmAlarms_Add(BSTR) override { return Unsupported(); }
    HRESULT IIviLxiSyncArmAlarms_Remove(BSTR) override { return Unsupported(); }
    HRESULT IIviLxiSyncArmAlarms_RemoveAllCustomArmAlarms() override { return Unsupported(); }
    HRESULT IIviLxiSyncTriggerAlarms_DisableAll() override;
    HRESULT IIviLxiSyncTriggerAlarms_Add(BSTR) override { return Unsupported(); }
    HRESULT IIviLxiSyncTriggerAlarms_Remove(BSTR) override { return Unsupported(); }
    HRESULT IIviLxiSyncTriggerAlarms_RemoveAllTriggerAlarms() override { return Unsupported(); }

    // ---- output events: none are supported -------------------------------------
    HRESULT IIviLxiSyncEvents_Add(BSTR) override { return Unsupported(); }
    HRESULT IIviLxiSyncEvents_Remove(BSTR) override { return Unsupported(); }
    HRESULT IIviLxiSyncEvents_DisableAll() override { return Unsupported(); }
    HRESULT IIviLxiSyncEvents_RemoveAllCustomEvents() override { return Unsupported(); }
    HRESULT IIviLxiSyncEvents_get_WiredOrBiasMode(LONG*) override { return UnsupportedProperty(); }
    HRESULT IIviLxiSyncEvents_put_WiredOrBiasMode(LONG) override { return UnsupportedProperty(); }

    // ---- event log ---------------------------------------------------------------
    HRESULT IIviLxiSyncEventLog_Clear() override;
    HRESULT IIviLxiSyncEventLog_GetNextEntry(BSTR* val) override;
    HRESULT IIviLxiSyncEventLog_get_EntryCount(LONG* val) override;
    HRESULT IIviLxiSyncEventLog_get_Enabled(VARIANT_BOOL* val) override;
    HRESULT IIviLxiSyncEventLog_put_Enabled(VARIANT_BOOL val) override;

    // ---- time: IIviLxiSyncTime passes through the IKelvixTime entries ----------------
    HRESULT IKelvixTime_GetSystemTime(DOUBLE* TimeSeconds, DOUBLE* TimeFractional) override;
    HRESULT IKelvixTime_get_IsMaster(VARIANT_BOOL* val) override;
    HRESULT IKelvixTime_get_IsSynchronized(VARIANT_BOOL* val) override;
    HRESULT IKelvixTime_get_UTCOffset(LONG* val) override;
    HRESULT IIviLxiSyncTime_GetSystemTime(DOUBLE* TimeSeconds, DOUBLE* TimeFractional) override;
    HRESULT IIviLxiSyncTime_get_IsMaster(VARIANT_BOOL* val) override;
    HRESULT IIviLxiSyncTime_get_IsSynchronized(VARIANT_BOOL* val) override;

private:
    // "Does not support this class-compliant feature: method / property",
    // naming the member that runs.
    HRESULT Unsupported() noexcept;
    HRESULT UnsupportedProperty() noexcept;
    // Item of a class-compliant source collection: an unknown "LAN0".."LAN7"
    // becomes "Does not support this class-compliant feature: item %1".
    HRESULT ClassCompliantSourceItem(RepCapKind kind, BSTR name, REFIID riid, void** val) noexcept;
    // The instrument's two 1588 flags: master, synchronised.
    HRESULT PtpInfo(bool* master, bool* synchronized) noexcept;
};

}  // namespace kvx
