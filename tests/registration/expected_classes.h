/*
 * Holds the table of registered classes and two checks that walk it against a registry hive.
 * ExpectRegistered reads keys through temporary RegKey objects and compares what they hold with
 * the table, the application id, the type library id and the module's own path; ExpectUnregistered
 * looks for the absence of the registered names. Both take the hive as an argument, so machine and
 * user registration share them. They read whatever registry the process points at, so a
 * PrivateRegistry has to be in place first.
 */
#pragma once
// The classes the module registers, with their fixed names.

#include "Kelvix.h"

namespace kvx::test {

// The class id is kept as a pointer to the CLSID constant, so a test can pick out an entry by
// address, as OnlyTheDriverClassHasAFactory does with &CLSID_Kelvix.
struct ExpectedClass {
    const CLSID* clsid;
    const char* progId;
    const char* versionIndependentProgId;
    const char* description;
};

// The number of entries is itself an expected value: ExpectRegistered requires as many subkeys
// under CLSID, so a class added to the module needs a row here.
inline constexpr ExpectedClass kExpectedClasses[] = {
    {&CLSID_Kelvix, "Kelvix.Kelvix.1", "Kelvix.Kelvix", "Kelvix Class"},
    {&CLSID_KelvixArmSource, "Kelvix.ArmSource.1", "Kelvix.ArmSource", "KelvixArmSource Class"},
    {&CLSID_KelvixArmAlarm, "Kelvix.ArmAlarm.1", "Kelvix.ArmAlarm", "KelvixArmAlarm Class"},
    {&CLSID_KelvixEvent, "Kelvix.Event.1", "Kelvix.Event", "KelvixEvent Class"},
    {&CLSID_KelvixTriggerSource, "Kelvix.TriggerSource.1", "Kelvix.TriggerSource", "KelvixTriggerSource Class"},
    {&CLSID_KelvixTriggerAlarm, "Kelvix.TriggerAlarm.1", "Kelvix.TriggerAlarm", "KelvixTriggerAlarm Class"},
    {&CLSID_KelvixChannel, "Kelvix.Channel.1", "Kelvix.Channel", "KelvixChannel Class"},
    {&CLSID_KelvixDigitalIOChannel, "Kelvix.DigitalIOChannel.1", "Kelvix.DigitalIOChannel",
     "KelvixDigitalIOChannel Class"},
    {&CLSID_KelvixTriggerBusChannel, "Kelvix.TriggerBusChannel.1", "Kelvix.TriggerBusChannel",
     "KelvixTriggerBusChannel Class"},
};

}  // namespace kvx::test

#include <gtest/gtest.h>

#include <string>

#include "com/registration_resources.h"
#include "module_exports.h"
#include "registry_reader.h"

namespace kvx::test {

// Every key and value of a registration under hive\Software\Classes.
inline void ExpectRegistered(HKEY hive) {
    const std::string root = "Software\\Classes\\";
    const std::string appId = Braced(com::APPID_Kelvix), libId = Braced(LIBID_KelvixLib);
    EXPECT_EQ(RegKey(hive, root + "AppID\\" + appId).Value(), "KelvixLib");
    EXPECT_EQ(RegKey(hive, root + "AppID\\kvx.dll").Value("AppID"), appId);
    for (const ExpectedClass& c : kExpectedClasses) {
        SCOPED_TRACE(c.progId);
        const std::string clsid = Braced(*c.clsid), key = root + "CLSID\\" + clsid;
        // Value() gives an empty optional for a missing key or value, which equals no string, so
        // an absent entry fails as a mismatch.
        EXPECT_EQ(RegKey(hive, root + c.progId).Value(), c.description);
        EXPECT_EQ(RegKey(hive, root + c.progId + "\\CLSID").Value(), clsid);
        EXPECT_EQ(RegKey(hive, root + c.versionIndependentProgId).Value(), c.description);
        EXPECT_EQ(RegKey(hive, root + c.versionIndependentProgId + "\\CLSID").Value(), clsid);
        EXPECT_EQ(RegKey(hive, root + c.versionIndependentProgId + "\\CurVer").Value(), c.progId);
        EXPECT_EQ(RegKey(hive, key).Value(), c.description);
        EXPECT_EQ(RegKey(hive, key).Value("AppID"), appId);
        EXPECT_EQ(RegKey(hive, key + "\\ProgID").Value(), c.progId);
        EXPECT_EQ(RegKey(hive, key + "\\VersionIndependentProgID").Value(), c.versionIndependentProgId);
        EXPECT_EQ(RegKey(hive, key + "\\InprocServer32").Value(), KvxModuleFile());
        EXPECT_EQ(RegKey(hive, key + "\\InprocServer32").Value("ThreadingModel"), "Both");
        EXPECT_EQ(RegKey(hive, key + "\\TypeLib").Value(), libId);
    }
    EXPECT_EQ(RegKey(hive, root + "CLSID").Subkeys().size(), std::size(kExpectedClasses));
    // The two are the braced application id and kvx.dll, both checked above.
    EXPECT_EQ(RegKey(hive, root + "AppID").Subkeys().size(), 2u);
    EXPECT_EQ(RegKey(hive, root + "TypeLib\\" + libId + "\\2.0").Value(), "IVI Kelvix 2.0 Type Library");
    // 409 is the hexadecimal locale id, the 0x409 that the registration test gives to
    // LoadRegTypeLib.
    EXPECT_EQ(RegKey(hive, root + "TypeLib\\" + libId + "\\2.0\\409\\win64").Value(), KvxModuleFile());
    EXPECT_FALSE(RegKey(hive, root + "Component Categories").exists());
}

// What unregistration leaves: the "AppID" and "CLSID" keys, empty.
inline void ExpectUnregistered(HKEY hive) {
    const std::string root = "Software\\Classes\\";
    // Subkeys() is also empty for a key that does not exist, so existence has to be established
    // first or the emptiness checks below would prove nothing.
    ASSERT_TRUE(RegKey(hive, root + "CLSID").exists());
    ASSERT_TRUE(RegKey(hive, root + "AppID").exists());
    EXPECT_TRUE(RegKey(hive, root + "CLSID").Subkeys().empty());
    EXPECT_TRUE(RegKey(hive, root + "AppID").Subkeys().empty());
    for (const ExpectedClass& c : kExpectedClasses) {
        EXPECT_FALSE(RegKey(hive, root + c.progId).exists()) << c.progId;
        EXPECT_FALSE(RegKey(hive, root + c.versionIndependentProgId).exists()) << c.progId;
    }
    EXPECT_FALSE(RegKey(hive, root + "TypeLib\\" + Braced(LIBID_KelvixLib)).exists());
    EXPECT_FALSE(RegKey(hive, root + "Interface\\" + Braced(IID_IKelvix2)).exists());
}

}  // namespace kvx::test
