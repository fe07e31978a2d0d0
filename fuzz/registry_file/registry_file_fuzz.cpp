// Fuzz target for the registry file format.
#include "registry_format.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kvx::com::reg;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ParseError error;
    std::optional<Tree> tree = Parse(text, &error);
    if (!tree) return 0;
    // What the registry writes it must read back unchanged.
    const std::string written = Serialize(*tree);
    std::optional<Tree> again = Parse(written, &error);
    if (!again || Serialize(*again) != written) std::abort();
    return 0;
}
