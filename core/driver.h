#pragma once
// CDriver: the session core of a driver object. It owns the library session,
// the operation options, the identity texts, the error reporter and the
// coercion-record queue, and implements Initialize, Close, the inherent
// operations and the session hooks. Everything here runs inside the entry
// frame, under the object's lock, so the state needs no lock of its own.
//
// COM binding (_Driver) and the instrument-specific class (Kelvix) derive
// from it; the hooks are virtual so that Kelvix can replace them.

#include <kvxcom/kvxcom.h>

#include <atomic>
#include <string>

#include "core/config_store.h"
#include "core/node.h"
#include "core/repcaps_collections.h"
#include "framework/coercion_queue.h"
#include "framework/enum_formatter.h"
#include "framework/kelvix_error_reporter.h"
#include "framework/options.h"
#include "framework/repcap/name_resolution.h"
#include "framework/trace/tracer.h"
#include "kvxhw.h"

namespace kvx {

class CDriver : public CNode, public IEnumFormatter {
public:
    ~CDriver() override;

    // ---- IIviDriver --------------------------------------------------------
    HRESULT InitializeSession(BSTR resourceName, VARIANT_BOOL idQuery, VARIANT_BOOL reset, BSTR optionString) noexcept;
    HRESULT CloseSession() noexcept;

    // ---- IIviDriverOperation -----------------------------------------------
    HRESULT GetLogicalName(BSTR* val) noexcept;
    HRESULT GetIoResourceDescriptor(BSTR* val) noexcept;
    HRESULT GetDriverSetup(BSTR* val) noexcept;
    HRESULT PutCache(VARIANT_BOOL val) noexcept;
    HRESULT PutInterchangeCheck(VARIANT_BOOL val) noexcept;
    HRESULT PutQueryInstrumentStatus(VARIANT_BOOL val) noexcept;
    HRESULT PutSimulate(VARIANT_BOOL val) noexcept;
    HRESULT NextCoercionRecord(BSTR* val) noexcept;
    HRESULT InterchangeNotSupported(const char* method) noexcept;

    // ---- identity ----------------------------------------------------------
    HRESULT GetInstrumentFirmwareRevision(BSTR* val) noexcept;
    HRESULT GetInstrumentManufacturer(BSTR* val) noexcept;
    HRESULT GetInstrumentModel(BSTR* val) noexcept;

    // ---- IIviDriverUtility -------------------------------------------------
    HRESULT ResetInstrument() noexcept;
    HRESULT QueryInstrumentError(LONG* errorCode, BSTR* errorMessage) noexcept;
    HRESULT RunSelfTest(LONG* testResult, BSTR* testMessage) noexcept;
    HRESULT NotSupportedMethod(const char* method) noexcept;

    // ---- for the IVI-C side --------------------------------------------------
    HRESULT AttachToExistingCSession() noexcept;
    HRESULT GetNativeCHandle(int* val) noexcept;

    // ---- accessors for the other areas (callers hold the object lock) -------
    ViSession SessionHandle() const noexcept { return handle_; }
    bool Initialized() const noexcept { return initialized_.load(std::memory_order_relaxed); }
    const OperationOptions& Options() const noexcept { return options_.options; }
    OperationOptions& MutableOptions() noexcept { return options_.options; }
    const OperationOptions& InitialOptions() const noexcept { return initialOptions_; }
    bool IdQueryFlag() const noexcept { return idQuery_; }
    bool ResetFlag() const noexcept { return reset_; }
    // Empty while not initialized.
    std::string_view InstrumentModel() const noexcept;
    const std::string& IoResourceDescriptor() const noexcept { return ioResourceDescriptor_; }
    const std::string& LogicalName() const noexcept { return logicalName_; }
    const std::string& SerialNumber() const noexcept { return serialNumber_; }
    const OptionState& OptionSettings() const noexcept { return options_; }
    bool ModelSupported() const noexcept;
    HRESULT ConvertStatus(ViStatus status) noexcept;
    CCoercionRecordQueue& CoercionRecords() noexcept { return coercions_; }
    // Configurable initial settings of the configuration store (lower-cased names).
    const CInitialSettings& InitialSettings() const noexcept { return initialSettings_; }
    // Virtual and published physical names of the configuration store.
    const CRepCapNameTables& RepCapNames() const noexcept { return repCapNames_; }
    // The repeated-capability instances of the open session.
    CRepCapCollections& RepCaps() noexcept { return repCaps_; }
    const CRepCapCollections& RepCaps() const noexcept { return repCaps_; }

