// Disable and ResetWithDefaults: the quiet state written in its order up to
// the first failure, and the options back to their values at Initialize.
#include <sstream>
#include <string>
#include <vector>

#include "support/com_session.h"
#include "support/message_codes.h"

namespace kvx::test {
namespace {

constexpr HRESULT kWrapped = E_KELVIX_WRAPPED_DRIVER_ERROR;

// The functions Disable writes with, in its order (a layer's source record
// is its detection masks and its alarm enable).
const std::vector<std::string> kDisableWrites = {
    "kvxhw_set_arm_sourceEx",      "kvxhw_set_alarm_enable", "kvxhw_set_trigger_sourceEx",
    "kvxhw_set_alarm_enable",      "kvxhw_set_scanlist",     "kvxhw_set_dio_output_enable",
    "kvxhw_set_dio_output",        "kvxhw_set_vtb_output_enable", "kvxhw_set_vtb_output",
};

class UtilityTest : public ComSessionTest {
protected:
    ComPtr<IIviDriverUtility> Utility() { return Get<IIviDriverUtility>(); }

    // The functions of the log that Disable may call, in the order called.
    std::vector<std::string> LoggedWrites() {
        std::vector<std::string> out;
        std::istringstream lines(Log());
        for (std::string line; std::getline(lines, line);) {
            const std::string name = line.substr(0, line.find(' '));
            if (name.find("_set_") != std::string::npos) out.push_back(name);
        }
        return out;
    }
};

TEST_F(UtilityTest, DisableWritesTheQuietStateInOrder) {
    OpenLive();
    ASSERT_EQ(Get<IKelvixDigitalIO>()->put_OutputEnabled(0x0F), S_OK);
    ASSERT_EQ(Get<IKelvixTriggerBus>()->put_OutputState(0x81), S_OK);
    ClearLog();
    ASSERT_EQ(Utility()->Disable(), S_OK);
    EXPECT_EQ(LoggedWrites(), kDisableWrites);
    EXPECT_EQ(Sent("kvxhw_set_scanlist"), std::vector<std::string>{"[0] 1"});
    for (const char* f : {"kvxhw_set_dio_output_enable", "kvxhw_set_dio_output", "kvxhw_set_vtb_output_enable",
                          "kvxhw_set_vtb_output"})
        EXPECT_EQ(Sent(f), std::vector<std::string>{"0"}) << f;

    // Every cache Disable wrote behind is asked anew.
    ClearLog();
    SAFEARRAY* list = nullptr;
    ASSERT_EQ(Get<IKelvixChannels>()->Query(&list), S_OK);
    SafeArrayDestroy(list);
    VARIANT_BOOL immediate = VARIANT_TRUE;
    ASSERT_EQ(Get<IKelvixArm>()->get_Immediate(&immediate), S_OK);
    EXPECT_EQ(immediate, VARIANT_FALSE);
    ASSERT_EQ(Get<IKelvixTrigger>()->get_Immediate(&immediate), S_OK);
    EXPECT_EQ(Calls("kvxhw_get_scanlist"), 1);
    EXPECT_EQ(Calls("kvxhw_get_arm_sourceEx"), 1);
    EXPECT_EQ(Calls("kvxhw_get_trigger_sourceEx"), 1);
}

// Whichever step fails ends Disable with its status; nothing after it is written.
TEST_F(UtilityTest, DisableStopsAtTheFirstFailingStep) {
    OpenLive();
    for (size_t failing = 0; failing < kDisableWrites.size(); ++failing) {
        // An injected failure hits the first call of a function: the trigger
        // layer's alarm write cannot fail alone (its record fails at index 2).
        if (failing == 3) continue;
        SCOPED_TRACE(kDisableWrites[failing]);
        Fail(kDisableWrites[failing].c_str());
        ClearLog();
        EXPECT_EQ(Utility()->Disable(), kWrapped);
        const std::vector<std::string> expected(kDisableWrites.begin(), kDisableWrites.begin() + failing + 1);
        EXPECT_EQ(LoggedWrites(), expected);
    }
}

TEST_F(UtilityTest, DisableWhileSimulatingDoesNothing) {
    OpenSimulated();
    ASSERT_EQ(Get<IKelvixDigitalIO>()->put_OutputState(0x3), S_OK);
    ASSERT_EQ(Utility()->Disable(), S_OK);
    LONG mask = 0;
    ASSERT_EQ(Get<IKelvixDigitalIO>()->get_OutputState(&mask), S_OK);
    EXPECT_EQ(mask, 0x3);
}

// Options changed after Initialize come back to their initial values, live
// and simulated, and the instrument is reset.
TEST_F(UtilityTest, ResetWithDefaultsRestoresTheInitialOptions) {
    for (bool simulate : {false, true}) {
        SCOPED_TRACE(simulate ? "simulated" : "live");
        if (driver_) {
            ASSERT_EQ(driver_->Close(), S_OK);
        }
        driver_ = nullptr;
        simulate ? OpenSimulated() : OpenLive();
        ComPtr<IIviDriverOperation> op = Get<IIviDriverOperation>();
        ASSERT_EQ(op->put_RangeCheck(VARIANT_FALSE), S_OK);
        ASSERT_EQ(op->put_Cache(VARIANT_FALSE), S_OK);
        ASSERT_EQ(op->put_RecordCoercions(VARIANT_TRUE), S_OK);
        ClearLog();
        ASSERT_EQ(Utility()->ResetWithDefaults(), S_OK);
        VARIANT_BOOL flag = 0;
        ASSERT_EQ(op->get_RangeCheck(&flag), S_OK);
        EXPECT_EQ(flag, VARIANT_TRUE);
        ASSERT_EQ(op->get_Cache(&flag), S_OK);
        EXPECT_EQ(flag, VARIANT_TRUE);
        ASSERT_EQ(op->get_RecordCoercions(&flag), S_OK);
        EXPECT_EQ(flag, VARIANT_FALSE);
        ASSERT_EQ(op->get_Simulate(&flag), S_OK);
        EXPECT_EQ(flag, simulate ? VARIANT_TRUE : VARIANT_FALSE);
        EXPECT_EQ(Calls("kvxhw_reset"), simulate ? 0 : 1);
    }
}

// A failing reset ends it before any option changes.
TEST_F(UtilityTest, ResetWithDefaultsStopsWhenTheResetFails) {
    OpenLive();
    ComPtr<IIviDriverOperation> op = Get<IIviDriverOperation>();
    ASSERT_EQ(op->put_RangeCheck(VARIANT_FALSE), S_OK);
    Fail("kvxhw_reset");
    EXPECT_EQ(Utility()->ResetWithDefaults(), kWrapped);
    VARIANT_BOOL flag = VARIANT_TRUE;
    ASSERT_EQ(op->get_RangeCheck(&flag), S_OK);
    EXPECT_EQ(flag, VARIANT_FALSE);
}

}  // namespace
}  // namespace kvx::test
