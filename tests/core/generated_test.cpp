// The generated interfaces against the member counts the driver is built to:
// one row per interface, members that pass through the entry frame.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Kelvix.h"
#include "KelvixMeta.h"

namespace {

// Compares generated interface and type library tables with expectations written out by hand, so
// that a change in what is generated shows up as a failing test. The interface tables are checked
// for member counts, bases and distinct identifiers, and the type library descriptor for its
// header, its classes and the library built from it. Counts cover only what an interface adds
// itself: IKelvixTrigger2 has 3, without the 15 of its base. An interface added on purpose needs a
// row here and, unless it derives straight from IUnknown, one in the table of bases, besides new
// totals.
const std::map<std::string, unsigned> kExpectedMembers = {
    {"IIviDriver", 6},                {"IIviDriverOperation", 20},     {"IIviDriverIdentity", 8},
    {"IIviComponentIdentity", 3},     {"IIviDriverUtility", 7},        {"IIviLxiSync", 5},
    {"IIviLxiSyncArm", 6},            {"IIviLxiSyncArmSources", 9},    {"IIviLxiSyncArmSource", 9},
    {"IIviLxiSyncArmAlarms", 7},      {"IIviLxiSyncArmAlarm", 11},     {"IIviLxiSyncTrigger", 6},
    {"IIviLxiSyncTriggerSources", 6}, {"IIviLxiSyncTriggerSource", 9}, {"IIviLxiSyncTriggerAlarms", 7},
    {"IIviLxiSyncTriggerAlarm", 11},  {"IIviLxiSyncEvents", 9},        {"IIviLxiSyncEvent", 9},
    {"IIviLxiSyncEventLog", 5},       {"IIviLxiSyncTime", 3},          {"IKelvix", 9},
    {"IKelvix2", 6},                  {"IKelvixArm", 15},              {"IKelvixArmSources", 4},
    {"IKelvixArmSource", 5},          {"IKelvixTrigger", 15},          {"IKelvixTrigger2", 3},
    {"IKelvixTriggerSources", 4},     {"IKelvixTriggerSource", 4},     {"IKelvixChannels", 17},
    {"IKelvixChannels2", 3},          {"IKelvixChannel", 27},          {"IKelvixChannel2", 2},
    {"IKelvixMeasurement", 19},       {"IKelvixMeasurement2", 2},      {"IKelvixSelfCalibration", 8},
    {"IKelvixSelfCalibration2", 6},   {"IKelvixTriggerBus", 9},        {"IKelvixTriggerBus2", 3},
    {"IKelvixTriggerBusChannels", 3}, {"IKelvixTriggerBusChannel", 7}, {"IKelvixDigitalIO", 9},
    {"IKelvixDigitalIOChannels", 3},  {"IKelvixDigitalIOChannel", 11}, {"IKelvixTime", 4},
    {"IKelvixSystem", 9},             {"IKelvix2Platform", 7},
};

// Interfaces that extend another one and share its entry point.
const std::map<std::string, std::string> kExpectedBases = {
    {"IIviDriverIdentity", "IIviComponentIdentity"}, {"IKelvix", "IIviDriver"},
    {"IKelvix2", "IKelvix"},                         {"IKelvixTrigger2", "IKelvixTrigger"},
    {"IKelvixChannels2", "IKelvixChannels"},         {"IKelvixChannel2", "IKelvixChannel"},
    {"IKelvixMeasurement2", "IKelvixMeasurement"},   {"IKelvixSelfCalibration2", "IKelvixSelfCalibration"},
    {"IKelvixTriggerBus2", "IKelvixTriggerBus"},
};

// Comparing whole maps catches missing, additional and changed interfaces in one step. A name
// generated twice would collapse into one map entry, but the running total would still count it
// twice and no longer match 370.
TEST(GeneratedInterfaces, MemberCountsMatchTheDriverTable) {
    std::map<std::string, unsigned> generated;
    unsigned total = 0;
    for (const auto& itf : kvx::gen::Interfaces()) {
        generated[itf.name] = itf.memberCount;
        total += itf.memberCount;
    }
    EXPECT_EQ(generated, kExpectedMembers);
    EXPECT_EQ(total, 370u);
}

TEST(GeneratedInterfaces, BasesAndIdentifiers) {
    std::map<std::string, std::string> derived;
    for (const auto& itf : kvx::gen::Interfaces()) {
        // Converting to std::string compares text instead of addresses. Interfaces directly under
        // IUnknown are left out, so only real extensions have to be listed in the expected table.
        if (std::string(itf.base) != "IUnknown") derived[itf.name] = itf.base;
        for (const auto& other : kvx::gen::Interfaces()) {
            // An entry is recognised as itself by its address, which requires repeated calls of
            // Interfaces() to refer to the same storage; with copies, each interface would be
            // compared with itself and fail.
            if (&other != &itf) {
                EXPECT_NE(*itf.iid, *other.iid) << itf.name << " and " << other.name;
            }
        }
    }
    EXPECT_EQ(derived, kExpectedBases);
    // Ties the compile-time lookup from interface type to identifier to the declared constant,
    // using one interface as the sample.
    EXPECT_EQ(kvx::com::IidOf<IKelvixArm>(), IID_IKelvixArm);
}

TEST(GeneratedInterfaces, TypeLibraryDescribesEveryInterfaceAndClass) {
    const KVXTYPELIBDESC& lib = kvx::gen::TypeLibDescriptor();
    EXPECT_STREQ(lib.name, "KelvixLib");
    EXPECT_STREQ(lib.helpString, "IVI Kelvix 2.0 Type Library");
    EXPECT_EQ(lib.majorVersion, 2);
    EXPECT_EQ(lib.minorVersion, 0);
    EXPECT_EQ(lib.lcid, 0x409u);
    EXPECT_EQ(lib.interfaceCount, 47u);
    // A fatal check, because the lines below index into the class array.
    ASSERT_EQ(lib.coclassCount, 9u);
    EXPECT_EQ(*lib.coclasses[0].clsid, CLSID_Kelvix);
    EXPECT_TRUE(lib.coclasses[0].creatable);
    EXPECT_EQ(lib.coclasses[0].interfaceCount, 36u);
    // Only the first class, the driver itself, can be created by clients; the other eight are
    // described in the library but marked as not creatable.
    for (unsigned i = 1; i < lib.coclassCount; ++i) EXPECT_FALSE(lib.coclasses[i].creatable) << lib.coclasses[i].name;
    ITypeLib* tl = nullptr;
    ASSERT_EQ(KvxCreateTypeLib(&lib, &tl), S_OK);
    // The built library holds one type description per interface and per class: 47 + 9 = 56.
    EXPECT_EQ(tl->GetTypeInfoCount(), 56u);
    // The library came back through a raw pointer, so the reference has to be released by hand.
    tl->Release();
}

TEST(GeneratedInterfaces, ClassesCarryTheirProgIds) {
    auto classes = kvx::gen::Coclasses();
    // The positions used below depend on the generated order, with the driver class first and
    // KelvixChannel at index 6; the fatal size check keeps those accesses in range.
    ASSERT_EQ(classes.size(), 9u);
    // The versioned identifier is the version-independent one with ".1" added.
    EXPECT_STREQ(classes[0].progId, "Kelvix.Kelvix.1");
    EXPECT_STREQ(classes[0].versionIndependentProgId, "Kelvix.Kelvix");
    EXPECT_STREQ(classes[6].name, "KelvixChannel");
    EXPECT_STREQ(classes[6].description, "KelvixChannel Class");
}

}  // namespace
