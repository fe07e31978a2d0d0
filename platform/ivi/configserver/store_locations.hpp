// Where store files are looked for: the process default location, shared by
// every store object of the process, and the master location under the
// IVI root directory named in the registry.
#pragma once

#include <string>

#include "ivi/iviconfig.h"

namespace kvx::iviconfig {

std::string process_default_location();
void set_process_default_location(std::string location);

// IVICONFIG_E_NO_MASTER_LOCATION when the registry names no root directory.
HRESULT master_location(std::string* out);

}  // namespace kvx::iviconfig
