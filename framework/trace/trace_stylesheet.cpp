/*
 * Writes the built-in style sheet to the vendor's directory under the IVI root, the place
 * StyleSheetDirectory prefers for that vendor. An existing trace.xslt is overwritten.
 */
#include "framework/trace/trace_stylesheet.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>

#include "framework/trace/trace_paths.h"

namespace kvx {

HRESULT InstallTraceStyleSheet(std::string_view vendor) noexcept {
    try {
        std::string root = IviRootDirectory();
        // An empty vendor also gives S_FALSE, as there is then no directory of its own to write
        // to.
        if (root.empty() || vendor.empty()) return S_FALSE;
        std::filesystem::path dir = std::filesystem::path(root) / "Components" / std::string(vendor);
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec) return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
        std::ofstream out(dir / "trace.xslt", std::ios::binary | std::ios::trunc);
        out.write(kTraceStyleSheet, static_cast<std::streamsize>(std::strlen(kTraceStyleSheet)));
        out.close();
        // Stream errors stick, so this one test covers opening, writing and the final flush in
        // close, which is why close must come before it.
        return out ? S_OK : HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

}  // namespace kvx
