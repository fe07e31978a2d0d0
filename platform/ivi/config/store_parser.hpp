// Reads a configuration store file (schema in platform/ivi/README.md) into
// the in-memory model. Anything that is not a well-formed store of that
// schema is refused with a message; nothing is half-loaded.
#pragma once

#include <string>
#include <string_view>

#include "store_model.hpp"

namespace kvx::iviconfig {

struct ParseResult {
    StorePtr store;     // null on failure
    std::string error;  // why, on failure
};

ParseResult parse_store(std::string_view xml);
ParseResult load_store_file(const std::string& path);

// Largest store file read, and the most names one virtual range may expand
// to; both keep a broken or hostile file from exhausting memory.
inline constexpr std::size_t kMaxStoreFileBytes = 16u << 20;
inline constexpr std::int64_t kMaxRangeLength = 65536;

}  // namespace kvx::iviconfig
