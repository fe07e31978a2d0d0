// The typed operations that read COM data: UTF-16 values and the thread's
// current error information.
#include <kvxcom/comptr.hpp>
#include <kvxcom/guard.hpp>

#include <string>

#include "framework/error_reporter.h"

namespace kvx {

// The converted text is a local of the lambda and outlives the nested call, which receives only a
// view of it. A null BSTR is a legal empty string, so it is replaced before the converter sees it.
HRESULT IErrorReporter::InvalidValueWide(std::string_view method, std::string_view param, const char16_t* value,
                                         std::string_view extra) noexcept {
    return com::Guarded([&] {
        std::string text = value == nullptr ? std::string() : com::Utf16ToUtf8(value);
        return InvalidValue(method, param, text, extra);
    });
}

HRESULT IErrorReporter::InvalidValueWide(CurrentMethodTag, std::string_view param, const char16_t* value,
                                         std::string_view extra) noexcept {
    return InvalidValueWide(CurrentMethodName(), param, value, extra);
}

HRESULT IErrorReporter::IoMessage(MessageId id, std::string_view extra) noexcept {
    return com::Guarded([&] {
        // Taking the error information clears it; the report publishes anew.
        std::string description;
        com::ComPtr<IErrorInfo> info;
        // GetErrorInfo answers S_FALSE, a success code, when the thread has no error information,
        // hence the comparison with S_OK instead of SUCCEEDED.
        if (GetErrorInfo(0, info.GetAddressOf()) == S_OK && info) {
            com::BStr text;
            if (SUCCEEDED(info->GetDescription(text.Out()))) description = text.ToUtf8();
        }
        // Without a description the insert is empty: message 45 then reads "IO error: ." and is
        // still reported.
        return ReportWithExtra(id, extra, {description});
    });
}

HRESULT IErrorReporter::IoError(std::string_view extra) noexcept { return IoMessage(MessageId::IoGeneral, extra); }

HRESULT IErrorReporter::IoTimeout(std::string_view extra) noexcept { return IoMessage(MessageId::IoTimeout, extra); }

}  // namespace kvx
