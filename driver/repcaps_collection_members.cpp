// Count, Name and Item of the driver's repeated-capability collections.
#include <new>
#include <string>

#include "driver/kelvix.h"
#include "driver/repcaps.h"
#include "framework/message_table.h"
#include "framework/text_util.h"

namespace kvx {
namespace {

// Trigger sources that the Kelvix trigger-source collection does not show:
// they are selected through the trigger's own properties instead.
constexpr std::size_t kHiddenTriggerSources = 2;

// The number of names tested here must equal kHiddenTriggerSources: Count subtracts the constant,
// while Name and Item test the names.
bool IsHiddenTriggerSource(std::string_view name) noexcept {
    return EqualsNoCase(name, "INT") || EqualsNoCase(name, "ALARM0");
}

// The IID is derived from the type of the output pointer, so the interface asked for and the
// pointer stored cannot disagree.
template <class Itf>
HRESULT Item(Kelvix& k, RepCapKind kind, BSTR name, Itf** val) noexcept {
    return RepCapItem(k, kind, name, com::IidOf<Itf>(), reinterpret_cast<void**>(val));
}

}  // namespace

// Itf is pasted into the method names and Kind is a bare enumerator of RepCapKind, so both must be
// spelled exactly as declared.
#define KVX_GENERIC_COLLECTION(Itf, Kind, ItemItf)                                                   \
    HRESULT Kelvix::Itf##_get_Count(LONG* val) { return RepCapCount(*this, RepCapKind::Kind, val); } \
    HRESULT Kelvix::Itf##_get_Name(LONG Index, BSTR* val) {                                          \
        return RepCapName(*this, RepCapKind::Kind, Index, val);                                      \
    }                                                                                                \
    HRESULT Kelvix::Itf##_get_Item(BSTR Name, ItemItf** val) { return Item(*this, RepCapKind::Kind, Name, val); }

// IKelvixTriggerSources is not generated here because its members leave out the hidden sources;
// they are written by hand below.
KVX_GENERIC_COLLECTION(IKelvixArmSources, ArmSource, IKelvixArmSource)
KVX_GENERIC_COLLECTION(IIviLxiSyncArmAlarms, ArmAlarm, IIviLxiSyncArmAlarm)
KVX_GENERIC_COLLECTION(IIviLxiSyncTriggerAlarms, TriggerAlarm, IIviLxiSyncTriggerAlarm)
KVX_GENERIC_COLLECTION(IIviLxiSyncEvents, Event, IIviLxiSyncEvent)
KVX_GENERIC_COLLECTION(IKelvixDigitalIOChannels, DigitalIOChannel, IKelvixDigitalIOChannel)
KVX_GENERIC_COLLECTION(IKelvixTriggerBusChannels, TriggerBusChannel, IKelvixTriggerBusChannel)

#undef KVX_GENERIC_COLLECTION

// ---- class-compliant source collections ------------------------------------

HRESULT Kelvix::ClassCompliantSourceItem(RepCapKind kind, BSTR name, REFIID riid, void** val) noexcept {
    HRESULT hr = RepCapItem(*this, kind, name, riid, val);
    // Only an unknown name is looked at further; success and every other failure go back
    // unchanged.
    if (hr != KelvixMessageCode(static_cast<int>(MessageId::UnknownPhysicalIdentifier))) return hr;
    try {
        // SysStringLen answers 0 for a null BSTR, so a null name becomes empty text and fails the
        // length test below.
        const std::string text = com::Utf16ToUtf8(std::u16string_view(name == nullptr ? u"" : name, SysStringLen(name)));
        // "LAN3" and "lan3" are answered as not supported, while "LAN8" and "LAN10" keep the
        // unknown-name error. The length is tested first, so the substring and text[3] are within
        // bounds.
        if (text.size() == 4 && EqualsNoCase(text.substr(0, 3), "LAN") && text[3] >= '0' && text[3] <= '7')
            return Reporter().ItemNotSupported(text);
    } catch (const std::bad_alloc&) {
        // The method is noexcept, so an allocation failure that escaped the conversion would end
        // the process.
        return E_OUTOFMEMORY;
    }
    return hr;
}

