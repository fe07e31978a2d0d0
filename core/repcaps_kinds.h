#pragma once
// The eight kinds of repeated capability of the Kelvix driver, in
// registration order, with their built-in (physical) names. The lists are
// the same for every model: which channels exist is the instrument's answer.

#include <kvxcom/kvxcom.h>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace kvx {

enum class RepCapKind : int {
    ArmSource,
    ArmAlarm,
    Event,
    TriggerSource,
    TriggerAlarm,
    Channel,
    DigitalIOChannel,
    TriggerBusChannel,
};
inline constexpr std::size_t kRepCapKindCount = 8;

struct CRepCapKindInfo {
    RepCapKind kind;
    std::string_view className;   // the coclass; key of the collections
    std::string_view repCapName;  // qualifies published names: RepCapName!!Physical
    const CLSID* clsid;           // instances are made by CreateRepCapInstance
    std::span<const std::string> physicalNames;
};

// All kinds in registration order; built once per process.
std::span<const CRepCapKindInfo> RepCapKinds() noexcept;
const CRepCapKindInfo& RepCapKindInfo(RepCapKind kind) noexcept;
// Null for a name that is no kind's class name (exact match).
const CRepCapKindInfo* FindRepCapKind(std::string_view className) noexcept;

}  // namespace kvx
