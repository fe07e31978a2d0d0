/*
 * Turns a message identifier into COM error information for the calling thread and a code for the
 * caller. ReportWithExtra looks the message up through the derived class, formats it and hands it
 * to Publish with the interface of the running call. An identifier without a message goes to
 * ReportLookupFailure instead, which ends in ReportRawText. Both paths ignore the result of
 * Publish, so the returned code does not depend on whether the text reached the thread.
 */
#include "framework/kelvix_error_reporter.h"

#include <kvxcom/comptr.hpp>

#include <cstdio>
#include <new>
#include <string>

namespace kvx {
namespace {

constexpr std::size_t kLookupFailureMax = 500;

}  // namespace

// Null stands both for no provider and for a provider that fails; the callers then fall back to
// GUID_NULL or an empty name.
const CMethodDescriptor* CErrorReporter::CurrentCall() noexcept {
    const CMethodDescriptor* call = nullptr;
    if (calls_ == nullptr || FAILED(calls_->GetCurrentCallContext(&call))) return nullptr;
    return call;
}

std::string_view CErrorReporter::CurrentMethodName() noexcept {
    const CMethodDescriptor* call = CurrentCall();
    return (call != nullptr && call->methodName != nullptr) ? std::string_view(call->methodName) : std::string_view();
}

HRESULT CErrorReporter::ReportWithExtra(MessageId id, std::string_view extraText,
                                        std::initializer_list<std::string_view> inserts) noexcept {
    const MessageDescriptor* message = FindMessage(id);
    if (message == nullptr) return ReportLookupFailure(id);
    // A success code must never stand for a failure.
    const HRESULT code = message->hresult == S_OK ? DISP_E_EXCEPTION : message->hresult;
    const CMethodDescriptor* call = CurrentCall();
    try {
        std::string text = FormatMessageText(message->text, {inserts.begin(), inserts.size()});
        if (!extraText.empty()) {
            text += "\r\n";
            text += extraText;
        }
        Publish(text, call != nullptr ? call->interfaceId : GUID_NULL, message->helpContext, message->helpFile);
    } catch (const std::bad_alloc&) {
        // Without memory for the text nothing is published; the code still tells the failure.
    }
    return code;
}

HRESULT CErrorReporter::ReportRawText(std::string_view text, HRESULT code) noexcept {
    Publish(text, GUID_NULL, 0, nullptr);
    return code;
}

HRESULT CErrorReporter::ReportLookupFailure(MessageId id) noexcept {
    const int rawId = static_cast<int>(id);
    char reason[128];
    // The number appears twice in the final text, in hexadecimal here and in decimal below:
    // identifier 62 gives 0x3E and "Resource ID = 62".
    std::snprintf(reason, sizeof reason,
                  "The system cannot find message text for message number 0x%X in the message file.",
                  static_cast<unsigned>(rawId));
    char text[kLookupFailureMax + 1];
    std::snprintf(text, sizeof text,
                  "Internal Error: Unable to retrieve and format error message from message table.\n"
                  "Resource ID = %d\nLanguage ID = %d\nReason = '%s'",
                  rawId, 0, reason);
    return ReportRawText(text, DISP_E_EXCEPTION);
}

bool CErrorReporter::Publish(std::string_view text, const IID& iid, std::uint32_t helpContext,
                             const char* helpFile) const noexcept {
    try {
        std::u16string description = com::Utf8ToUtf16(text);
        com::ComPtr<ICreateErrorInfo> create;
        if (FAILED(CreateErrorInfo(create.GetAddressOf())) || !create) return false;
        create->SetGUID(iid);
        LPOLESTR progId = nullptr;
        // A class without a registered ProgID is published without a source. CoTaskMemFree accepts
        // null, so the release below needs no test.
        if (ProgIDFromCLSID(clsid_, &progId) == S_OK && progId != nullptr) create->SetSource(progId);
        CoTaskMemFree(progId);
        if (helpFile != nullptr) {
            std::u16string file = com::Utf8ToUtf16(helpFile);
            create->SetHelpContext(helpContext);
            create->SetHelpFile(file.data());
        }
        create->SetDescription(description.data());
        com::ComPtr<IErrorInfo> info;
        if (FAILED(create.As(&info))) return false;
        // Setting the thread's error information comes last, so a failure in an earlier step
        // leaves in place whatever the thread held before.
        return SUCCEEDED(SetErrorInfo(0, info.Get()));
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace kvx
