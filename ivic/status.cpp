// The conversion table is the driver's message table: every code the driver
// reports has its IVI-C status there, and nothing else is mapped.
#include "ivic/status.h"

#include <kvxcom/comptr.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "framework/message_table.h"
#include "ivic/message_of_text.h"
#include "ivic/status_messages.h"

namespace kvx::ivic {
namespace {

// Descriptions are short; longer ones are cut rather than allocated for on
// the path that reports an allocation failure.
constexpr std::size_t kInlineText = 512;

void Record(ViSession vi, ViStatus status, const char* text) noexcept {
    if (IviSession_SetError(vi, status, text) != VI_SUCCESS && vi != 0) IviSession_SetError(0, status, text);
}

// The description of the thread's COM error information, which is consumed;
// false when the thread has none.
bool TakeErrorDescription(std::string* text) noexcept {
    com::ComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, info.GetAddressOf()) != S_OK || !info) return false;
    com::BStr description;
    text->clear();
    if (SUCCEEDED(info->GetDescription(description.Out()))) {
        try {
            *text = description.ToUtf8();
        } catch (const std::bad_alloc&) {
            text->clear();
        }
    }
    return true;
}

// A failure the driver did not describe still gets a text: the general one
// of its status, or one naming the COM status that has no IVI-C counterpart.
ViStatus UndescribedFailure(ViSession vi, ViStatus status, HRESULT hr) noexcept {
    if (FindStatusMessage(status) != nullptr) return StatusError(vi, status);
    std::array<char, 80> text;
    std::snprintf(text.data(), text.size(), "The driver answered COM status 0x%08X without a description.",
                  static_cast<unsigned>(hr));
    return SessionError(vi, status, text.data());
}

}  // namespace

ViStatus StatusOfHresult(HRESULT hr) noexcept {
    if (hr == S_OK) return VI_SUCCESS;
    if (const auto st = IviCStatusOfMessageCode(hr)) return *st;
    return kUnmappedStatus;
}

ViStatus SessionError(ViSession vi, ViStatus status, std::string_view text) noexcept {
    std::array<char, kInlineText> buf;
    const std::size_t n = std::min(text.size(), buf.size() - 1);
    std::memcpy(buf.data(), text.data(), n);
    buf[n] = '\0';
    Record(vi, status, buf.data());
    return status;
}

ViStatus StatusError(ViSession vi, ViStatus status) noexcept {
    if (status >= 0) return status;
    if (const std::string_view* text = FindStatusMessage(status)) return SessionError(vi, status, *text);
    std::array<char, 64> text;
    std::snprintf(text.data(), text.size(), "Failure 0x%08X.", static_cast<unsigned>(status));
    return SessionError(vi, status, text.data());
}

ViStatus NullParameter(ViSession vi, std::string_view name, ViStatus status) noexcept {
    std::array<char, kInlineText> buf;
    std::snprintf(buf.data(), buf.size(), "Parameter %.*s is VI_NULL.", static_cast<int>(name.size()), name.data());
    return SessionError(vi, status, buf.data());
}

ViStatus ConvertStatus(ViSession vi, HRESULT hr) noexcept {
    if (hr == S_OK) return VI_SUCCESS;
    const ViStatus status = StatusOfHresult(hr);
    std::string text;
    const bool described = TakeErrorDescription(&text);
    if (status < 0 && text.empty()) return UndescribedFailure(vi, status, hr);
    if (described) Record(vi, status, text.c_str());
    return status;
}

ViStatus ConvertDescribedFailure(ViSession vi) noexcept {
    std::string text;
    if (!TakeErrorDescription(&text)) return VI_SUCCESS;
    const ViStatus status = StatusOfDescription(text).value_or(kUnmappedStatus);
    if (text.empty()) return StatusError(vi, status);
    Record(vi, status, text.c_str());
    return status;
}

}  // namespace kvx::ivic
