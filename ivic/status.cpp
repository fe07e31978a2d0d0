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

namespace kvx::ivic {
namespace {

// Descriptions are short; longer ones are cut rather than allocated for on
// the path that reports an allocation failure.
constexpr std::size_t kInlineText = 512;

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
    IviSession_SetError(vi, status, buf.data());
    return status;
}

ViStatus NullParameter(ViSession vi, std::string_view name) noexcept {
    std::array<char, kInlineText> buf;
    std::snprintf(buf.data(), buf.size(), "Parameter %.*s is VI_NULL.", static_cast<int>(name.size()), name.data());
    return SessionError(vi, IVI_ERROR_NULL_POINTER, buf.data());
}

ViStatus ConvertStatus(ViSession vi, HRESULT hr) noexcept {
    if (hr == S_OK) return VI_SUCCESS;
    const ViStatus status = StatusOfHresult(hr);
    com::ComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, info.GetAddressOf()) == S_OK && info) {
        com::BStr description;
        std::string text;
        if (SUCCEEDED(info->GetDescription(description.Out()))) {
            try {
                text = description.ToUtf8();
            } catch (const std::bad_alloc&) {
                text.clear();
            }
        }
        IviSession_SetError(vi, status, text.c_str());
    }
    return status;
}

}  // namespace kvx::ivic
