#pragma once
// The error reporter of a driver object. CErrorReporter formats a message of
// a message table and publishes it as COM error information; the driver's
// CKelvixErrorReporter supplies the Kelvix table. One per driver object; it
// keeps no mutable state, so it needs no lock of its own.

#include <kvxcom/kvxcom.h>

#include <cstdint>
#include <string_view>

#include "framework/call_context.h"
#include "framework/error_reporter.h"
#include "framework/message_table.h"

namespace kvx {

class CErrorReporter : public IErrorReporter {
public:
    // `clsid` names the driver class whose registered ProgID becomes the
    // error source; `calls` (may be null) names the interface of the call
    // that fails. Both must outlive the reporter.
    CErrorReporter(const CLSID& clsid, ICallContextProvider* calls) noexcept : clsid_(clsid), calls_(calls) {}

    HRESULT ReportWithExtra(MessageId id, std::string_view extraText,
                            std::initializer_list<std::string_view> inserts) noexcept override;
    HRESULT ReportRawText(std::string_view text, HRESULT code) noexcept override;
    std::string_view CurrentMethodName() noexcept override;

protected:
    virtual const MessageDescriptor* FindMessage(MessageId id) const noexcept = 0;

private:
    HRESULT ReportLookupFailure(MessageId id) noexcept;
    // Publishes the thread's error information; false when it could not.
    bool Publish(std::string_view text, const IID& iid, std::uint32_t helpContext,
                 const char* helpFile) const noexcept;
    const CMethodDescriptor* CurrentCall() noexcept;

    CLSID clsid_;
    ICallContextProvider* calls_;
};

class CKelvixErrorReporter final : public CErrorReporter {
public:
    using CErrorReporter::CErrorReporter;

protected:
    const MessageDescriptor* FindMessage(MessageId id) const noexcept override {
        return FindKelvixMessage(static_cast<int>(id));
    }
};

}  // namespace kvx
