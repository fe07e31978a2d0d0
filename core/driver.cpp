/*
 * Runs the life cycle of a driver session and answers the operation, identity and utility members
 * over the instrument library. InitializeSession leads through InitializeSteps, which resolves the
 * options and starts the trace, to OpenSession, which opens the library, identifies the instrument
 * and builds the repeated-capability instances; CloseSession takes this down again. The members
 * share the library handle, where 0 means that none is open, the initialised flag and the options.
 * With simulation on, the instrument queries answer without the library, but a handle opened
 * earlier is still closed through it.
 */
#include "core/driver.h"

#include <kvxcom/comptr.hpp>

#include <cstring>
#include <new>

#include "core/repcap.h"
#include "core/identity.h"
#include "framework/library_status.h"

namespace kvx {
namespace {

std::string ToUtf8(BSTR s) {
    if (s == nullptr) return {};
    return kvx::com::Utf16ToUtf8(std::u16string_view(s, SysStringLen(s)));
}

constexpr std::string_view kNoMessageIo = "IO not available.";

}  // namespace

// Overwrites *out without freeing what it held, which is why callers that replace a client's
// string build the new one in a local first. On failure *out is null; otherwise the caller owns
// the string.
HRESULT MakeBstr(std::string_view text, BSTR* out) noexcept {
    *out = kvx::com::BStr::FromUtf8(text).Release();
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

CDriver::CDriver(const CLSID& clsid) : reporter_(clsid, this) {}

// A client that releases the object without Close would otherwise leave the
// instrument session open for the rest of the process.
CDriver::~CDriver() {
    if (handle_ != 0) kvxhw_close(handle_);
}

HRESULT CDriver::ConvertStatus(ViStatus status) noexcept { return ConvertLibraryStatus(status, handle_, reporter_); }

// The view points into options_.model and is valid only until the model is assigned again, for
// example by the next Initialize.
std::string_view CDriver::InstrumentModel() const noexcept {
    return Initialized() ? std::string_view(options_.model) : std::string_view{};
}

bool CDriver::ModelSupported() const noexcept {
    return Initialized() && FindModelFamily(options_.model) != nullptr;
}

void CDriver::ForEachChild(ChildVisitor visit, void* context) noexcept {
    for (const CRepCapKindInfo& kind : RepCapKinds()) {
        if (const std::vector<CRepCapEntry>* list = repCaps_.Find(kind.kind))
            for (const CRepCapEntry& e : *list) visit(*e.node, context);
    }
}

// ---- Initialize ---------------------------------------------------------------

HRESULT CDriver::InitializeSession(BSTR resourceName, VARIANT_BOOL idQuery, VARIANT_BOOL reset,
                                   BSTR optionString) noexcept {
    try {
        return InitializeSteps(resourceName, idQuery, reset, optionString);
    } catch (const std::bad_alloc&) {
        // Only text handling before the session opens can throw, so nothing is held here.
        return reporter_.OutOfMemory();
    }
}

HRESULT CDriver::InitializeSteps(BSTR resourceName, VARIANT_BOOL idQuery, VARIANT_BOOL reset, BSTR optionString) {
    if (resourceName == nullptr) return reporter_.InvalidValue("Initialize", "ResourceName", "0");
    // A second Initialize has to be refused before anything is written, because ResolveResource
    // clears the names, options and settings the running session uses.
    if (Initialized()) return reporter_.AlreadyInitialized();
    idQuery_ = idQuery != VARIANT_FALSE;
    reset_ = reset != VARIANT_FALSE;

    HRESULT hr = ResolveResource(resourceName, optionString);
    if (FAILED(hr)) return hr;
    // This can be tested only after resolution, since the flag may come from the store or from the
    // option string.
    if (options_.options.interchangeCheck)
        return reporter_.UnknownOptionValue("True", "Interchange checking is not supported by the driver.");
    hr = tracer_.Start(kIdentifier, StyleSheetVendor());
    if (FAILED(hr)) return hr;
    // A trace opened for a session that then fails to open ends here complete.
    hr = OpenSession();
    if (FAILED(hr)) tracer_.RequestClose();
    return hr;
}

HRESULT CDriver::OpenSession() {
    // A failure here needs no unwinding, because the hook closes a session it has opened itself.
    HRESULT hr = OpenIoHook();
    if (FAILED(hr)) return hr;
    // From here on InstrumentModel and ModelSupported answer from the options, so every later
    // failure has to go through fail, which takes the flag back.
    initialized_ = true;

    // Instances built before the failure are detached again, so that none
    // stays usable on an object that is not initialised.
    auto fail = [this](HRESULT failure) noexcept {
        // The result of closing is dropped, so the caller gets the failure that led here.
        CloseIoHook();
        initialized_ = false;
        repCaps_.Release();
        return failure;
    };
    if (options_.options.queryInstrumentStatus) {
        hr = ClearStatusHook();
        if (FAILED(hr)) return fail(hr);
    }
    hr = IdentityHook();
    if (FAILED(hr)) return fail(hr);
    // Has to follow IdentityHook, which reads the model of a live instrument. In simulation the
    // configured or default model is tested instead, so an unknown simulated model fails the query
    // too.
    if (idQuery_ && FindModelFamily(options_.model) == nullptr) {
        // Building the text can throw. It is caught here because the handler in InitializeSession
        // does not close the library session.
        try {
            std::string extra = "Unrecognized model: " + options_.model + ".";
            return fail(reporter_.IdQueryFailed(extra));
        } catch (const std::bad_alloc&) {
            return fail(reporter_.OutOfMemory());
        }
    }
    ClearDriverCaches();
    hr = repCaps_.Build(*this, *this, InstanceFactory());
    if (FAILED(hr)) return fail(hr);
    hr = SessionStartHook();
    if (FAILED(hr)) return fail(hr);
    // Reset comes last, when the instances exist and the start hook has succeeded. Its own failure
    // code is replaced by the result of ResetFailed.
    if (reset_) {
        hr = CallOwnReset();
        if (FAILED(hr)) return fail(reporter_.ResetFailed());
    }
    return S_OK;
}

// The published physical names are cleared with the other tables: names a
// previous session's software module published must not qualify this one's.
HRESULT CDriver::ResolveResource(BSTR resourceName, BSTR optionString) {
    optionString_ = ToUtf8(optionString);
    logicalName_.clear();
    ioResourceDescriptor_.clear();
    options_.ResetForInitialize();
    initialSettings_.Clear();
    repCapNames_.Clear();
    // The target holds references, so resolution writes straight into these members. After a
    // failure they may be partly filled; the next Initialize clears them first.
    CResolutionTarget target{logicalName_, ioResourceDescriptor_, options_, initialSettings_, repCapNames_, reporter_};
    HRESULT hr = ResolveResourceName(resourceName, optionString_, target);
    if (FAILED(hr)) return hr;
    // Only simulation needs a default, since IdentityHook overwrites the model of a live session.
    if (options_.options.simulate && options_.model.empty()) options_.model = kDefaultModel;
    // PutSimulate needs the state the session began with, which later changes to options_ must not
    // alter.
    initialOptions_ = options_.options;
    return S_OK;
}

HRESULT CDriver::OpenIoHook() noexcept {
    if (options_.options.simulate) return S_OK;
    ViSession vi = 0;
    // Both flags are off because OpenSession carries out the ID query and the reset itself.
    ViStatus status = kvxhw_init(ioResourceDescriptor_.c_str(), VI_FALSE, VI_FALSE, &vi);
    // A positive status is a warning with the session open, so the handle is kept for it too. It
    // is stored before ConvertStatus, which passes handle_ on to the conversion.
    if (status >= 0) handle_ = vi;
    HRESULT hr = ConvertStatus(status);
    // A warning the driver does not accept fails Initialize with the
    // session already open; it is closed again rather than left behind.
    if (FAILED(hr) && handle_ != 0) {
        kvxhw_close(handle_);
        handle_ = 0;
    }
    return hr;
}

// The library session is closed whenever one is open: a session switched to
// simulation afterwards still owns it.
HRESULT CDriver::CloseIoHook() noexcept { return CloseLibrarySession(); }

HRESULT CDriver::CloseLibrarySession() noexcept {
    if (handle_ == 0) return S_OK;
    ViSession vi = handle_;
    ViStatus status = kvxhw_close(vi);
    // Cleared even when the close failed, so that the destructor does not close the same session
    // again. The copy in vi still identifies the session for the status conversion.
    handle_ = 0;
    return ConvertLibraryStatus(status, vi, reporter_);
}

// Clearing the status needs a message-based I/O channel that this driver does
// not have; the instrument library offers no equivalent.
HRESULT CDriver::ClearStatusHook() noexcept {
    if (options_.options.simulate) return S_OK;
    return reporter_.StatusNotAvailable(kNoMessageIo);
}

HRESULT CDriver::PollInstrumentErrors() noexcept {
    if (!options_.options.queryInstrumentStatus || options_.options.simulate) return S_OK;
    return reporter_.StatusNotAvailable(kNoMessageIo);
}

HRESULT CDriver::IdentityHook() noexcept {
    if (options_.options.simulate) return S_OK;
    try {
        // The texts are built in locals and moved into the members at the end. The moves cannot
        // throw, so running out of memory leaves the former identity whole.
        std::string manufacturer(kLiveManufacturer), model(kLiveModelPlaceholder), firmware;
        char driverRevision[KVXHW_TEXT_BUFFER_SIZE] = {};
        char instrumentRevision[KVXHW_TEXT_BUFFER_SIZE] = {};
        char modelText[KVXHW_TEXT_BUFFER_SIZE] = {};
        ViStatus status = kvxhw_revision_query(handle_, driverRevision, instrumentRevision);
        // The model is read only if the first query did not fail. Its status replaces the first
        // one, so a warning from the revision query is not passed on.
        if (status >= 0) status = kvxhw_get_model(handle_, KVXHW_TEXT_BUFFER_SIZE, modelText);
        HRESULT hr = ConvertStatus(status);
        // Guarantees a terminator, so that a buffer the library filled completely is not read past
        // its end.
        instrumentRevision[KVXHW_TEXT_BUFFER_SIZE - 1] = '\0';
        modelText[KVXHW_TEXT_BUFFER_SIZE - 1] = '\0';
        std::string identity;
        // On failure the members still change: they receive the placeholder model and an empty
        // firmware revision and identity text.
        if (SUCCEEDED(hr)) {
            firmware = instrumentRevision;
            model = modelText;
            identity = manufacturer + ", " + model + ", " + firmware;
        }
        manufacturer_ = std::move(manufacturer);
        options_.model = std::move(model);
        serialNumber_.clear();
        firmwareRevision_ = std::move(firmware);
        identityText_ = std::move(identity);
        return hr;
    } catch (const std::bad_alloc&) {
        return reporter_.OutOfMemory();
    }
}

// ---- Close ----------------------------------------------------------------------

HRESULT CDriver::CloseSession() noexcept {
    if (!Initialized()) return reporter_.NotInitialized();
    // The result of closing the library is dropped; the method returns that of SessionEndHook.
    CloseIoHook();
    SimulatedValues().Clear();
    initialized_ = false;
    // The hook runs when the library is closed and the flag is down, but while the
    // repeated-capability instances are still attached.
    HRESULT hr = SessionEndHook();
    repCaps_.Release();
    tracer_.RequestClose();
    return hr;
}

// ---- IIviDriverOperation ----------------------------------------------------------

HRESULT CDriver::GetLogicalName(BSTR* val) noexcept { return MakeBstr(logicalName_, val); }
HRESULT CDriver::GetIoResourceDescriptor(BSTR* val) noexcept { return MakeBstr(ioResourceDescriptor_, val); }
HRESULT CDriver::GetDriverSetup(BSTR* val) noexcept { return MakeBstr(options_.driverSetup, val); }

HRESULT CDriver::PutCache(VARIANT_BOOL val) noexcept {
    options_.options.cache = val != VARIANT_FALSE;
    // Switching the cache off discards its content, so that switching it on again later does not
    // bring back old values.
    if (!options_.options.cache) InvalidateAll();
    return S_OK;
}

HRESULT CDriver::PutInterchangeCheck(VARIANT_BOOL val) noexcept {
    if (val == VARIANT_FALSE) {
        options_.options.interchangeCheck = false;
        return S_OK;
    }
    return reporter_.Report(MessageId::EnumValueNotSupported, {"VARIANT_TRUE", "val", "put_InterchangeCheck"});
}

HRESULT CDriver::PutQueryInstrumentStatus(VARIANT_BOOL val) noexcept {
    options_.options.queryInstrumentStatus = val != VARIANT_FALSE;
    if (options_.options.queryInstrumentStatus && !options_.options.simulate) return ClearStatusHook();
    return S_OK;
}

HRESULT CDriver::PutSimulate(VARIANT_BOOL val) noexcept {
    // The library session stays open while simulating, which lets a session that began live switch
    // back and go on with the same handle.
    if (val != VARIANT_FALSE) {
        options_.options.simulate = true;
        return S_OK;
    }
    // A session that began in simulation opened no library session, so handle_ is 0 and there is
    // no instrument to switch to.
    if (initialOptions_.simulate) return reporter_.SimulationStateUnchangeable();
    options_.options.simulate = false;
    return S_OK;
}

HRESULT CDriver::NextCoercionRecord(BSTR* val) noexcept {
    return MakeBstr(coercions_.Next(options_.options.recordCoercions), val);
}

HRESULT CDriver::InterchangeNotSupported(const char* method) noexcept { return reporter_.MethodNotSupported(method); }

// ---- identity ---------------------------------------------------------------------

HRESULT CDriver::GetInstrumentFirmwareRevision(BSTR* val) noexcept {
    if (options_.options.simulate) return MakeBstr(kSimulatedFirmwareRevision, val);
    char driverRevision[KVXHW_TEXT_BUFFER_SIZE] = {};
    char instrumentRevision[KVXHW_TEXT_BUFFER_SIZE] = {};
    // Asks the instrument on each call instead of returning firmwareRevision_, which holds the
    // text read during Initialize.
    HRESULT hr = ConvertStatus(kvxhw_revision_query(handle_, driverRevision, instrumentRevision));
    if (FAILED(hr)) return hr;
    instrumentRevision[KVXHW_TEXT_BUFFER_SIZE - 1] = '\0';
    HRESULT made = MakeBstr(instrumentRevision, val);
    // A failed allocation takes precedence. Otherwise hr is returned instead of plain S_OK, so
    // that a success code carrying a warning reaches the client.
    return FAILED(made) ? made : hr;
}

HRESULT CDriver::GetInstrumentManufacturer(BSTR* val) noexcept {
    return MakeBstr(options_.options.simulate ? kVendor : std::string_view(manufacturer_), val);
}

HRESULT CDriver::GetInstrumentModel(BSTR* val) noexcept { return MakeBstr(InstrumentModel(), val); }

// ---- IIviDriverUtility ------------------------------------------------------------

HRESULT CDriver::ResetInstrument() noexcept {
    HRESULT hr = options_.options.simulate ? S_OK : ConvertStatus(kvxhw_reset(handle_));
    // Done after a failed reset too, because the instrument may have changed some of its settings
    // before failing.
    ClearDriverCaches();
    return hr;
}

HRESULT CDriver::QueryInstrumentError(LONG* errorCode, BSTR* errorMessage) noexcept {
    constexpr ViStatus kNoErrorToReport = static_cast<ViStatus>(0xBFFC09F8);
    auto noError = [&]() noexcept {
        BSTR text = nullptr;
        if (FAILED(MakeBstr("No error.", &text))) return E_OUTOFMEMORY;
        // The client's previous string is freed only once the new one exists, so running out of
        // memory leaves both outputs as they were. *errorMessage must be null or a valid BSTR on
        // entry, not uninitialised.
        SysFreeString(*errorMessage);
        *errorMessage = text;
        *errorCode = 0;
        return S_OK;
    };
    if (options_.options.simulate) return noError();
    ViInt32 code = 0;
    char text[KVXHW_TEXT_BUFFER_SIZE] = {};
    ViStatus status = kvxhw_error_query(handle_, &code, text);
    // Compared before the conversion: the value is negative as a signed status, like an error, yet
    // it only says that the error queue has nothing to report.
    if (status == kNoErrorToReport) return noError();
    // A failure, or the library's "not supported" warning, leaves the outputs alone.
    HRESULT hr = ConvertStatus(status);
    if (hr != S_OK) return hr;
    text[KVXHW_TEXT_BUFFER_SIZE - 1] = '\0';
    BSTR message = nullptr;
    if (FAILED(MakeBstr(text, &message))) return E_OUTOFMEMORY;
    SysFreeString(*errorMessage);
    *errorMessage = message;
    *errorCode = code;
    return hr;
}

// The outcome of the test travels in testResult and the text, separate from the HRESULT: a test
// that ran and returned a nonzero code is still a successful call.
HRESULT CDriver::RunSelfTest(LONG* testResult, BSTR* testMessage) noexcept {
    auto store = [&](LONG result, std::string_view text) noexcept {
        BSTR message = nullptr;
        if (FAILED(MakeBstr(text, &message))) return E_OUTOFMEMORY;
        SysFreeString(*testMessage);
        *testMessage = message;
        *testResult = result;
        return S_OK;
    };
    if (options_.options.simulate) return store(0, "No error.");
    ViInt16 result = 0;
    char text[KVXHW_TEXT_BUFFER_SIZE] = {};
    HRESULT hr = ConvertStatus(kvxhw_self_test(handle_, &result, text));
    // Stops on warnings as well as failures, so both outputs are written only after a plain
    // success.
    if (hr != S_OK) return hr;
    text[KVXHW_TEXT_BUFFER_SIZE - 1] = '\0';
    return store(result, text);
}

HRESULT CDriver::NotSupportedMethod(const char* method) noexcept { return reporter_.MethodNotSupported(method); }

HRESULT CDriver::AttachToExistingCSession() noexcept { return reporter_.MethodNotSupported("AttachToExistingCSession"); }

HRESULT CDriver::GetNativeCHandle(int* val) noexcept {
    if (val == nullptr) return reporter_.NullPointer("get_NativeCHandle", "val");
    *val = 0;
    return reporter_.PropertyNotSupported("get_NativeCHandle");
}

}  // namespace kvx
