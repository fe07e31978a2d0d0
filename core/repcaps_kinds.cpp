/*
 * Builds, on first use, the fixed table of repeated-capability kinds with their class names, class
 * IDs and ordered instance names, and finds a kind by enum value or class name. The order of the
 * names matters to callers: a name's position becomes the index of the instance made for it.
 */
#include "core/repcaps_kinds.h"

#include <array>
#include <vector>

#include "Kelvix.h"

namespace kvx {
namespace {

// Numbers start at 0: prefix LXI with count 8 appends LXI0 to LXI7.
void AddNumbered(std::vector<std::string>& names, std::string_view prefix, int count) {
    for (int i = 0; i < count; ++i) names.push_back(std::string(prefix) + std::to_string(i));
}

std::vector<std::string> SourceNames(bool triggerLayer) {
    std::vector<std::string> names;
    AddNumbered(names, "LXI", 8);
    AddNumbered(names, "LAN", 8);
    AddNumbered(names, "DIO", 8);
    // Appended last, so the 24 names before them keep the same positions in both lists; INT is at
    // 24 and ALARM0 at 25.
    if (triggerLayer) {
        names.emplace_back("INT");
        names.emplace_back("ALARM0");
    }
    return names;
}

struct Tables {
    std::vector<std::string> armSources = SourceNames(false);
    std::vector<std::string> alarms{"ALARM0"};
    std::vector<std::string> events;
    std::vector<std::string> triggerSources = SourceNames(true);
    std::vector<std::string> channels;
    std::vector<std::string> dio;
    std::vector<std::string> lxi;
    std::array<CRepCapKindInfo, kRepCapKindCount> kinds;

    Tables() {
        // 51 channel slots whatever the model; the instrument says which exist.
        AddNumbered(channels, "Channel", 51);
        AddNumbered(dio, "DIO", 8);
        AddNumbered(lxi, "LXI", 8);
        // The name lists must be filled before this point, since each entry takes its names from
        // them here. The rows must stand in enum order, because RepCapKindInfo uses the enum value
        // as a subscript.
        kinds = {{
            {RepCapKind::ArmSource, "KelvixArmSource", "ArmSource", &CLSID_KelvixArmSource, armSources},
            {RepCapKind::ArmAlarm, "KelvixArmAlarm", "ArmAlarm", &CLSID_KelvixArmAlarm, alarms},
            {RepCapKind::Event, "KelvixEvent", "Event", &CLSID_KelvixEvent, events},
            {RepCapKind::TriggerSource, "KelvixTriggerSource", "TriggerSource", &CLSID_KelvixTriggerSource,
             triggerSources},
            {RepCapKind::TriggerAlarm, "KelvixTriggerAlarm", "TriggerAlarm", &CLSID_KelvixTriggerAlarm, alarms},
            {RepCapKind::Channel, "KelvixChannel", "Channel", &CLSID_KelvixChannel, channels},
            {RepCapKind::DigitalIOChannel, "KelvixDigitalIOChannel", "DigitalIOChannel",
             &CLSID_KelvixDigitalIOChannel, dio},
            {RepCapKind::TriggerBusChannel, "KelvixTriggerBusChannel", "TriggerBusChannel",
             &CLSID_KelvixTriggerBusChannel, lxi},
        }};
    }
    Tables(const Tables&) = delete;
    Tables& operator=(const Tables&) = delete;
};

const Tables& TheTables() noexcept {
    // Initialised once even if several threads make the first call together.
    static const Tables tables;  // a few hundred bytes; failure to build them is fatal anyway
    return tables;
}

}  // namespace

std::span<const CRepCapKindInfo> RepCapKinds() noexcept { return TheTables().kinds; }

const CRepCapKindInfo& RepCapKindInfo(RepCapKind kind) noexcept {
    return TheTables().kinds[static_cast<std::size_t>(kind)];
}

// Compares the whole class name, case-sensitively; an unknown name gives null.
const CRepCapKindInfo* FindRepCapKind(std::string_view className) noexcept {
    for (const CRepCapKindInfo& k : RepCapKinds())
        if (k.className == className) return &k;
    return nullptr;
}

}  // namespace kvx
