/*
 * Looks up store entries by name with a linear scan that ignores ASCII case and returns the first
 * match. All lookups go through find_named and hand out pointers into the searched vector, so they
 * stay valid only while that vector is neither grown nor destroyed.
 */
#include "store_model.hpp"

#include <algorithm>

namespace kvx::iviconfig {

// Bytes outside A to Z compare exactly, so accented UTF-8 letters differ by case. Names of
// different length are unequal, because std::equal gets both ends.
bool same_name(std::string_view a, std::string_view b) {
    auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char x, char y) { return lower(static_cast<unsigned char>(x)) == lower(static_cast<unsigned char>(y)); });
}

std::string_view type_name(DataComponent::Kind kind) {
    switch (kind) {
        case DataComponent::Kind::String: return "String";
        case DataComponent::Kind::Integer: return "Integer";
        case DataComponent::Kind::Real: return "Real";
        case DataComponent::Kind::Boolean: return "Boolean";
        case DataComponent::Kind::Structure: return "Structure";
        case DataComponent::Kind::ApiReference: return "APIReference";
    }
    return "";
}

namespace {
template <typename T>
const T* find_named(const std::vector<T>& list, std::string_view name) {
    auto it = std::find_if(list.begin(), list.end(), [&](const T& item) { return same_name(item.name, name); });
    return it == list.end() ? nullptr : &*it;
}
}  // namespace

const DriverSession* Store::find_session(std::string_view name) const {
    // A logical name hides a session of the same name, and its session pointer is returned as it
    // is, without falling back to the session list.
    if (const LogicalName* logical = find_named(logical_names, name)) return logical->session;
    return find_session_by_name(name);
}

const SoftwareModule* Store::find_module(std::string_view name) const { return find_named(software_modules, name); }

const DriverSession* Store::find_session_by_name(std::string_view name) const {
    return find_named(driver_sessions, name);
}

const HardwareAsset* Store::find_asset(std::string_view name) const { return find_named(hardware_assets, name); }

const DataComponent* find_component(const std::vector<DataComponent>& list, std::string_view name) {
    return find_named(list, name);
}

}  // namespace kvx::iviconfig
