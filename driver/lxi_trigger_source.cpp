// The trigger layer as the class-compliant interfaces see it: one trigger
// source at a time, selected by its name in the trigger-source collection,
// and the event log's overflow mode, which the instrument keeps with its
// trigger settings.
#include <kvxcom/comptr.hpp>

#include <new>
#include <string>
#include <string_view>

#include "driver/arm_trigger_area.h"
#include "framework/text_util.h"

namespace kvx {
namespace {

std::string Utf8Of(BSTR text) {
    return com::Utf16ToUtf8(std::u16string_view(text == nullptr ? u"" : text, SysStringLen(text)));
}

// A collection name matches the requested one as it stands or, when it is
// qualified ("Prefix!!Name"), by its part after the first "!!".
bool NameMatches(std::string_view collectionName, std::string_view requested) noexcept {
    if (EqualsNoCase(collectionName, requested)) return true;
    const std::size_t mark = collectionName.find("!!");
    return mark != std::string_view::npos && EqualsNoCase(collectionName.substr(mark + 2), requested);
}

int LowestEnabledSource(const CSourcesState& state) noexcept {
    for (int i = 0; i < CSourcesState::kSourceCount; ++i)
        if (state.Enabled(i)) return i;
    return -1;
}

}  // namespace

// The record must hold exactly one active event; anything else cannot be
// named as one source.
HRESULT CArmTriggerArea::IIviLxiSyncTrigger_get_TriggerSource(BSTR* val) {
    CSourcesState state;
    HRESULT hr = CurrentSources(SourceLayer::Trigger, state);
    if (FAILED(hr)) return hr;
    if (state.ActiveEventCount() != 1) return Reporter().UnexpectedResponse();
    const char* special = state.immediate ? "INT" : state.alarmEnabled ? "ALARM0" : nullptr;
    if (special != nullptr) {
        *val = com::BStr::FromUtf8(special).Release();
        return *val == nullptr ? E_OUTOFMEMORY : S_OK;
    }
    com::ComPtr<IIviLxiSyncTriggerSources> sources;
    if (FAILED(hr = OwnInterface(Host(), sources))) return hr;
    return sources->get_Name(LowestEnabledSource(state) + 1, val);
}

// Rewrites the whole record: afterwards the named source is the only event.
HRESULT CArmTriggerArea::IIviLxiSyncTrigger_put_TriggerSource(BSTR val) {
    com::ComPtr<IIviLxiSyncTriggerSources> sources;
    HRESULT hr = OwnInterface(Host(), sources);
    if (FAILED(hr)) return hr;
    LONG count = 0;
    if (FAILED(hr = sources->get_Count(&count))) return hr;
    try {
        const std::string requested = Utf8Of(val);
        int position = -1;
        for (LONG i = 1; i <= count && position < 0; ++i) {
            com::BStr name;
            if (FAILED(hr = sources->get_Name(i, name.Out()))) return hr;
            if (NameMatches(name.ToUtf8(), requested)) position = static_cast<int>(i - 1);
        }
        if (position < 0) return Reporter().UnknownPhysicalIdentifier();
        const bool internal = EqualsNoCase(requested, "INT");
        const bool alarm = !internal && EqualsNoCase(requested, "ALARM0");
        return ChangeSources(
            SourceLayer::Trigger,
            [&](CSourcesState& s) noexcept {
                s.DisableAll();
                s.immediate = internal;
                s.alarmEnabled = s.timerSource = alarm;
                if (!internal && !alarm) s.SetEnabled(position, true);
            },
            [](CSourcesStateCache& cache, const CSourcesState& s) noexcept { cache.Merge(s); });
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

// ---- the event log's overflow mode: passed through unchanged ---------------------

HRESULT CArmTriggerArea::IKelvixTrigger2_get_LanEventlogOverflowMode(LONG* val) {
    ViInt32 mode = 0;
    HRESULT hr = ConvertStatus(kvxhw_get_lan_eventlog_overflowmode(SessionHandle(), &mode));
    if (SUCCEEDED(hr)) *val = mode;
    return hr;
}

HRESULT CArmTriggerArea::IKelvixTrigger2_put_LanEventlogOverflowMode(LONG val) {
    return ConvertStatus(kvxhw_set_lan_eventlog_overflowmode(SessionHandle(), val));
}

}  // namespace kvx