HRESULT Kelvix::IIviLxiSyncArmSources_get_Count(LONG* val) { return RepCapCount(*this, RepCapKind::ArmSource, val); }
HRESULT Kelvix::IIviLxiSyncArmSources_get_Name(LONG Index, BSTR* val) {
    return RepCapName(*this, RepCapKind::ArmSource, Index, val);
}
HRESULT Kelvix::IIviLxiSyncArmSources_get_Item(BSTR Name, IIviLxiSyncArmSource** val) {
    return ClassCompliantSourceItem(RepCapKind::ArmSource, Name, IID_IIviLxiSyncArmSource, reinterpret_cast<void**>(val));
}

HRESULT Kelvix::IIviLxiSyncTriggerSources_get_Count(LONG* val) {
    // This count includes the sources that IKelvixTriggerSources hides.
    return RepCapCount(*this, RepCapKind::TriggerSource, val);
}
HRESULT Kelvix::IIviLxiSyncTriggerSources_get_Name(LONG Index, BSTR* val) {
    return RepCapName(*this, RepCapKind::TriggerSource, Index, val);
}
HRESULT Kelvix::IIviLxiSyncTriggerSources_get_Item(BSTR Name, IIviLxiSyncTriggerSource** val) {
    return ClassCompliantSourceItem(RepCapKind::TriggerSource, Name, IID_IIviLxiSyncTriggerSource,
                                    reinterpret_cast<void**>(val));
}

// ---- the Kelvix trigger-source collection ------------------------------------

HRESULT Kelvix::IKelvixTriggerSources_get_Count(LONG* val) {
    HRESULT hr = RepCapCount(*this, RepCapKind::TriggerSource, val);
    // With 12 instances the client sees 10. The subtraction is right only while both hidden
    // sources are in the list.
    if (SUCCEEDED(hr)) *val -= static_cast<LONG>(kHiddenTriggerSources);
    return hr;
}

HRESULT Kelvix::IKelvixTriggerSources_get_Name(LONG Index, BSTR* val) {
    const auto* list = RepCapInstances(*this, RepCapKind::TriggerSource);
    // Index is 1-based and is checked before it is used on the list; a missing list or an index
    // out of range falls through to RepCapName. Positions are those of the full list and are not
    // renumbered, so Count and Name agree only while the hidden sources stand at its end.
    if (list != nullptr && Index >= 1 && static_cast<std::size_t>(Index) <= list->size() &&
        IsHiddenTriggerSource((*list)[Index - 1].node->Name()))
        return Reporter().InvalidValueInt(kCurrentMethod, "Index", Index, "%d");
    return RepCapName(*this, RepCapKind::TriggerSource, Index, val);
}

// The hidden sources are refused however they are named (virtual or
// qualified names included).
HRESULT Kelvix::IKelvixTriggerSources_get_Item(BSTR Name, IKelvixTriggerSource** val) {
    HRESULT hr = S_OK;
    // The name is resolved first, so the test below sees the node's own name and not the client's
    // spelling. When nothing is found, hr carries the reason.
    CRepCap* node = ResolveRepCap(*this, RepCapKind::TriggerSource, Name, &hr);
    if (node == nullptr) return hr;
    if (IsHiddenTriggerSource(node->Name())) return Reporter().UnknownPhysicalIdentifier();
    const auto& list = *RepCapInstances(*this, RepCapKind::TriggerSource);
    // The node's index is 0-based and must match its position in the instance list. QueryInterface
    // adds the reference that the caller then owns.
    return list[static_cast<std::size_t>(node->Index())].object->QueryInterface(IID_IKelvixTriggerSource,
                                                                               reinterpret_cast<void**>(val));
}

}  // namespace kvx
