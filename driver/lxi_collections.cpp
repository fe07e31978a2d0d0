// The particulars of the source collections; the other members of the
// LXI collections are the generic ones of the generated layers.
#include <new>
#include <string>

#include "core/repcap.h"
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

}  // namespace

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
