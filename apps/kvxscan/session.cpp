#include "session.h"

#include <cstdio>
#include <vector>

namespace kvxscan {

DriverError::DriverError(std::string what, ViStatus status, std::string description)
    : std::runtime_error(std::move(what)), status_(status), description_(std::move(description)) {}

std::string ErrorText(ViSession vi) {
    ViStatus code = 0;
    // Asked with no buffer, the record answers the size it needs and keeps the text.
    ViStatus needed = kvx_GetError(vi, &code, 0, nullptr);
    if (needed <= 0) return {};
    std::vector<ViChar> text(static_cast<size_t>(needed));
    if (kvx_GetError(vi, &code, needed, text.data()) < 0) return {};
    return std::string(text.data());
}

Session::Session(const std::string& resource, const std::string& options) {
    ViStatus status = kvx_InitWithOptions(const_cast<ViRsrc>(resource.c_str()), VI_FALSE, VI_TRUE,
                                          options.c_str(), &vi_);
    if (status < 0) throw DriverError("opening " + resource, status, ErrorText(VI_NULL));
}

Session::~Session() {
    if (vi_ != VI_NULL) kvx_close(vi_);
}

void Session::Check(ViStatus status, const char* what) const {
    if (status == VI_SUCCESS) return;
    std::string text = ErrorText(vi_);
    if (status < 0) throw DriverError(what, status, text);
    std::fprintf(stderr, "kvxscan: warning from %s: status 0x%08X%s%s\n", what, static_cast<unsigned>(status),
                 text.empty() ? "" : ": ", text.c_str());
}

}  // namespace kvxscan
