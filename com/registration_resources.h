#pragma once
// Fixed identities of the module that self-registration writes: its AppID,
// the name under which the AppID is filed, and the version block.

#include <kvxcom/kvxcom.h>

#include <string_view>

#include "com/module.h"

namespace kvx::com {

extern const GUID APPID_Kelvix;
inline constexpr std::string_view kAppIdName = "KelvixLib";
inline constexpr std::string_view kModuleFileName = "kvx.dll";

// The version block (file and product version 2.0.3.0).
const KVXVERSIONINFO& ModuleVersionInfo() noexcept;

}  // namespace kvx::com
