// The C functions and attributes of the system, platform, trigger bus and
// digital I/O areas and of Disable/ResetWithDefaults, live against the
// emulated instrument and simulated: each reaches its built member.
#include <gtest/gtest.h>

#include <kvx.h>

#include <string>
#include <vector>

#include "support/c_session.h"

namespace kvx::test {
namespace {

// Runs the C functions twice, on a live session to the emulated instrument and on a simulated one,
// with the bool test parameter choosing between them. A test opens its own session through Open(),
// makes its calls and then reads the effect back through a query function or an attribute getter.
// Where a status is not the expected success, ErrorText(vi) adds the driver's message to the
// failure. The emulator is reset by the base fixture around each test, so no lock or table carries
// over.
class SystemFunctionsTest : public IvicTest, public ::testing::WithParamInterface<bool> {
protected:
    ViSession Open() { return GetParam() ? OpenSimulated() : OpenLive(); }
};

// Functions without outputs that a quiet instrument accepts.
TEST_P(SystemFunctionsTest, OperationsReachTheirMembers) {
    const ViSession vi = Open();
    ASSERT_NE(vi, 0u);
    // Lambdas without captures convert to the plain function pointer, which lets functions with a
    // second argument share the table. The rows run on one session in this order, so the lock
    // taken first is released before the later rows.
    struct Case {
        const char* name;
        ViStatus (*call)(ViSession);
    } cases[] = {
        {"kvx_SystemLock", &kvx_SystemLock},
        {"kvx_SystemUnlock", &kvx_SystemUnlock},
        {"kvx_SystemResetTriggerArm", &kvx_SystemResetTriggerArm},
        {"kvx_Disable", &kvx_Disable},
        {"kvx_ResetWithDefaults", &kvx_ResetWithDefaults},
        {"kvx_TriggerBusPulse 0x01", [](ViSession s) { return kvx_TriggerBusPulse(s, 0x01); }},
        {"kvx_DigitalIOPulse 0x80", [](ViSession s) { return kvx_DigitalIOPulse(s, 0x80); }},
    };
    for (const Case& c : cases) EXPECT_EQ(c.call(vi), VI_SUCCESS) << c.name << ": " << ErrorText(vi);
}

TEST_P(SystemFunctionsTest, HostLockIsSeenByCheckLock) {
    const ViSession vi = Open();
    ViBoolean locked = VI_FALSE, mine = VI_FALSE;
    ASSERT_EQ(kvx_SystemLock(vi), VI_SUCCESS) << ErrorText(vi);
    ASSERT_EQ(kvx_SystemCheckLock(vi, &locked, &mine), VI_SUCCESS) << ErrorText(vi);
    EXPECT_EQ(locked, VI_TRUE);
    EXPECT_EQ(mine, VI_TRUE);
    ASSERT_EQ(kvx_SystemUnlock(vi), VI_SUCCESS) << ErrorText(vi);
    ASSERT_EQ(kvx_SystemCheckLock(vi, &locked, &mine), VI_SUCCESS) << ErrorText(vi);
    EXPECT_EQ(locked, VI_FALSE);
}

TEST_P(SystemFunctionsTest, LimitEventTableRoundTripsPaddedWithZeros) {
    const ViSession vi = Open();
    ViInt16 masks[] = {0x1, 0x3, 0x5};
    ASSERT_EQ(kvx_DigitalIOConfigureChannelLimitEvent(vi, 2, 3, masks), VI_SUCCESS) << ErrorText(vi);
    // Filled with -1 so that an element the query leaves unwritten cannot pass for zero padding.
    // Three masks go in and 51 come back, so indexes 3 to 50 must be 0.
    std::vector<ViInt16> back(51, -1);
    ViInt32 actual = 0;
    ASSERT_EQ(kvx_DigitalIOQueryChannelLimitEvent(vi, 2, 51, back.data(), &actual), VI_SUCCESS) << ErrorText(vi);
    ASSERT_EQ(actual, 51);
    EXPECT_EQ(back[0], 0x1);
    EXPECT_EQ(back[1], 0x3);
    EXPECT_EQ(back[2], 0x5);
    for (int k = 3; k < 51; ++k) EXPECT_EQ(back[k], 0) << k;
}

TEST_P(SystemFunctionsTest, LxiDomainAttributeChecksItsRange) {
    const ViSession vi = Open();
    ASSERT_EQ(kvx_SetAttributeViInt32(vi, "", KVX_ATTR_LXI_DOMAIN, 7), VI_SUCCESS) << ErrorText(vi);
    ViInt32 domain = -1;
    ASSERT_EQ(kvx_GetAttributeViInt32(vi, "", KVX_ATTR_LXI_DOMAIN, &domain), VI_SUCCESS) << ErrorText(vi);
    EXPECT_EQ(domain, 7);
    EXPECT_EQ(kvx_SetAttributeViInt32(vi, "", KVX_ATTR_LXI_DOMAIN, 256), kInvalidValue);
    EXPECT_NE(ErrorText(vi).find("256"), std::string::npos) << ErrorText(vi);
}

TEST_P(SystemFunctionsTest, PlatformAttributesAnswer) {
    const ViSession vi = Open();
    ViChar serial[64] = "", model[64] = "";
    // Error codes are negative, while a string getter may return a positive status without having
    // failed, hence GE instead of EQ.
    EXPECT_GE(kvx_GetAttributeViString(vi, "", KVX_ATTR_SERIAL_NUMBER, sizeof serial, serial), VI_SUCCESS)
        << ErrorText(vi);
    EXPECT_GE(kvx_GetAttributeViString(vi, "", KVX_ATTR_PLATFORM_MODEL, sizeof model, model), VI_SUCCESS)
        << ErrorText(vi);
    ViBoolean fan = VI_FALSE;
    EXPECT_EQ(kvx_GetAttributeViBoolean(vi, "", KVX_ATTR_FAN_RUNNING, &fan), VI_SUCCESS) << ErrorText(vi);
    // The KX prefix is expected only of the emulated instrument; a simulated session may answer
    // with another text.
    if (!GetParam()) {
        EXPECT_EQ(std::string(serial).rfind("KX", 0), 0u) << serial;
    }
}

// The parameter is true for simulation, so false runs first and is reported under the suffix Live.
INSTANTIATE_TEST_SUITE_P(LiveAndSimulated, SystemFunctionsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Simulated" : "Live"; });

}  // namespace
}  // namespace kvx::test
