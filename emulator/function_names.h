// Names of the library's functions, for validating fault injection and for
// tests that check every one is exported.
#pragma once

#include <string_view>

namespace kvx::emu {

bool IsLibraryFunction(std::string_view name);
const char* const* LibraryFunctions(int* count);

}  // namespace kvx::emu
