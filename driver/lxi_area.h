#pragma once
// The LXI synchronisation area of the driver class: the arm and trigger source,
// alarm and event collections, the event log and time. Count, Name and Item
// of most collections are the generic members of the generated layers; the
// source collections have particulars of their own, implemented in
// driver/lxi_collections.cpp.
#include "core/repcaps_kinds.h"
#include "driver/driver_area.h"

namespace kvx {

class CLxiArea : public CDriverArea, public gen::CLxiAreaLayers<CLxiArea> {
public:
    explicit CLxiArea(CKelvixDriver& host) noexcept : CDriverArea(host) {}

    // ---- the source collections' particulars -----------------------------------
    // The Kelvix trigger-source collection hides "INT" and "ALARM0"; the
    // class-compliant source collections name an unknown LANn as an
    // unsupported item.
    HRESULT IKelvixTriggerSources_get_Count(LONG* val) override;
    HRESULT IKelvixTriggerSources_get_Name(LONG Index, BSTR* val) override;
    HRESULT IKelvixTriggerSources_get_Item(BSTR Name, IKelvixTriggerSource** val) override;
    HRESULT IIviLxiSyncArmSources_get_Item(BSTR Name, IIviLxiSyncArmSource** val) override;
    HRESULT IIviLxiSyncTriggerSources_get_Item(BSTR Name, IIviLxiSyncTriggerSource** val) override;

private:
    // Item of a class-compliant source collection: an unknown "LAN0".."LAN7"
    // becomes "Does not support this class-compliant feature: item %1".
    HRESULT ClassCompliantSourceItem(RepCapKind kind, BSTR name, REFIID riid, void** val) noexcept;
};

}  // namespace kvx
