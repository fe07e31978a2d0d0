// The collections of LXI synchronisation: the source collections'
// particulars (Count, Name and Item otherwise are the generic ones of the
// generated layers), DisableAll of the sources and alarms, and the members
// this driver does not support.
#include <kvxcom/comptr.hpp>
#include <new>
#include <string>

#include "core/repcap.h"
#include "driver/arm_trigger_area.h"
#include "driver/lxi_area.h"
#include "framework/message_table.h"
#include "framework/text_util.h"

namespace kvx {
namespace {

// Trigger sources that the Kelvix trigger-source collection does not show:
// they are selected through the trigger's own properties instead.
constexpr std::size_t kHiddenTriggerSources = 2;

bool IsHiddenTriggerSource(std::string_view name) noexcept {
    return EqualsNoCase(name, "INT") || EqualsNoCase(name, "ALARM0");
}

// Brings the cache to a record just written whole.
void MergeRecord(CSourcesStateCache& cache, const CSourcesState& state) noexcept { cache.Merge(state); }

}  // namespace

HRESULT CLxiArea::Unsupported() noexcept { return Reporter().MethodNotSupported(kCurrentMethod); }
HRESULT CLxiArea::UnsupportedProperty() noexcept { return Reporter().PropertyNotSupported(kCurrentMethod); }

// ---- DisableAll -----------------------------------------------------------------
// The instrument-specific view clears the sources only: an immediate flag
// set next to them stays. The class-compliant arm view keeps the layer
// startable: immediate exactly when the alarm is off.

HRESULT CLxiArea::IKelvixArmSources_DisableAll() {
    return Host().ArmTrigger().ChangeSources(
        SourceLayer::Arm, [](CSourcesState& s) noexcept { s.DisableAll(); }, MergeRecord);
}

HRESULT CLxiArea::IKelvixTriggerSources_DisableAll() {
    return Host().ArmTrigger().ChangeSources(
        SourceLayer::Trigger, [](CSourcesState& s) noexcept { s.DisableAll(); }, MergeRecord);
}

HRESULT CLxiArea::IIviLxiSyncArmSources_DisableAll() {
    return Host().ArmTrigger().ChangeSources(
        SourceLayer::Arm,
        [](CSourcesState& s) noexcept {
            s.DisableAll();
            s.immediate = !s.alarmEnabled;
        },
        MergeRecord);
}

// The arm alarm off; the layer then waits on its sources, or on nothing
// (immediate) when none is enabled.
HRESULT CLxiArea::IIviLxiSyncArmAlarms_DisableAll() {
    return Host().ArmTrigger().ChangeSources(
        SourceLayer::Arm,
        [](CSourcesState& s) noexcept {
            s.alarmEnabled = false;
            s.immediate = false;
            s.immediate = s.ActiveEventCount() == 0;
        },
        MergeRecord);
}

// The trigger alarm is the trigger layer's timer: switched off through its own entry.
HRESULT CLxiArea::IIviLxiSyncTriggerAlarms_DisableAll() {
    com::ComPtr<IKelvixTrigger> trigger;
    HRESULT hr = OwnInterface(Host(), trigger);
    if (FAILED(hr)) return hr;
    return trigger->put_TimerEnabled(VARIANT_FALSE);
}

// ---- OrEnabled: sources are never ORed beyond the layer's own OR --------------------

HRESULT CLxiArea::IIviLxiSyncArmSources_get_OrEnabled(VARIANT_BOOL* val) {
    *val = VARIANT_FALSE;
    return S_OK;
}

HRESULT CLxiArea::IIviLxiSyncArmSources_put_OrEnabled(VARIANT_BOOL val) {
    return val == VARIANT_TRUE ? UnsupportedProperty() : S_OK;
}

// ---- class-compliant source collections ------------------------------------

HRESULT CLxiArea::ClassCompliantSourceItem(RepCapKind kind, BSTR name, REFIID riid, void** val) noexcept {
    HRESULT hr = RepCapItem(Host(), kind, name, riid, val);
    if (hr != KelvixMessageCode(static_cast<int>(MessageId::UnknownPhysicalIdentifier))) return hr;
    try {
        const std::string text =
            com::Utf16ToUtf8(std::u16string_view(name == nullptr ? u"" : name, SysStringLen(name)));
        if (text.size() == 4 && EqualsNoCase(text.substr(0, 3), "LAN") && text[3] >= '0' && text[3] <= '7')
            return Reporter().ItemNotSupported(text);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return hr;
}

HRESULT CLxiArea::IIviLxiSyncArmSources_get_Item(BSTR Name, IIviLxiSyncArmSource** val) {
    return ClassCompliantSourceItem(RepCapKind::ArmSource, Name, IID_IIviLxiSyncArmSource,
                                    reinterpret_cast<void**>(val));
}

HRESULT CLxiArea::IIviLxiSyncTriggerSources_get_Item(BSTR Name, IIviLxiSyncTriggerSource** val) {
    return ClassCompliantSourceItem(RepCapKind::TriggerSource, Name, IID_IIviLxiSyncTriggerSource,
                                    reinterpret_cast<void**>(val));
}

// ---- the Kelvix trigger-source collection ------------------------------------

HRESULT CLxiArea::IKelvixTriggerSources_get_Count(LONG* val) {
    HRESULT hr = RepCapCount(Host(), RepCapKind::TriggerSource, val);
    if (SUCCEEDED(hr)) *val -= static_cast<LONG>(kHiddenTriggerSources);
    return hr;
}

HRESULT CLxiArea::IKelvixTriggerSources_get_Name(LONG Index, BSTR* val) {
    const auto* list = RepCapInstances(Host(), RepCapKind::TriggerSource);
    if (list != nullptr && Index >= 1 && static_cast<std::size_t>(Index) <= list->size() &&
        IsHiddenTriggerSource((*list)[Index - 1].node->Name()))
        return Reporter().InvalidValueInt(kCurrentMethod, "Index", Index, "%d");
    return RepCapName(Host(), RepCapKind::TriggerSource, Index, val);
}

// The hidden sources are refused however they are named (virtual or
// qualified names included).
HRESULT CLxiArea::IKelvixTriggerSources_get_Item(BSTR Name, IKelvixTriggerSource** val) {
    HRESULT hr = S_OK;
    CRepCap* node = ResolveRepCap(Host(), RepCapKind::TriggerSource, Name, &hr);
    if (node == nullptr) return hr;
    if (IsHiddenTriggerSource(node->Name())) return Reporter().UnknownPhysicalIdentifier();
    const auto& list = *RepCapInstances(Host(), RepCapKind::TriggerSource);
    return list[static_cast<std::size_t>(node->Index())].object->QueryInterface(IID_IKelvixTriggerSource,
                                                                                reinterpret_cast<void**>(val));
}

}  // namespace kvx
