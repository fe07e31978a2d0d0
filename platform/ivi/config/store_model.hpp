// In-memory form of a configuration store file. Built once by the parser and
// never changed afterwards, so that the COM objects handed out for it can
// share it between threads without locks; they keep it alive through
// aliasing shared_ptrs onto its nodes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kvx::iviconfig {

struct DataComponent {
    enum class Kind { String, Integer, Real, Boolean, Structure, ApiReference };

    std::string name;
    Kind kind = Kind::String;
    std::string text;      // String and ApiReference
    std::int32_t integer = 0;
    double real = 0.0;
    bool boolean = false;
    std::vector<DataComponent> children;  // Structure
};

// The type text a data component reports ("String", "Integer", ...).
std::string_view type_name(DataComponent::Kind kind);

struct VirtualRange {
    std::int32_t min = 0;
    std::int32_t max = 0;
    std::int32_t starting_physical_index = 0;
};

struct VirtualName {
    std::string name;
    std::string map_to;
    std::vector<VirtualRange> ranges;
};

struct PhysicalName {
    std::string name;
    std::string rc_name;  // the repeated capability the name belongs to
};

struct HardwareAsset {
    std::string name;
    std::string io_resource_descriptor;
};

struct SoftwareModule {
    std::string name;
    std::vector<DataComponent> data_components;
    std::vector<PhysicalName> physical_names;
};

struct SessionOptions {
    bool cache = true;
    bool interchange_check = false;
    bool query_instrument_status = false;
    bool range_check = true;
    bool record_coercions = false;
    bool simulate = false;
};

struct DriverSession {
    std::string name;
    const HardwareAsset* hardware_asset = nullptr;    // points into the same Store
    const SoftwareModule* software_module = nullptr;  // points into the same Store
    SessionOptions options;
    std::string driver_setup;
    std::vector<VirtualName> virtual_names;
    std::vector<DataComponent> data_components;
};

struct LogicalName {
    std::string name;
    const DriverSession* session = nullptr;  // points into the same Store
};

struct Store {
    std::vector<HardwareAsset> hardware_assets;
    std::vector<SoftwareModule> software_modules;
    std::vector<DriverSession> driver_sessions;
    std::vector<LogicalName> logical_names;

    // A logical name first, then a session name; names compare without
    // regard to ASCII case. Null when neither exists.
    const DriverSession* find_session(std::string_view name) const;
    const SoftwareModule* find_module(std::string_view name) const;
    // By its own name only.
    const DriverSession* find_session_by_name(std::string_view name) const;
    const HardwareAsset* find_asset(std::string_view name) const;
};

using StorePtr = std::shared_ptr<const Store>;

// Finds the component with the given name (ASCII case ignored), first wins.
const DataComponent* find_component(const std::vector<DataComponent>& list, std::string_view name);

bool same_name(std::string_view a, std::string_view b);

}  // namespace kvx::iviconfig
