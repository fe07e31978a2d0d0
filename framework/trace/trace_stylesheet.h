#pragma once
// The trace's style sheet (trace.xslt: a trace as one HTML page), carried by
// the module and installed where traces look for it.

#include <kvxcom/kvxcom.h>

#include <string_view>

namespace kvx {

extern const char kTraceStyleSheet[];

// Writes trace.xslt into <IviStandardRootDir>/Components/<vendor>, making the
// directories. S_FALSE when the registry names no IVI root directory.
HRESULT InstallTraceStyleSheet(std::string_view vendor) noexcept;

}  // namespace kvx
