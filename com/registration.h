#pragma once
// Self-registration of the module: the AppID entries, the ProgID and CLSID
// keys of every class of the type library, and the type library itself,
// under the machine's classes root or, in per-user mode, the current user's.

#include <kvxcom/kvxcom.h>

#include <string>

namespace kvx::com {

enum class RegistrationScope { Machine, User };

// The scope that DllRegisterServer and DllUnregisterServer use; DllInstall
// with the command line "user" switches it for the rest of the process.
RegistrationScope CurrentRegistrationScope() noexcept;
void UsePerUserRegistration() noexcept;

// The first failure ends registration and is returned.
HRESULT RegisterModule(RegistrationScope scope) noexcept;
// Keys and a type library that are already gone do not count as failures.
HRESULT UnregisterModule(RegistrationScope scope) noexcept;

// Absolute path of this module file; empty when it cannot be found.
std::string ModulePath();

}  // namespace kvx::com
