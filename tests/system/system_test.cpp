// The system and platform services through COM: what reaches the library,
// the simulated host lock, the LXI domain's range check, the self-test
// outputs that change only on a clean status, and the source caches that
// a trigger-arm reset drops.
#include <string>
#include <vector>

#include "support/com_session.h"
#include "support/message_codes.h"

namespace kvx::test {
namespace {

// What a member returns when the library call under it fails, whatever the library's own status
// was.
constexpr HRESULT kWrapped = E_KELVIX_WRAPPED_DRIVER_ERROR;

// The accessors query driver_ anew at each call, so they follow a test that replaces the driver
// object midway.
class SystemTest : public ComSessionTest {
protected:
    ComPtr<IKelvixSystem> System() { return Get<IKelvixSystem>(); }
    ComPtr<IKelvix2Platform> Platform() { return Get<IKelvix2Platform>(); }
};

TEST_F(SystemTest, SimulatedHostLockFollowsTheLockMembersAndANewSession) {
    OpenSimulated();
    auto check = [&](VARIANT_BOOL expectLocked) {
        // 5 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so an output left unwritten fails
        // the comparisons.
        VARIANT_BOOL locked = 5, mine = 5;
        ASSERT_EQ(System()->CheckHostLock(&locked, &mine), S_OK);
        EXPECT_EQ(locked, expectLocked);
        // In simulation the lock counts as the caller's own even when nothing is locked. A live
        // session answers VARIANT_FALSE there, as the next test shows.
        EXPECT_EQ(mine, VARIANT_TRUE);
    };
    check(VARIANT_FALSE);
    ASSERT_EQ(System()->HostLock(), S_OK);
    check(VARIANT_TRUE);
    ASSERT_EQ(Get<IIviDriverUtility>()->Reset(), S_OK);
    check(VARIANT_TRUE);  // a reset keeps the lock
    ASSERT_EQ(System()->BreakHostLock(), S_OK);
    check(VARIANT_FALSE);
    ASSERT_EQ(System()->HostLock(), S_OK);
    ASSERT_EQ(System()->HostUnlock(), S_OK);
    check(VARIANT_FALSE);

    // Close comes while the lock is held, and the same object is initialised again: the lock must
    // end with its session.
    ASSERT_EQ(System()->HostLock(), S_OK);
    ASSERT_EQ(driver_->Close(), S_OK);
    ASSERT_EQ(Init(driver_.Get(), "TCPIP::sim::INSTR", "Simulate=true"), S_OK);
    check(VARIANT_FALSE);
}

// Two driver objects on the same instrument: the lock is the instrument's,
// and another session's changes are refused while it holds it.
TEST_F(SystemTest, LiveHostLockIsSeenFromASecondSession) {
    OpenLive();
    ComPtr<IIviDriver> other = NewDriver();
    // The same resource name leads both objects to one emulated instrument, and so to one lock and
    // one call log.
    ASSERT_EQ(Init(other.Get(), Resource()), S_OK);
    ComPtr<IKelvixSystem> otherSystem = As<IKelvixSystem>(other.Get());

    ASSERT_EQ(System()->HostLock(), S_OK);
    VARIANT_BOOL locked = 0, mine = 0;
    ASSERT_EQ(System()->CheckHostLock(&locked, &mine), S_OK);
    EXPECT_EQ(locked, VARIANT_TRUE);
    EXPECT_EQ(mine, VARIANT_TRUE);
    ASSERT_EQ(otherSystem->CheckHostLock(&locked, &mine), S_OK);
    EXPECT_EQ(locked, VARIANT_TRUE);
    EXPECT_EQ(mine, VARIANT_FALSE);
    // 3 is within the range the instrument takes, so the refusal can only come from the lock. It
    // arrives as a wrapped library error.
    EXPECT_EQ(As<IKelvixSystem>(other.Get())->put_LXIDomain(3), kWrapped);
    EXPECT_EQ(otherSystem->HostUnlock(), kWrapped) << "only the owner unlocks";

    // Breaking needs no ownership. Afterwards the first session, which had the lock, finds it gone
    // and no longer its own.
    ASSERT_EQ(otherSystem->BreakHostLock(), S_OK);
    ASSERT_EQ(System()->CheckHostLock(&locked, &mine), S_OK);
    EXPECT_EQ(locked, VARIANT_FALSE);
    EXPECT_EQ(mine, VARIANT_FALSE);
    EXPECT_EQ(Sent("kvxhw_lock").size(), 1u);
    EXPECT_EQ(Sent("kvxhw_break_lock").size(), 1u);
    ASSERT_EQ(other->Close(), S_OK);
}

// With range checking on, the driver refuses a bad value itself, live or simulated, and the
// library is not called. With it off, a live session passes 256 on and reports the library's
// refusal, while a simulated one has nothing to refuse it and stores it.
TEST_F(SystemTest, LxiDomainRangeCheckIsTheFramesOnlyWithRangeCheckingOn) {
    struct Case {
        bool simulate;
        bool rangeCheck;
        LONG value;
        HRESULT expected;
        int libraryCalls;
    };
    const Case cases[] = {
        {false, true, 255, S_OK, 1},       {false, true, 256, MessageHresult(MessageId::InvalidValue), 0},
        {false, true, -1, MessageHresult(MessageId::InvalidValue), 0},
        {false, false, 256, kWrapped, 1},  // the library refuses it
        {true, true, 256, MessageHresult(MessageId::InvalidValue), 0},
        {true, false, 256, S_OK, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "simulate " << c.simulate << " rangeCheck " << c.rangeCheck << " value "
                                        << c.value);
        if (driver_) {
            ASSERT_EQ(driver_->Close(), S_OK);
        }
        // Lets the old object go before the next is made, so each row starts on a fresh one.
        driver_ = nullptr;
        c.simulate ? OpenSimulated() : OpenLive();
        ASSERT_EQ(Get<IIviDriverOperation>()->put_RangeCheck(c.rangeCheck ? VARIANT_TRUE : VARIANT_FALSE), S_OK);
        // Leaves out the calls made while opening, so the count below is that of put_LXIDomain
        // alone.
        ClearLog();
        // Discards error info left by earlier calls, so the description read below belongs to this
        // one.
        TakeErrorInfo();
        EXPECT_EQ(System()->put_LXIDomain(c.value), c.expected);
        EXPECT_EQ(Calls("kvxhw_set_lan_event_domain"), c.libraryCalls);
        if (c.expected == MessageHresult(MessageId::InvalidValue)) {
            const std::string text = TakeErrorInfo().description;
            // The message must name the member and the refused value: for the row with -1, the
            // text has to contain "-1".
            EXPECT_NE(text.find(com::MethodName(gen::members::IKelvixSystem_put_LXIDomain)), std::string::npos) << text;
            EXPECT_NE(text.find(std::to_string(c.value)), std::string::npos) << text;
        }
        if (c.expected == S_OK) {
            // No row expects -7, so a getter that writes nothing is noticed. In the last row 256
            // reads back, out of range as it is.
            LONG domain = -7;
            ASSERT_EQ(System()->get_LXIDomain(&domain), S_OK);
            EXPECT_EQ(domain, c.value);
        }
    }
}

TEST_F(SystemTest, SimulatedAnswersCallNoLibrary) {
    OpenSimulated();
    VARIANT_BOOL fan = 0;
    EXPECT_EQ(System()->get_FanRunning(&fan), S_OK);
    EXPECT_EQ(fan, VARIANT_TRUE);
    BStr serial, model;
    EXPECT_EQ(System()->get_SerialNumber(serial.Out()), S_OK);
    EXPECT_EQ(serial.ToUtf8(), "");
    EXPECT_EQ(Platform()->get_Model(model.Out()), S_OK);
    EXPECT_EQ(model.ToUtf8(), "");
    // Even a negative timeout is taken in simulation, as no instrument is there to refuse it.
    EXPECT_EQ(Platform()->put_ConnectionTimout(-5), S_OK);
    EXPECT_EQ(Platform()->put_ShieldGndConfig(KelvixShieldGndChassis), S_OK);
    // Starts at a value other than the one put, so the getter has to write its output to pass.
    KelvixShieldGndEnum shield = KelvixShieldGndNone;
    EXPECT_EQ(Platform()->get_ShieldGndConfig(&shield), S_OK);
    EXPECT_EQ(shield, KelvixShieldGndChassis);
    EXPECT_EQ(System()->ResetTriggerArm(), S_OK);
}

TEST_F(SystemTest, LiveQueriesPassTheInstrumentsValues) {
    // The properties are set before the session opens, so they hold from Initialize on. The model
    // matters too: the shield calls at the end need one that has the setting, which the default
    // model lacks.
    Emulate("model", "QN-1");
    Emulate("serial", "KX424242");
    Emulate("fan_running", "0");
    OpenLive();
    VARIANT_BOOL fan = VARIANT_TRUE;
    EXPECT_EQ(System()->get_FanRunning(&fan), S_OK);
    EXPECT_EQ(fan, VARIANT_FALSE);
    BStr serial, model;
    EXPECT_EQ(System()->get_SerialNumber(serial.Out()), S_OK);
    EXPECT_EQ(serial.ToUtf8(), "KX424242");
    EXPECT_EQ(Platform()->get_Model(model.Out()), S_OK);
    EXPECT_EQ(model.ToUtf8(), "QN-1");
    EXPECT_EQ(Platform()->put_ConnectionTimout(1234), S_OK);
    // OpenLive has cleared the log, so the one entry is this put's own.
    EXPECT_EQ(Sent("kvxhw_set_communication_timeout"), std::vector<std::string>{"1234"});
    EXPECT_EQ(Platform()->put_ShieldGndConfig(KelvixShieldGndSignal), S_OK);
    KelvixShieldGndEnum shield = KelvixShieldGndNone;
    EXPECT_EQ(Platform()->get_ShieldGndConfig(&shield), S_OK);
    EXPECT_EQ(shield, KelvixShieldGndSignal);
}

TEST_F(SystemTest, ShieldGroundIsRefusedByModelsWithoutIt) {
    OpenLive();  // QM-1
    EXPECT_EQ(Platform()->put_ShieldGndConfig(KelvixShieldGndSignal), kWrapped);
    KelvixShieldGndEnum shield = KelvixShieldGndChassis;
    // Reading is refused just like writing, so a caller can't use the getter to probe for the
    // setting without handling an error.
    EXPECT_EQ(Platform()->get_ShieldGndConfig(&shield), kWrapped);
}

// The test runs under the virtual clock: progress shows as it advances.
TEST_F(SystemTest, SelfTestReportsProgressAndItsResult) {
    Emulate("model", "QN-1");
    Emulate("clock", "virtual");
    Emulate("self_test_fail", "1");
    OpenLive();
    ASSERT_EQ(Platform()->InitiateSelfTest(), S_OK);
    VARIANT_BOOL running = 0;
    LONG percent = -1;
    ASSERT_EQ(Platform()->GetSelfTestStatus(&running, &percent), S_OK);
    // VARIANT_TRUE is -1, so a C style 1 copied straight into the output would fail here.
    EXPECT_EQ(running, VARIANT_TRUE) << "not 1";
    EXPECT_LT(percent, 100);
    // At 5 on the clock the self-test must be under way, anywhere from 40 to 99 percent. The
    // further 6 make 11 in all, by which time it must have ended.
    ASSERT_EQ(kvxhw_emu_advance(Resource(), 5), 0);
    ASSERT_EQ(Platform()->GetSelfTestStatus(&running, &percent), S_OK);
    EXPECT_EQ(running, VARIANT_TRUE);
    EXPECT_GE(percent, 40);
    EXPECT_LT(percent, 100);
    ASSERT_EQ(kvxhw_emu_advance(Resource(), 6), 0);
    ASSERT_EQ(Platform()->GetSelfTestStatus(&running, &percent), S_OK);
    EXPECT_EQ(running, VARIANT_FALSE);
    EXPECT_EQ(percent, 100);
    LONG result = 0;
    BStr message;
    // The call succeeds although the self-test failed: the failure is told by the result and the
    // message, not by the HRESULT.
    ASSERT_EQ(Platform()->GetSelfTestResult(&result, message.Out()), S_OK);
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(message.ToUtf8().empty());
}

// A warning (here: the library's "not supported", a success code of the
// driver) or a failure leaves the outputs as they were, IsRunning false.
TEST_F(SystemTest, SelfTestOutputsAreLeftAloneUnlessTheStatusIsZero) {
    OpenLive();
    const struct {
        ViStatus injected;
        HRESULT expected;
    } cases[] = {
        {KVXHW_WARN_SELF_TEST_NOT_SUPPORTED, MessageHresult(MessageId::SelfTestNotSupported)},
        {KVXHW_ERROR_SELF_TEST_RUNNING, kWrapped},
    };
    for (const auto& c : cases) {
        // Fail injects any status, a warning included, and by default for one call, so each is
        // used up by the call that follows.
        Fail("kvxhw_get_self_test_running", c.injected);
        VARIANT_BOOL running = VARIANT_TRUE;
        LONG percent = 37;
        EXPECT_EQ(Platform()->GetSelfTestStatus(&running, &percent), c.expected);
        EXPECT_EQ(running, VARIANT_FALSE);
        EXPECT_EQ(percent, 37);

        Fail("kvxhw_get_self_test_result", c.injected);
        LONG result = 9;
        // The string is handed over as a raw BSTR that already has a value, so overwriting or
        // clearing it would show. Attach takes it back after the call so that it is freed.
        BSTR raw = Text("kept").Release();
        EXPECT_EQ(Platform()->GetSelfTestResult(&result, &raw), c.expected);
        BStr message = BStr::Attach(raw);
        EXPECT_EQ(result, 9);
        EXPECT_EQ(message.ToUtf8(), "kept");
    }
}

// A reset of the trigger configuration drops both source caches, so the
// next source read asks the instrument; a failed one keeps them.
TEST_F(SystemTest, ResetTriggerArmDropsTheSourceCachesOnlyOnSuccess) {
    OpenLive();
    VARIANT_BOOL immediate = 0;
    // These reads fill both caches; without them there would be nothing for the reset to keep or
    // drop.
    ASSERT_EQ(Get<IKelvixArm>()->get_Immediate(&immediate), S_OK);
    ASSERT_EQ(Get<IKelvixTrigger>()->get_Immediate(&immediate), S_OK);
    Fail("kvxhw_reset_trigger_arm");
    // Clearing the log does not disarm the injected failure, so the reset below still fails.
    ClearLog();
    EXPECT_EQ(System()->ResetTriggerArm(), kWrapped);
    ASSERT_EQ(Get<IKelvixArm>()->get_Immediate(&immediate), S_OK);
    // No call means that the arm source came from the cache, which the failed reset left in place.
    EXPECT_EQ(Calls("kvxhw_get_arm_sourceEx"), 0);

    // The injected failure is spent, so this reset goes through.
    ASSERT_EQ(System()->ResetTriggerArm(), S_OK);
    // Cleared after the reset, so the counts below are of the two reads alone.
    ClearLog();
    ASSERT_EQ(Get<IKelvixArm>()->get_Immediate(&immediate), S_OK);
    ASSERT_EQ(Get<IKelvixTrigger>()->get_Immediate(&immediate), S_OK);
    EXPECT_EQ(Calls("kvxhw_get_arm_sourceEx"), 1);
    EXPECT_EQ(Calls("kvxhw_get_trigger_sourceEx"), 1);
}

}  // namespace
}  // namespace kvx::test
