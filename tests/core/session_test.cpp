// Initialize and Close against the emulated instrument and in simulation:
// the session steps, their failures and the simulation rule.
#include <gtest/gtest.h>

#include "emulator/kvxhw_emu.h"
#include "support/com_session.h"
#include "support/message_codes.h"

namespace kvx::test {
namespace {

// Drives driver objects through their COM interfaces and judges them from outside: by the HRESULT,
// by the thread's error info and by how many library calls the emulator logged. SetUp gives the
// emulated instrument the model QM-2, while simulation reports QM-1 by default, so the model shows
// which path served a session. Error info is read straight after the failing call, since taking it
// clears it. Several tests initialize one object again after a failure or a Close, which also
// checks that no state is left behind.
class SessionTest : public ComSessionTest {
protected:
    void SetUp() override {
        ComSessionTest::SetUp();
        Emulate("model", "QM-2");
    }
    static std::string Model(IIviDriver* d) {
        BStr m;
        EXPECT_EQ(As<IIviDriverIdentity>(d)->get_InstrumentModel(m.Out()), S_OK);
        return m.ToUtf8();
    }
    static bool IsInitialized(IIviDriver* d) {
        // Starting at 1, which is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), keeps a getter
        // that writes nothing from passing as initialized.
        VARIANT_BOOL b = 1;
        EXPECT_EQ(d->get_Initialized(&b), S_OK);
        return b == VARIANT_TRUE;
    }
};

TEST_F(SessionTest, LiveInitializeLearnsTheIdentity) {
    ComPtr<IIviDriver> d = NewDriver();
    // The last two arguments of Init ask for the ID query and for the reset, in that order.
    ASSERT_EQ(Init(d.Get(), Resource(), "", true, false), S_OK);
    EXPECT_TRUE(IsInitialized(d.Get()));
    EXPECT_EQ(Model(d.Get()), "QM-2");
    auto id = As<IIviDriverIdentity>(d.Get());
    BStr manufacturer, firmware, descriptor;
    ASSERT_EQ(id->get_InstrumentManufacturer(manufacturer.Out()), S_OK);
    EXPECT_EQ(manufacturer.ToUtf8(), "Dalmark Technology, Inc.");
    ASSERT_EQ(id->get_InstrumentFirmwareRevision(firmware.Out()), S_OK);
    // The expected firmware text comes from the library itself, asked through the driver's own
    // session handle, so the test needs no fixed revision string. This must happen before Close,
    // while that handle is still open.
    char drv[1024] = {}, fw[1024] = {};
    ASSERT_EQ(kvxhw_revision_query(DriverOf(d.Get())->SessionHandle(), drv, fw), 0);
    EXPECT_EQ(firmware.ToUtf8(), fw);
    ASSERT_EQ(As<IIviDriverOperation>(d.Get())->get_IoResourceDescriptor(descriptor.Out()), S_OK);
    EXPECT_EQ(descriptor.ToUtf8(), Resource());
    EXPECT_EQ(Calls("kvxhw_init"), 1);
    EXPECT_EQ(Calls("kvxhw_reset"), 0) << "the library is opened without its own reset";
    ASSERT_EQ(d->Close(), S_OK);
    EXPECT_EQ(Calls("kvxhw_close"), 1);
    EXPECT_FALSE(IsInitialized(d.Get()));
}

TEST_F(SessionTest, InitializeTwiceAndCloseTwice) {
    ComPtr<IIviDriver> d = NewDriver();
    ASSERT_EQ(Init(d.Get(), Resource(), "", false, false), S_OK);
    // The refused call asks for simulation on purpose. Had its options taken effect, the model
    // read below could be the simulated QM-1 instead of QM-2.
    EXPECT_EQ(Init(d.Get(), Resource(), "Simulate=true", false, false), MessageHresult(MessageId::AlreadyInitialized));
    EXPECT_EQ(TakeErrorInfo().description, "Kelvix: The driver is already initialized.");
    EXPECT_EQ(Model(d.Get()), "QM-2") << "the first session stays usable";
    EXPECT_EQ(Calls("kvxhw_init"), 1);
    ASSERT_EQ(d->Close(), S_OK);
    // Closing a closed session is an error, not a silent success.
    EXPECT_EQ(d->Close(), MessageHresult(MessageId::NotInitialized));
    EXPECT_EQ(TakeErrorInfo().description, kNotInitialized);
}

TEST_F(SessionTest, UnknownModelFailsOnlyWithIdQuery) {
    ASSERT_EQ(kvxhw_emu_set(Resource(), "model", "XQ-9"), 0);
    ComPtr<IIviDriver> d = NewDriver();
    EXPECT_EQ(Init(d.Get(), Resource(), "", true, false), MessageHresult(MessageId::IdQueryFailed));
    ErrorInfo e = TakeErrorInfo();
    EXPECT_EQ(e.description, "Kelvix: Instrument ID query failed.\r\nUnrecognized model: XQ-9.");
    EXPECT_EQ(e.guid, IID_IIviDriver);
    EXPECT_FALSE(IsInitialized(d.Get()));
    // The model can only be checked once the library session is open, so the failure path has to
    // close it again. Without that close the handle would leak.
    EXPECT_EQ(Calls("kvxhw_close"), 1) << "the opened library session is closed again";

    // Without the ID query the same unknown model is accepted and reported as it stands.
    ASSERT_EQ(Init(d.Get(), Resource(), "", false, false), S_OK) << "a failed Initialize can be retried";
    EXPECT_EQ(Model(d.Get()), "XQ-9");
}

TEST_F(SessionTest, SimulatedInitializeNeverCallsTheLibrary) {
    ComPtr<IIviDriver> d = NewDriver();
    // Clearing the log after the object exists makes the count below cover Initialize, the getters
    // and Close alone. Both ID query and reset are requested, so those steps must stay off the
    // library too.
    ClearLog();
    ASSERT_EQ(Init(d.Get(), Resource(), "Simulate=true", true, true), S_OK);
    EXPECT_EQ(Model(d.Get()), "QM-1");
    BStr firmware, manufacturer;
    ASSERT_EQ(As<IIviDriverIdentity>(d.Get())->get_InstrumentFirmwareRevision(firmware.Out()), S_OK);
    EXPECT_EQ(firmware.ToUtf8(), "0.0.0.0");
    ASSERT_EQ(As<IIviDriverIdentity>(d.Get())->get_InstrumentManufacturer(manufacturer.Out()), S_OK);
    EXPECT_EQ(manufacturer.ToUtf8(), "Orvane Instruments Corporation");
    ASSERT_EQ(d->Close(), S_OK);
    EXPECT_EQ(Calls("*"), 0);

    // The simulated ID query checks the model given in DriverSetup. The blank after "DriverSetup="
    // is tolerated, as the message names QX-1 without it.
    EXPECT_EQ(Init(d.Get(), Resource(), "Simulate=true, DriverSetup= Model=QX-1", true, false), MessageHresult(MessageId::IdQueryFailed));
    EXPECT_EQ(TakeErrorInfo().description, "Kelvix: Instrument ID query failed.\r\nUnrecognized model: QX-1.");
}

// A model learnt from an instrument or set by DriverSetup belongs to its
// session: a later simulated session without a model uses the default one.
TEST_F(SessionTest, SimulatedModelDoesNotOutliveItsSession) {
    ASSERT_EQ(kvxhw_emu_set(Resource(), "model", "XQ-9"), 0);
    // The first round learns XQ-9 from the instrument, the second takes QM-5 from DriverSetup. The
    // later session runs with the ID query on, so a leftover XQ-9 would already fail Initialize.
    for (const char* first : {"", "Simulate=true, DriverSetup=Model=QM-5"}) {
        ComPtr<IIviDriver> d = NewDriver();
        ASSERT_EQ(Init(d.Get(), Resource(), first, false, false), S_OK) << first;
        ASSERT_EQ(d->Close(), S_OK);
        ASSERT_EQ(Init(d.Get(), Resource(), "Simulate=true", true, false), S_OK) << first;
        EXPECT_EQ(Model(d.Get()), "QM-1") << first;
    }
}

TEST_F(SessionTest, FailuresBeforeTheSessionOpens) {
    ComPtr<IIviDriver> d = NewDriver();
    // A null resource name is refused as an invalid value, and the message prints it as '0'.
    EXPECT_EQ(d->Initialize(nullptr, VARIANT_FALSE, VARIANT_FALSE, nullptr), MessageHresult(MessageId::InvalidValue));
    EXPECT_EQ(TakeErrorInfo().description, "Kelvix: Invalid value '0' for method 'Initialize', parameter 'ResourceName'.");

    // The option string is checked before the library is opened, hence no kvxhw_init call is
    // counted below. The message spells the value 'True' although the option was written in lower
    // case.
    EXPECT_EQ(Init(d.Get(), Resource(), "InterchangeCheck=true", false, false), MessageHresult(MessageId::UnknownOptionValue));
    EXPECT_EQ(TakeErrorInfo().description,
              "Kelvix: The 'True' value in the option string is unknown.\r\n"
              "Interchange checking is not supported by the driver.");
    EXPECT_FALSE(IsInitialized(d.Get()));
    EXPECT_EQ(Calls("kvxhw_init"), 0);

    // Read as a signed 32-bit number this is 3220965633 - 4294967296 = -1074001663, the figure
    // expected in the message.
    const ViStatus refused = static_cast<ViStatus>(0xBFFC0901);
    ASSERT_EQ(kvxhw_emu_fail(Resource(), "kvxhw_init", refused, 1), 0);
    EXPECT_EQ(Init(d.Get(), Resource(), "", false, false), E_KELVIX_WRAPPED_DRIVER_ERROR);
    // Finding the text at position 0 makes this a prefix test; whatever follows the status number
    // is left open.
    EXPECT_EQ(TakeErrorInfo().description.rfind("Kelvix: Error in call to wrapped driver: ViStatus = -1074001663. ", 0),
              0u);
    EXPECT_FALSE(IsInitialized(d.Get()));
}

TEST_F(SessionTest, ResetFailureEndsInitialize) {
    // The final 1 limits the injected failure to one call, so the second Initialize below can
    // succeed.
    ASSERT_EQ(kvxhw_emu_fail(Resource(), "kvxhw_reset", static_cast<ViStatus>(0xBFFC0900), 1), 0);
    ComPtr<IIviDriver> d = NewDriver();
    EXPECT_EQ(Init(d.Get(), Resource(), "", false, true), MessageHresult(MessageId::ResetFailed));
    EXPECT_EQ(TakeErrorInfo().description, "Kelvix: Instrument reset failed.");
    EXPECT_FALSE(IsInitialized(d.Get()));
    EXPECT_EQ(Calls("kvxhw_reset"), 1);
    EXPECT_EQ(Calls("kvxhw_close"), 1);
    // The early error return must still unwind the driver's call depth to zero.
    EXPECT_EQ(DriverOf(d.Get())->CallDepth(), 0u);

    ASSERT_EQ(Init(d.Get(), Resource(), "", false, true), S_OK);
    // The failed reset counts as a call too: one failed plus one successful makes 2.
    EXPECT_EQ(Calls("kvxhw_reset"), 2);
}

TEST_F(SessionTest, SimulationCanBeSwitchedOnButNotOff) {
    ComPtr<IIviDriver> simulated = NewDriver();
    ASSERT_EQ(Init(simulated.Get(), Resource(), "Simulate=true", false, false), S_OK);
    auto op = As<IIviDriverOperation>(simulated.Get());
    // A session that began in simulation cannot go live, but setting the state it already has is
    // accepted.
    EXPECT_EQ(op->put_Simulate(VARIANT_FALSE), MessageHresult(MessageId::SimulationStateUnchangeable));
    EXPECT_EQ(TakeErrorInfo().description, "Kelvix: The simulation state cannot be changed.");
    EXPECT_EQ(op->put_Simulate(VARIANT_TRUE), S_OK);

    ComPtr<IIviDriver> live = NewDriver();
    ASSERT_EQ(Init(live.Get(), Resource(), "", false, false), S_OK);
    auto liveOp = As<IIviDriverOperation>(live.Get());
    ASSERT_EQ(liveOp->put_Simulate(VARIANT_TRUE), S_OK);
    // With -1 as the start value, the 0 expected below must have been written by the getter.
    LONG count = -1;
    ASSERT_EQ(As<IKelvixArm>(live.Get())->get_ArmCount(&count), S_OK) << "now served by the simulated path";
    EXPECT_EQ(count, 0);
    ASSERT_EQ(liveOp->put_Simulate(VARIANT_FALSE), S_OK) << "it started live";
    ASSERT_EQ(liveOp->put_Simulate(VARIANT_TRUE), S_OK);
    // Close happens while the session simulates. It must go by how the session was opened, not by
    // the current setting, or the library handle would stay open.
    ASSERT_EQ(live->Close(), S_OK);
    EXPECT_EQ(Calls("kvxhw_close"), 1) << "the library session opened live is still closed";
}

TEST_F(SessionTest, ReleasingAnOpenSessionClosesTheLibrarySession) {
    ComPtr<IIviDriver> d = NewDriver();
    ASSERT_EQ(Init(d.Get(), Resource(), "", false, false), S_OK);
    // This drops the only reference, so destroying the object has to do the work of Close.
    d.Reset();
    EXPECT_EQ(Calls("kvxhw_close"), 1);
}

TEST_F(SessionTest, LockObjectAndNativeHandleAreNotSupported) {
    ComPtr<IIviDriver> d = NewDriver();
    ASSERT_EQ(Init(d.Get(), Resource(), "Simulate=true", false, false), S_OK);
    EXPECT_EQ(As<IIviDriverUtility>(d.Get())->LockObject(), MessageHresult(MessageId::MethodNotSupported));
    EXPECT_EQ(TakeErrorInfo().description, "Kelvix: Does not support this class-compliant feature: method 'LockObject'.");
    // Reset succeeds in simulation without reaching the library, as the zero count shows.
    EXPECT_EQ(As<IIviDriverUtility>(d.Get())->Reset(), S_OK);
    EXPECT_EQ(Calls("kvxhw_reset"), 0);
    // A missing method and a missing value have separate codes, although both messages open with
    // the same words.
    EXPECT_EQ(As<IIviDriverOperation>(d.Get())->put_InterchangeCheck(VARIANT_TRUE), MessageHresult(MessageId::EnumValueNotSupported));
    EXPECT_EQ(TakeErrorInfo().description,
              "Kelvix: Does not support this class-compliant feature: Enumeration value 'VARIANT_TRUE' passed as the "
              "value for parameter 'val' in method 'put_InterchangeCheck'.");
}

}  // namespace
}  // namespace kvx::test
