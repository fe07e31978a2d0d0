// Configurable initial settings: the structure "Configurable Initial
// Settings" among a session's or software module's data components.
#include <type_traits>

#include "core/config_store_calls.h"
#include "framework/text_util.h"

namespace kvx::config {
namespace {

constexpr std::u16string_view kSettingsName = u"Configurable Initial Settings";

// The value of a component through its typed interface Itf.
template <class Itf, class Raw>
HRESULT ReadTyped(IIviDataComponent* component, InitialSettingValue& value) {
    ComPtr<Itf> typed;
    HRESULT hr = component->QueryInterface(com::IidOf<Itf>(), reinterpret_cast<void**>(typed.GetAddressOf()));
    if (FAILED(hr)) return hr;
    // Starts as null or zero, so that a getter that fails without writing leaves nothing undefined
    // for the code below.
    Raw raw{};
    hr = typed->get_Value(&raw);
    if constexpr (std::is_same_v<Raw, BSTR>) {
        // Ownership is taken before hr is tested, so the string is freed on every path.
        BStr owned = BStr::Attach(raw);
        if (SUCCEEDED(hr)) value = owned.ToUtf8();
    } else if constexpr (std::is_same_v<Raw, VARIANT_BOOL>) {
        // The comparison is needed for the type: VARIANT_BOOL is a short, and assigning it
        // directly would select the integer alternative of the variant instead of bool.
        if (SUCCEEDED(hr)) value = raw != VARIANT_FALSE;
    } else if constexpr (std::is_same_v<Raw, LONG>) {
        if (SUCCEEDED(hr)) value = static_cast<std::int32_t>(raw);
    } else {
        if (SUCCEEDED(hr)) value = raw;
    }
    // Other success codes become S_OK, because the caller stores a value only for exactly S_OK and
    // S_FALSE is reserved for types without a setting.
    return FAILED(hr) ? hr : S_OK;
}

// S_FALSE for a type that holds no setting (structures, API references and
// anything unknown).
HRESULT ReadValue(IIviDataComponent* component, std::string_view type, InitialSettingValue& value) {
    if (EqualsNoCase(type, "String")) return ReadTyped<IIviString, BSTR>(component, value);
    if (EqualsNoCase(type, "Integer")) return ReadTyped<IIviInteger, LONG>(component, value);
    if (EqualsNoCase(type, "Real")) return ReadTyped<IIviReal, DOUBLE>(component, value);
    if (EqualsNoCase(type, "Boolean")) return ReadTyped<IIviBoolean, VARIANT_BOOL>(component, value);
    return S_FALSE;
}

}  // namespace

HRESULT LoadInitialSettings(IIviDataComponents* components, CResolutionTarget& target) {
    if (components == nullptr)
        return target.reporter.InvalidValue("LoadConfigurableInitialSettings", "spConfigSettings", "0");
    ComPtr<IIviDataComponent> item;
    HRESULT hr = ItemNamed(components, kSettingsName, item);
    // A session or module without this structure is normal and simply has no initial settings.
    if (hr == IVICONFIG_E_NOT_FOUND) return S_OK;
    if (FAILED(hr)) return hr;
    ComPtr<IIviStructure> structure;
    if (FAILED(item->QueryInterface(IID_IIviStructure, reinterpret_cast<void**>(structure.GetAddressOf()))))
        return S_OK;  // a component of that name that is not a structure holds nothing
    ComPtr<IIviDataComponents> settings;
    if (FAILED(hr = structure->get_DataComponents(settings.GetAddressOf()))) return hr;
    hr = ForEachItem<IIviDataComponent>(settings.Get(), [&](IIviDataComponent* component) {
        BStr name, type;
        HRESULT step = component->get_Name(name.Out());
        if (FAILED(step) || FAILED(step = component->get_Type(type.Out()))) return step;
        InitialSettingValue value;
        step = ReadValue(component, type.ToUtf8(), value);
        // S_FALSE stores nothing but is no failure, so ForEachItem goes on to the next component.
        // A real failure ends the walk and keeps the settings already stored.
        if (step == S_OK) target.initialSettings.Set(ToLowerAscii(TrimBlanks(name.ToUtf8())), std::move(value));
        return step;
    });
    if (FAILED(hr)) return hr;
    // A setting named "model" also selects the instrument model, but only when it holds text; an
    // integer stays an ordinary setting. Both callers apply the option string afterwards.
    if (const InitialSettingValue* model = target.initialSettings.Find("model"))
        if (const std::string* text = std::get_if<std::string>(model)) target.options.model = *text;
    return S_OK;
}

}  // namespace kvx::config
