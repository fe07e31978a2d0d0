// Text form of the registry file (described in platform/com/README.md).
#pragma once

#include "registry_tree.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace kvx::com::reg {

inline constexpr std::string_view kFileHeader = "kvx-registry 1";
inline constexpr size_t kMaxFileBytes = 64u << 20;

struct ParseError {
    size_t line = 0;  // 1-based; 0 for the file as a whole
    std::string reason;
};

// Parses a whole file (an empty file is an empty registry); on any
// malformed line the result is empty and *error (when given) says where.
std::optional<Tree> Parse(std::string_view text, ParseError* error = nullptr);
std::string Serialize(const Tree& tree);

}  // namespace kvx::com::reg
