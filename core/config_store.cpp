/*
 * Turns a resource name into the settings of a driver object. If the configuration store has a
 * driver session of that name, ResolveSession fills the target from it; if the store opens but has
 * no such session, ResolveModule uses the driver's software module; without a store only the
 * option string is applied. The order of the steps is the precedence: settings from the store are
 * written first and the option string after them. The target is written as the steps proceed, so a
 * failure leaves it partly filled.
 */
#include "core/config_store.h"

#include "core/config_store_calls.h"
#include "framework/text_util.h"

namespace kvx {
namespace {

using config::BStr;
using config::ComPtr;

constexpr std::u16string_view kSoftwareModuleName = u"kvx";
constexpr std::string_view kNoSoftwareModule = "Software module could not be loaded from the IVI Configuration Store.";

// The store, deserialised from the process default location or, when that
// is empty, the master location; null when any step fails.
ComPtr<IIviConfigStore> OpenStore() noexcept {
    ComPtr<IIviConfigStore> store;
    if (FAILED(CoCreateInstance(CLSID_IviConfigStore, nullptr, CLSCTX_ALL, IID_IIviConfigStore,
                                reinterpret_cast<void**>(store.GetAddressOf()))) ||
        !store)
        return nullptr;
    BStr location;
    if (FAILED(store->get_ProcessDefaultLocation(location.Out()))) return nullptr;
    // Only an empty process location falls back to the master store. A failed read of either
    // location gives null, which ResolveResourceName treats as having no store.
    if (location.Length() == 0 && FAILED(store->get_MasterLocation(location.Out()))) return nullptr;
    if (FAILED(store->Deserialize(location.Get()))) return nullptr;
    return store;
}

// The getter comes in as a pointer to member, so one function serves all six options. On failure
// the flag keeps its former value; any value other than VARIANT_FALSE counts as true, not just
// VARIANT_TRUE.
HRESULT ReadFlag(IIviDriverSession* session, HRESULT (STDMETHODCALLTYPE IIviDriverSession::*getter)(VARIANT_BOOL*),
                 bool& flag) noexcept {
    VARIANT_BOOL value = VARIANT_FALSE;
    HRESULT hr = (session->*getter)(&value);
    if (SUCCEEDED(hr)) flag = value != VARIANT_FALSE;
    return hr;
}

// Virtual names, I/O resource descriptor, the six options and the DriverSetup text.
HRESULT LoadDriverConfiguration(IIviDriverSession* session, CResolutionTarget& target) {
    if (session == nullptr) return target.reporter.InvalidValue("LoadDriverConfiguration", "pDriverSession", "0");
    HRESULT hr = config::LoadVirtualNames(session, target.names);
    if (FAILED(hr)) return hr;

    ComPtr<IIviHardwareAsset> asset;
    hr = session->get_HardwareAsset(asset.GetAddressOf());
    if (FAILED(hr)) return hr;
    target.ioResourceDescriptor.clear();
    // A session need not have a hardware asset: success with a null pointer leaves the descriptor
    // empty and is no error.
    if (asset) {
        BStr descriptor;
        hr = asset->get_IOResourceDescriptor(descriptor.Out());
        if (FAILED(hr)) return hr;
        target.ioResourceDescriptor = descriptor.ToUtf8();
    }

    OperationOptions& o = target.options.options;
    if (FAILED(hr = ReadFlag(session, &IIviDriverSession::get_Cache, o.cache))) return hr;
    if (FAILED(hr = ReadFlag(session, &IIviDriverSession::get_InterchangeCheck, o.interchangeCheck))) return hr;
    if (FAILED(hr = ReadFlag(session, &IIviDriverSession::get_QueryInstrumentStatus, o.queryInstrumentStatus)))
        return hr;
    if (FAILED(hr = ReadFlag(session, &IIviDriverSession::get_RangeCheck, o.rangeCheck))) return hr;
    if (FAILED(hr = ReadFlag(session, &IIviDriverSession::get_RecordCoercions, o.recordCoercions))) return hr;
    if (FAILED(hr = ReadFlag(session, &IIviDriverSession::get_Simulate, o.simulate))) return hr;

    BStr driverSetup;
    hr = session->get_DriverSetup(driverSetup.Out());
    if (FAILED(hr)) return hr;
    // This runs before ResolveSession applies the option string, so the option string has the last
    // word.
    return ApplyDriverSetup(driverSetup.ToUtf8(), target.options, target.reporter);
}

// Configurable initial settings of a session or a software module.
template <class Owner>
HRESULT LoadSettingsOf(Owner* owner, std::string_view method, std::string_view param, CResolutionTarget& target) {
    // The method and parameter names serve only the error report. A null data component collection
    // is not checked here because LoadInitialSettings reports it.
    if (owner == nullptr) return target.reporter.InvalidValue(method, param, "0");
    ComPtr<IIviDataComponents> components;
    HRESULT hr = owner->get_DataComponents(components.GetAddressOf());
    if (FAILED(hr)) return hr;
    return config::LoadInitialSettings(components.Get(), target);
}

HRESULT ResolveSession(BSTR resourceName, IIviDriverSession* session, std::string_view optionString,
                       CResolutionTarget& target) {
    // Only a name that selected a driver session becomes the logical name; on the other paths the
    // field stays as the caller cleared it.
    target.logicalName = com::Utf16ToUtf8(std::u16string_view(resourceName, SysStringLen(resourceName)));
    HRESULT hr = LoadDriverConfiguration(session, target);
    if (FAILED(hr)) return hr;
    hr = LoadSettingsOf(session, "LoadDriverConfiguration", "spDriverSession", target);
    if (FAILED(hr)) return hr;
    hr = ApplyOptionString(optionString, target.options, target.reporter);
    if (FAILED(hr)) return hr;
    ComPtr<IIviSoftwareModule> module;
    hr = session->get_SoftwareModule(module.GetAddressOf());
    if (FAILED(hr)) return hr;
    // A session without a software module succeeds with no physical names, whereas ResolveModule
    // treats a missing module as an error.
    return module ? config::LoadPhysicalNames(module.Get(), target.names) : S_OK;
}

HRESULT ResolveModule(IIviConfigStore* store, std::string_view optionString, CResolutionTarget& target) {
    ComPtr<IIviSoftwareModule> module;
    BStr name = BStr::FromUtf16(kSoftwareModuleName);
    if (name.IsNull()) return E_OUTOFMEMORY;
    // A failed lookup and a success with a null pointer are handled alike, and the store's own
    // status gives way to the reported failure.
    if (FAILED(store->GetSoftwareModule(name.Get(), module.GetAddressOf())) || !module)
        return target.reporter.UnrecoverableFailure(kNoSoftwareModule);
    HRESULT hr = LoadSettingsOf(module.Get(), "LoadConfigurableInitialSettings", "spSoftwareModule", target);
    if (FAILED(hr)) return hr;
    hr = ApplyOptionString(optionString, target.options, target.reporter);
    if (FAILED(hr)) return hr;
    return config::LoadPhysicalNames(module.Get(), target.names);
}

}  // namespace

// The name must arrive trimmed and in lower case. Find normalises only its own argument, so a
// value stored under "Model" could not be found again.
void CInitialSettings::Set(std::string lowerName, InitialSettingValue value) {
    values_.insert_or_assign(std::move(lowerName), std::move(value));
}

// A search for " Model " looks up "model". The returned pointer refers into the map and stays
// usable until Clear; a later Set of the same name changes the value behind it.
const InitialSettingValue* CInitialSettings::Find(std::string_view name) const {
    auto it = values_.find(ToLowerAscii(TrimBlanks(name)));
    return it == values_.end() ? nullptr : &it->second;
}

HRESULT ResolveResourceName(BSTR resourceName, std::string_view optionString, CResolutionTarget& target) {
    const std::string resource = com::Utf16ToUtf8(std::u16string_view(resourceName, SysStringLen(resourceName)));
    ComPtr<IIviConfigStore> store = OpenStore();
    if (store) {
        ComPtr<IIviDriverSession> session;
        // A failed lookup is not reported: it means that the name is no session of the store, and
        // the work goes on with the software module.
        if (SUCCEEDED(store->GetDriverSession(resourceName, session.GetAddressOf())) && session)
            return ResolveSession(resourceName, session.Get(), optionString, target);
    }
    // Without a driver session the resource name is the I/O resource descriptor.
    target.ioResourceDescriptor = resource;
    if (!store) return ApplyOptionString(optionString, target.options, target.reporter);
    return ResolveModule(store.Get(), optionString, target);
}

}  // namespace kvx
