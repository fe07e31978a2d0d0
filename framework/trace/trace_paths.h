#pragma once
// Where a trace goes and which style sheet it names.

#include <ctime>
#include <string>
#include <string_view>

namespace kvx {

// The trace file: `traceName` with ".xml" added unless it ends in ".xml"
// (any case), or "<baseName>_%Y-%m-%d_%H-%M-%S.xml" of the local `opened`
// time; a relative name is placed in the current directory.
std::string TraceFilePath(std::string_view traceName, std::string_view baseName, std::time_t opened);

// The registry's "IviStandardRootDir" under HKEY_LOCAL_MACHINE\SOFTWARE\IVI;
// empty when there is none.
std::string IviRootDirectory();

// The directory the driver's style sheets are installed in:
// <IviStandardRootDir>/Components/<vendor>, or .../Components/Brantwood when
// that does not exist. Empty when the registry names no IVI root directory.
std::string StyleSheetDirectory(std::string_view vendor);

// The style sheet a trace names for `transform` (empty: "trace.xslt"; a bare
// name is looked up in `directory`; a path is used unchanged; ".xslt" is
// added to a name without extension). Empty when that file does not exist.
std::string StyleSheetPath(std::string_view transform, std::string_view directory);

// A file:// URI for an absolute path, percent-encoding what a URI cannot hold.
std::string FileUri(std::string_view path);

}  // namespace kvx