    // ---- CNode -------------------------------------------------------------
    bool SimulateFlag() const noexcept override { return options_.options.simulate; }
    bool RangeCheckFlag() const noexcept override { return options_.options.rangeCheck; }
    IErrorReporter& Reporter() noexcept override { return reporter_; }
    // Only while the trace is active, so that untraced calls skip the trace scope.
    CTracer* Tracer() noexcept override { return tracer_.Active() ? &tracer_ : nullptr; }
    const CTracer& CallTracer() const noexcept { return tracer_; }
    bool IsInitializedUnder(const CNode*) const noexcept override { return Initialized(); }
    HRESULT PollInstrumentErrors() noexcept override;

    // ---- IEnumFormatter ------------------------------------------------------
    HRESULT EnumValueToName(std::string_view enumName, std::int32_t value, std::string* name) noexcept override;
    HRESULT EnumNameToValue(std::string_view name, std::int32_t* value) noexcept override;

protected:
    explicit CDriver(const CLSID& clsid);

    // ---- session hooks -------------------------------------------------------
    virtual HRESULT OpenIoHook() noexcept;
    virtual HRESULT CloseIoHook() noexcept;
    virtual HRESULT ClearStatusHook() noexcept;
    virtual HRESULT IdentityHook() noexcept;
    // Initialize step 12: the object tree and the per-session state.
    virtual HRESULT SessionStartHook() noexcept { return S_OK; }
    // Close step 5 and 6: the tree hears that the session ended and is released.
    virtual HRESULT SessionEndHook() noexcept { return S_OK; }
    // Marks the driver-held caches unknown (Initialize and every Reset).
    virtual void ClearDriverCaches() noexcept {}
    // IIviDriverUtility::Reset through this object's own COM entry.
    virtual HRESULT CallOwnReset() noexcept = 0;
    // The company name of the module, naming the directory of its trace style sheets.
    virtual std::string_view StyleSheetVendor() const noexcept { return {}; }
    // Makes the repeated-capability instances of this driver class.
    virtual RepCapFactory InstanceFactory() const noexcept = 0;
    // The repeated-capability instances of the open session, kind by kind.
    void ForEachChild(ChildVisitor visit, void* context) noexcept override;

private:
    HRESULT InitializeSteps(BSTR resourceName, VARIANT_BOOL idQuery, VARIANT_BOOL reset, BSTR optionString);
    HRESULT ResolveResource(BSTR resourceName, BSTR optionString);
    HRESULT OpenSession();
    HRESULT CloseLibrarySession() noexcept;

    CKelvixErrorReporter reporter_;
    CCoercionRecordQueue coercions_;
    ViSession handle_ = 0;
    std::atomic<bool> initialized_{false};  // read without the lock by repeated-capability frames
    bool idQuery_ = false;
    bool reset_ = false;
    OptionState options_;
    CTracer tracer_{options_.trace};  // reads and keeps its state in options_.trace
    OperationOptions initialOptions_;
    std::string optionString_;
    std::string logicalName_;
    std::string ioResourceDescriptor_;
    std::string manufacturer_;
    std::string serialNumber_;
    std::string firmwareRevision_;
    std::string identityText_;
    CInitialSettings initialSettings_;
    CRepCapNameTables repCapNames_;
    CRepCapCollections repCaps_;
};

// A BSTR out of UTF-8 text; E_OUTOFMEMORY when it cannot be allocated.
HRESULT MakeBstr(std::string_view text, BSTR* out) noexcept;

}  // namespace kvx
