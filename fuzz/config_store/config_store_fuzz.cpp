// Feeds arbitrary bytes to the configuration store parser. A store that is
// accepted is walked end to end, so that every pointer the parser links
// (sessions to assets and modules, logical names to sessions) is followed.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "store_parser.hpp"

namespace {

using namespace kvx::iviconfig;

std::size_t walk(const std::vector<DataComponent>& components) {
    std::size_t n = 0;
    for (const DataComponent& c : components) {
        n += c.name.size() + c.text.size() + type_name(c.kind).size();
        n += walk(c.children);
    }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ParseResult parsed = parse_store(bytes);
    if (!parsed.store) {
        // A refusal always says why.
        if (parsed.error.empty()) __builtin_trap();
        return 0;
    }
    const Store& store = *parsed.store;
    std::size_t n = 0;
    for (const LogicalName& l : store.logical_names) {
        if (store.find_session(l.name) == nullptr) __builtin_trap();
        n += l.session->name.size();
    }
    for (const DriverSession& s : store.driver_sessions) {
        if (s.hardware_asset) n += s.hardware_asset->io_resource_descriptor.size();
        if (s.software_module) n += walk(s.software_module->data_components);
        for (const VirtualName& v : s.virtual_names)
            for (const VirtualRange& r : v.ranges)
                if (r.max < r.min) __builtin_trap();
        n += walk(s.data_components) + s.driver_setup.size();
    }
    for (const SoftwareModule& m : store.software_modules)
        for (const PhysicalName& p : m.physical_names) n += p.name.size() + p.rc_name.size();
    return n == static_cast<std::size_t>(-1);
}
