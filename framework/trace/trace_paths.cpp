/*
 * Works out the file names a trace uses: where the trace itself is written, and which style sheet
 * it refers to. The style sheet's directory comes from the IVI root in the registry, and its path
 * is returned only after a check that the file exists. An empty string means "none" throughout, so
 * callers test for that instead of handling errors.
 */
#include "framework/trace/trace_paths.h"

#include <kvxcom/kvxcom.h>

#include <filesystem>
#include <system_error>

namespace kvx {
namespace {

namespace fs = std::filesystem;

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// If the current directory cannot be read, the relative path is returned as it is and the system
// resolves it when the file is opened.
std::string InCurrentDirectory(const fs::path& p) {
    if (p.is_absolute()) return p.string();
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    return ec ? p.string() : (cwd / p).string();
}

bool IsFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

}  // namespace

std::string IviRootDirectory() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\IVI", 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
    char value[4096];
    DWORD size = sizeof value;
    DWORD type = 0;
    LONG rc = RegQueryValueExA(key, "IviStandardRootDir", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    // A value longer than the buffer makes the query fail, so it counts as absent rather than
    // being cut short.
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ) || size == 0) return {};
    // The stored size usually counts the terminating NUL, which would otherwise end up inside
    // every path built from this directory.
    std::string dir(value, size);
    while (!dir.empty() && dir.back() == '\0') dir.pop_back();
    return dir;
}

std::string TraceFilePath(std::string_view traceName, std::string_view baseName, std::time_t opened) {
    std::string name;
    if (!traceName.empty()) {
        name = traceName;
        fs::path p(name);
        // Only a final ".xml" counts as the extension: "run.XML" stays, while "run.log" becomes
        // "run.log.xml".
        if (!EqualsNoCase(p.extension().string(), ".xml")) name += ".xml";
    } else {
        std::tm local{};
        localtime_r(&opened, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
        name.append(baseName).append("_").append(stamp).append(".xml");
    }
    return InCurrentDirectory(fs::path(name));
}

std::string StyleSheetDirectory(std::string_view vendor) {
    std::string root = IviRootDirectory();
    if (root.empty()) return {};
    fs::path components = fs::path(root) / "Components";
    std::error_code ec;
    // The vendor's directory is used only if it exists; the fallback is returned unchecked, and
    // StyleSheetPath later tests the file itself.
    if (!vendor.empty() && fs::is_directory(components / std::string(vendor), ec))
        return (components / std::string(vendor)).string();
    return (components / "Brantwood").string();
}

std::string StyleSheetPath(std::string_view transform, std::string_view directory) {
    fs::path name(transform.empty() ? std::string_view("trace.xslt") : transform);
    if (!name.has_extension()) name += ".xslt";
    std::string path;
    // A name with a directory part bypasses `directory`: "styles/my" becomes "styles/my.xslt",
    // relative to the current directory.
    if (name.has_parent_path()) path = name.string();
    else if (!directory.empty()) path = (fs::path(directory) / name).string();
    else return {};
    return IsFile(path) ? path : std::string{};
}

std::string FileUri(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (char ch : path) {
        // Made unsigned because a negative char would give a negative index into kHex.
        unsigned char c = static_cast<unsigned char>(ch);
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            uri += ch;
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

}  // namespace kvx
