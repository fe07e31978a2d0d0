// The entry frame around the driver's members: the initialisation test, null
// pointers, the simulated path, the LXIDomain range test, error information
// and the call-context stack.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/repcap.h"
#include "com/kelvix.h"
#include "core/repcaps_collections.h"
#include "com/repcaps.h"
#include "support/com_session.h"
#include "support/message_codes.h"

namespace kvx::test {
namespace {

// Drives the driver through its COM interfaces and checks what happens around each implementation:
// refusal before Initialize, null pointer and range tests, simulated answers, and the error
// information left behind. NewDriver gives an object that still refuses most calls, while
// NewSimulatedDriver gives one that is already initialised and answers without an instrument. Most
// failures are checked twice, by HRESULT and by the error information taken right after the call.
// A recording subclass of the driver shows which calls get past simulation to their
// implementation. Call depth is read through the CDriver pointer and must be back at zero once a
// call has returned.
class FrameTest : public ComTest {};

// The fixed identity texts need no session, so a client can read them from an object on which
// Initialize was never called.
TEST_F(FrameTest, IdentityTextsAnswerBeforeInitialize) {
    ComPtr<IIviDriver> d = NewDriver();
    auto id = As<IIviDriverIdentity>(d.Get());
    struct Case {
        // A pointer to member lets one loop call four getters of the same signature. The calling
        // convention is part of the type and has to match the interface declaration.
        HRESULT (STDMETHODCALLTYPE IIviDriverIdentity::*get)(BSTR*);
        const char* expected;
    };
    const Case cases[] = {
        {&IIviDriverIdentity::get_Identifier, "Kelvix"},
        {&IIviDriverIdentity::get_Vendor, "Orvane Instruments Corporation"},
        {&IIviDriverIdentity::get_Revision, "2.0.3.0"},
        {&IIviDriverIdentity::get_SupportedInstrumentModels, "QM-1,QM-2,QM-3,QM-4,QM-5,QM-6,QM-7,QN-1,QN-2,QM-8"},
    };
    for (const Case& c : cases) {
        BStr v;
        // The ->* operator is applied to the raw interface pointer taken from the smart pointer.
        EXPECT_EQ((id.Get()->*c.get)(v.Out()), S_OK);
        EXPECT_EQ(v.ToUtf8(), c.expected);
    }
    BStr description;
    ASSERT_EQ(id->get_Description(description.Out()), S_OK);
    // rfind with start position 0 can match only at the beginning, so this is a prefix test. The
    // text between this prefix and the fragment looked for next is left open.
    EXPECT_EQ(description.ToUtf8().rfind("IVI-COM Driver for the Orvane Instruments ", 0), 0u);
    EXPECT_NE(description.ToUtf8().find(" Thermocouple/Voltage Instruments [Compiled for 64-bit.]"), std::string::npos);
    LONG major = -1;
    EXPECT_EQ(id->get_SpecificationMajorVersion(&major), S_OK);
    EXPECT_EQ(major, 0);
}

// get_InstrumentModel sits on the same interface as the texts that do answer early, so the refusal
// is decided per member and not per interface.
TEST_F(FrameTest, OtherMembersAreRefusedBeforeInitialize) {
    ComPtr<IIviDriver> d = NewDriver();
    BStr model;
    EXPECT_EQ(As<IIviDriverIdentity>(d.Get())->get_InstrumentModel(model.Out()), MessageHresult(MessageId::NotInitialized));
    ErrorInfo e = TakeErrorInfo();
    EXPECT_EQ(e.description, kNotInitialized);
    // The error information names the interface the call came in through: here the identity
    // interface, and further down IKelvixArm for get_ArmCount.
    EXPECT_EQ(e.guid, IID_IIviDriverIdentity);

    LONG count = 42;
    EXPECT_EQ(As<IKelvixArm>(d.Get())->get_ArmCount(&count), MessageHresult(MessageId::NotInitialized));
    EXPECT_EQ(count, 42) << "a refused call leaves its outputs alone";
    e = TakeErrorInfo();
    EXPECT_EQ(e.description, kNotInitialized);
    EXPECT_EQ(e.guid, IID_IKelvixArm);
    // Close is refused as well, so closing an object that was never initialised reports an error
    // instead of succeeding quietly.
    EXPECT_EQ(d->Close(), MessageHresult(MessageId::NotInitialized));
}

// The child properties return further interfaces of the driver object itself, not separate child
// objects. Querying a child for IIviDriver therefore leads back to the pointer the test started
// with.
TEST_F(FrameTest, ChildPropertiesHandOutTheSameObject) {
    ComPtr<IIviDriver> d = NewDriver();
    auto root = As<IKelvix2>(d.Get());
    ComPtr<IKelvixArm> arm;
    ASSERT_EQ(root->get_Arm(arm.GetAddressOf()), S_OK);
    ComPtr<IIviDriver> back;
    ASSERT_EQ(arm->QueryInterface(IID_IIviDriver, reinterpret_cast<void**>(back.GetAddressOf())), S_OK);
    EXPECT_EQ(back.Get(), d.Get());

    ComPtr<IKelvixChannels2> channels2;
    ASSERT_EQ(root->get_Channels2(channels2.GetAddressOf()), S_OK);
    ComPtr<IIviLxiSyncArm> lxiArm;
    ASSERT_EQ(As<IIviLxiSync>(d.Get())->get_Arm(lxiArm.GetAddressOf()), S_OK);
    ComPtr<IIviLxiSyncArmAlarms> alarms;
    ASSERT_EQ(lxiArm->get_Alarms(alarms.GetAddressOf()), S_OK);
    // COM promises a stable pointer only for IUnknown, so identity is compared on that interface.
    // The alarms interface was reached in two steps, through the sync arm, and still belongs to
    // the same object.
    EXPECT_EQ(As<IUnknown>(alarms.Get()).Get(), As<IUnknown>(d.Get()).Get());
}

// The driver is initialised, so a refusal here cannot come from the initialisation test. Where
// several arguments are null, the first one in the parameter list is reported: Fetch gets two
// nulls and names StartTimesFractions, QuerySources gets two and names TimerEnabled.
TEST_F(FrameTest, NullPointersAreRefusedInDeclarationOrder) {
    ComPtr<IIviDriver> d = NewSimulatedDriver();
    auto measurement = As<IKelvixMeasurement>(d.Get());
    auto arm = As<IKelvixArm>(d.Get());
    SAFEARRAY* seconds = nullptr;
    LONG actual = 0, scans = 0;
    // Valid destinations for the leading outputs of QuerySources, so that its first null argument
    // is the seventh.
    SAFEARRAY *a = nullptr, *b = nullptr, *c = nullptr, *e = nullptr, *f = nullptr, *g = nullptr;
    struct Case {
        std::function<HRESULT()> call;
        const char* text;
        // The IID expected in the error information; it follows the interface used for the call,
        // so it differs between rows.
        const IID* iid;
    };
    const Case cases[] = {
        {[&] { return As<IIviComponentIdentity>(d.Get())->get_Description(nullptr); },
         "Null pointer passed for method 'get_Description', parameter 'val'.", &IID_IIviComponentIdentity},
        {[&] { return measurement->Fetch(1, &seconds, nullptr, nullptr, &actual, 0, &scans); },
         "Null pointer passed for method 'Fetch', parameter 'StartTimesFractions'.", &IID_IKelvixMeasurement},
        {[&] { return arm->QuerySources(&a, &b, &c, &e, &f, &g, nullptr, nullptr); },
         "Null pointer passed for method 'QuerySources', parameter 'TimerEnabled'.", &IID_IKelvixArm},
        {[&] { return As<IKelvixChannels>(d.Get())->Configure(nullptr); },
         "Null pointer passed for method 'Configure', parameter 'Channels'.", &IID_IKelvixChannels},
        {[&] { return d->get_Initialized(nullptr); },
         "Null pointer passed for method 'get_Initialized', parameter 'val'.", &IID_IIviDriver},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.call(), MessageHresult(MessageId::NullPointer)) << k.text;
        ErrorInfo info = TakeErrorInfo();
        EXPECT_EQ(info.description, std::string("Kelvix: ") + k.text);
        EXPECT_EQ(info.guid, *k.iid) << k.text;
        EXPECT_EQ(info.helpFile, "") << k.text;
    }
}

// Simulated values belong to one driver object and start at zero. Storing -7 through the first
// object must leave the second one reading 0.
TEST_F(FrameTest, SimulatedStoredValuesAreKeptPerObject) {
    ComPtr<IIviDriver> d1 = NewSimulatedDriver(), d2 = NewSimulatedDriver();
    auto arm1 = As<IKelvixArm>(d1.Get()), arm2 = As<IKelvixArm>(d2.Get());
    LONG v = -1;
    ASSERT_EQ(arm1->get_ArmCount(&v), S_OK);
    EXPECT_EQ(v, 0);
    ASSERT_EQ(arm1->put_ArmCount(-7), S_OK) << "simulated puts are not range tested";
    ASSERT_EQ(arm1->get_ArmCount(&v), S_OK);
    EXPECT_EQ(v, -7);
    ASSERT_EQ(arm2->get_ArmCount(&v), S_OK);
    EXPECT_EQ(v, 0);

    // Arm and trigger keep separate timer intervals and delays.
    auto trigger = As<IKelvixTrigger>(d1.Get());
    ASSERT_EQ(arm1->put_TimerInterval(0.5), S_OK);
    double interval = -1;
    ASSERT_EQ(trigger->get_TimerInterval(&interval), S_OK);
    // The arm interval was set to 0.5 just before; a store shared by the two interfaces would show
    // up here as 0.5.
    EXPECT_EQ(interval, 0.0);

    KelvixTemperatureUnitsEnum units = KelvixTemperatureUnitsFahrenheit;
    auto m = As<IKelvixMeasurement>(d1.Get());
    // The cast passes a bare number through the enumeration type. The simulated path keeps it as
    // given and the getter returns 7 again.
    ASSERT_EQ(m->put_TemperatureUnits(static_cast<KelvixTemperatureUnitsEnum>(7)), S_OK);
    ASSERT_EQ(m->get_TemperatureUnits(&units), S_OK);
    EXPECT_EQ(units, 7);

    // Turning the cache off empties every simulated value.
    ASSERT_EQ(As<IIviDriverOperation>(d1.Get())->put_Cache(VARIANT_FALSE), S_OK);
    ASSERT_EQ(arm1->get_ArmCount(&v), S_OK);
    EXPECT_EQ(v, 0);
}

// InvalidateAllAttributes and put_Cache(false) empty the simulated values of
// the driver object and of every instance the session built.
TEST_F(FrameTest, InvalidatingReachesEveryInstance) {
    using Invalidate = std::function<HRESULT(IIviDriverOperation*)>;
    // Both operations have to give the same result, so they run through the same checks. Each
    // round creates a new driver, which keeps the first operation from having already emptied the
    // values for the second.
    const std::pair<const char*, Invalidate> cases[] = {
        {"InvalidateAllAttributes", [](IIviDriverOperation* op) { return op->InvalidateAllAttributes(); }},
        {"put_Cache(false)", [](IIviDriverOperation* op) { return op->put_Cache(VARIANT_FALSE); }},
    };
    for (const auto& [name, invalidate] : cases) {
        ComPtr<IIviDriver> d = NewSimulatedDriver();
        const std::vector<CRepCapEntry>* channels = RepCapInstances(*DriverOf(d.Get()), RepCapKind::Channel);
        const std::vector<CRepCapEntry>* lines = RepCapInstances(*DriverOf(d.Get()), RepCapKind::TriggerBusChannel);
        // More than one channel is required so that front and back are different instances; with a
        // single channel the test could not tell whether the whole collection was reached.
        ASSERT_TRUE(channels != nullptr && channels->size() > 1 && lines != nullptr && !lines->empty());
        auto first = As<IKelvixChannel>(channels->front().object.Get());
        auto last = As<IKelvixChannel>(channels->back().object.Get());
        auto line = As<IKelvixTriggerBusChannel>(lines->front().object.Get());
        // The values stored here differ from the empty state, and the two channels get different
        // ones. Reading 0.0, VARIANT_FALSE and 0 afterwards therefore shows that they were
        // cleared.
        ASSERT_EQ(first->put_Range(2.5), S_OK);
        ASSERT_EQ(last->put_Range(7.5), S_OK);
        ASSERT_EQ(line->put_OutputEnabled(VARIANT_TRUE), S_OK);
        ASSERT_EQ(As<IKelvixArm>(d.Get())->put_ArmCount(4), S_OK);

        ASSERT_EQ(invalidate(As<IIviDriverOperation>(d.Get()).Get()), S_OK) << name;
        // The outputs start away from the expected results, so a getter that returned S_OK without
        // writing would be noticed.
        double range = -1;
        VARIANT_BOOL enabled = VARIANT_TRUE;
        LONG count = -1;
        EXPECT_EQ(first->get_Range(&range), S_OK);
        EXPECT_EQ(range, 0.0) << name;
        EXPECT_EQ(last->get_Range(&range), S_OK);
        EXPECT_EQ(range, 0.0) << name;
        EXPECT_EQ(line->get_OutputEnabled(&enabled), S_OK);
        EXPECT_EQ(enabled, VARIANT_FALSE) << name;
        EXPECT_EQ(As<IKelvixArm>(d.Get())->get_ArmCount(&count), S_OK);
        EXPECT_EQ(count, 0) << name;
    }
}

// These getters answer with constants under simulation rather than with a stored value, which is
// why some read VARIANT_TRUE although nothing was put before.
TEST_F(FrameTest, SimulatedFixedAnswersAndNoEffectPuts) {
    ComPtr<IIviDriver> d = NewSimulatedDriver();
    VARIANT_BOOL b = 0;
    LONG l = -1;
    ASSERT_EQ(As<IKelvixTime>(d.Get())->get_IsMaster(&b), S_OK);
    EXPECT_EQ(b, VARIANT_TRUE);
    ASSERT_EQ(As<IKelvixTime>(d.Get())->get_UTCOffset(&l), S_OK);
    EXPECT_EQ(l, 0);
    ASSERT_EQ(As<IKelvixSystem>(d.Get())->get_FanRunning(&b), S_OK);
    EXPECT_EQ(b, VARIANT_TRUE);
    ASSERT_EQ(As<IKelvixSelfCalibration>(d.Get())->get_Running(&b), S_OK);
    EXPECT_EQ(b, VARIANT_FALSE);
    ASSERT_EQ(As<IKelvixSelfCalibration>(d.Get())->get_StoredDataExists(&b), S_OK);
    EXPECT_EQ(b, VARIANT_TRUE);
    BStr model;
    ASSERT_EQ(As<IKelvix2Platform>(d.Get())->get_Model(model.Out()), S_OK);
    // The simulated model is an allocated string of length 0 and not a null BSTR, two cases that a
    // length test alone cannot tell apart.
    ASSERT_FALSE(model.IsNull());
    EXPECT_EQ(model.Length(), 0u);
    // Puts without a simulated store still report success; the timer put accepts even -1.0.
    EXPECT_EQ(As<IKelvix2Platform>(d.Get())->put_ConnectionTimout(5000), S_OK);
    EXPECT_EQ(As<IKelvixTrigger2>(d.Get())->put_TriggerSourceTimer(-1.0), S_OK);
}

// The driver class with a few implementations replaced by recorders, and a
// session that needs no instrument library when not simulating, so that a
// test sees which calls the frame hands on to their implementation.
class ProbeKelvix : public Kelvix {
public:
    // Filled in call order, so comparing it with an expected list checks the order as well as the
    // set of calls.
    std::vector<std::string> reached;

    HRESULT IKelvixArm_get_ArmCount(LONG* val) override { return Reach("get_ArmCount", val); }
    HRESULT IKelvixArm_get_Immediate(VARIANT_BOOL* val) override { return Reach("get_Immediate", val); }
    HRESULT IKelvixTime_get_IsMaster(VARIANT_BOOL* val) override { return Reach("get_IsMaster", val); }
    HRESULT IKelvix2Platform_put_ConnectionTimout(LONG) override { return Reach("put_ConnectionTimout"); }
    HRESULT IKelvixSystem_put_LXIDomain(LONG) override { return Reach("put_LXIDomain"); }
    HRESULT IKelvixMeasurement_Initiate() override { return Reach("Initiate"); }

protected:
    // Both hooks simply succeed, which lets Initialize complete with Simulate=false although no
    // instrument is there.
    HRESULT OpenIoHook() noexcept override { return S_OK; }
    HRESULT IdentityHook() noexcept override { return S_OK; }

private:
    // Writes 3 and then records the call through the overload without an output. Simulation
    // answers 0 or VARIANT_TRUE for the members whose output is compared, so a 3 shows that the
    // implementation supplied the value.
    template <class V>
    HRESULT Reach(const char* member, V* val) {
        *val = 3;
        return Reach(member);
    }
    HRESULT Reach(const char* member) {
        reached.emplace_back(member);
        return S_OK;
    }
};

// The same six calls run once with simulation and once without. With it, only get_Immediate and
// Initiate reach the recorder, get_ArmCount gives the stored 0 and get_IsMaster the fixed
// VARIANT_TRUE. Without it, all six are recorded in order and both outputs are 3.
TEST_F(FrameTest, OnlyTheListedMembersTakeTheSimulatedPath) {
    struct Case {
        const char* options;
        std::vector<std::string> reached;
        LONG count;           // stored value, or the implementation's answer
        VARIANT_BOOL master;  // fixed answer, or the implementation's answer
    };
    const Case cases[] = {
        {"Simulate=true", {"get_Immediate", "Initiate"}, 0, VARIANT_TRUE},
        {"Simulate=false",
         {"get_ArmCount", "get_Immediate", "get_IsMaster", "put_ConnectionTimout", "put_LXIDomain", "Initiate"},
         3,
         3},
    };
    for (const Case& c : cases) {
        ComPtr<IIviDriver> d;
        // The recording class is created directly, and Initialize is then called through the
        // normal interface so that the option text selects the path.
        ASSERT_EQ(com::CreateComObject<ProbeKelvix>(nullptr, IID_IIviDriver, reinterpret_cast<void**>(d.GetAddressOf())),
                  S_OK);
        BStr res = Text("Probe"), opt = Text(c.options);
        ASSERT_EQ(d->Initialize(res.Get(), VARIANT_FALSE, VARIANT_FALSE, opt.Get()), S_OK) << c.options;
        LONG count = -1;
        VARIANT_BOOL immediate = 0, master = 0;
        EXPECT_EQ(As<IKelvixArm>(d.Get())->get_ArmCount(&count), S_OK);
        EXPECT_EQ(As<IKelvixArm>(d.Get())->get_Immediate(&immediate), S_OK);
        EXPECT_EQ(As<IKelvixTime>(d.Get())->get_IsMaster(&master), S_OK);
        EXPECT_EQ(As<IKelvix2Platform>(d.Get())->put_ConnectionTimout(5000), S_OK);
        // 7 lies inside the accepted range, so the range test cannot be what keeps this call from
        // the implementation.
        EXPECT_EQ(As<IKelvixSystem>(d.Get())->put_LXIDomain(7), S_OK);
        EXPECT_EQ(As<IKelvixMeasurement>(d.Get())->Initiate(), S_OK);
        // DriverOf returns the base type; the cast down works because the object was created as a
        // ProbeKelvix.
        EXPECT_EQ(dynamic_cast<ProbeKelvix*>(DriverOf(d.Get()))->reached, c.reached) << c.options;
        EXPECT_EQ(count, c.count) << c.options;
        EXPECT_EQ(master, c.master) << c.options;
        // get_Immediate has no simulated answer, so it gives the recorder's 3 in both rounds.
        EXPECT_EQ(immediate, 3) << c.options;
    }
}

// Both limits are inclusive: 0 and 255 pass, while -1 and 256 are refused. Unlike put_ArmCount,
// this put is tested even under simulation.
TEST_F(FrameTest, LxiDomainIsRangeTestedWhileRangeCheckingIsOn) {
    ComPtr<IIviDriver> d = NewSimulatedDriver();
    auto system = As<IKelvixSystem>(d.Get());
    struct Case {
        LONG value;
        HRESULT hr;
    };
    // The order matters for the check after the loop: the two accepted values come first, so 255
    // is the last one stored before the refusals.
    for (Case c : {Case{0, S_OK}, Case{255, S_OK}, Case{-1, MessageHresult(MessageId::InvalidValue)}, Case{256, MessageHresult(MessageId::InvalidValue)}}) {
        EXPECT_EQ(system->put_LXIDomain(c.value), c.hr) << c.value;
        if (FAILED(c.hr)) {
            EXPECT_EQ(TakeErrorInfo().description, "Kelvix: Invalid value '" + std::to_string(c.value) +
                                                       "' for method 'put_LXIDomain', parameter 'val'.");
        }
    }
    LONG v = -1;
    ASSERT_EQ(system->get_LXIDomain(&v), S_OK);
    EXPECT_EQ(v, 255) << "a refused value is not stored";

    ComPtr<IIviDriver> unchecked = NewSimulatedDriver("Simulate=true, RangeCheck=false");
    EXPECT_EQ(As<IKelvixSystem>(unchecked.Get())->put_LXIDomain(256), S_OK);
}

// Each way out of a call has to remove the entry it pushed, or the depth would grow with each
// failure. The calls cover refusal, failed initialisation, null pointer, failing implementation,
// range error and success.
TEST_F(FrameTest, CallContextStackIsEmptyAfterEveryKindOfCall) {
    ComPtr<IIviDriver> d = NewDriver();
    CDriver* core = DriverOf(d.Get());
    ASSERT_NE(core, nullptr);
    LONG v = 0;
    As<IKelvixArm>(d.Get())->get_ArmCount(&v);            // refused: not initialised
    EXPECT_EQ(core->CallDepth(), 0u);
    BStr res = Text("X"), opt = Text("Simulate=maybe");
    EXPECT_EQ(d->Initialize(res.Get(), VARIANT_FALSE, VARIANT_FALSE, opt.Get()), MessageHresult(MessageId::UnknownOptionValue));
    EXPECT_EQ(core->CallDepth(), 0u);
    // The failed Initialize leaves the object usable, so a second attempt with a valid option
    // succeeds on the same driver.
    opt = Text("Simulate=true");
    ASSERT_EQ(d->Initialize(res.Get(), VARIANT_FALSE, VARIANT_FALSE, opt.Get()), S_OK);
    As<IKelvixArm>(d.Get())->get_ArmCount(nullptr);       // null pointer
    EXPECT_EQ(As<IIviDriverUtility>(d.Get())->LockObject(), MessageHresult(MessageId::MethodNotSupported));  // implementation fails
    As<IKelvixSystem>(d.Get())->put_LXIDomain(999);       // range test
    As<IKelvixArm>(d.Get())->get_ArmCount(&v);            // simulated success
    EXPECT_EQ(core->CallDepth(), 0u);
    const CMethodDescriptor* top = nullptr;
    // With no call in progress there is no current context, and asking for one fails instead of
    // handing out a stale entry.
    EXPECT_EQ(core->GetCurrentCallContext(&top), E_FAIL);
}

TEST_F(FrameTest, SucceedingCallClearsTheErrorInfo) {
    ComPtr<IIviDriver> d = NewSimulatedDriver();
    LONG v = 0;
    // The error is deliberately not taken here. If it were, its absence at the end would say
    // nothing about the successful call in between.
    ASSERT_EQ(As<IKelvixSystem>(d.Get())->put_LXIDomain(-5), MessageHresult(MessageId::InvalidValue));
    ASSERT_EQ(As<IKelvixArm>(d.Get())->get_ArmCount(&v), S_OK);
    EXPECT_FALSE(TakeErrorInfo().present);
}

// Instances created on their own are not tied to a driver and refuse calls. Attach connects them
// to the initialised driver, after which each keeps its own values: 2.5 put on the first leaves
// the second reading 0.0.
TEST_F(FrameTest, RepeatedCapabilityInstancesKeepTheirOwnSimulatedValues) {
    ComPtr<IIviDriver> d = NewSimulatedDriver();
    ComPtr<IKelvixChannel> ch0, ch1;
    ASSERT_EQ(CreateRepCapInstance(CLSID_KelvixChannel, IID_IKelvixChannel, reinterpret_cast<void**>(ch0.GetAddressOf())), S_OK);
    ASSERT_EQ(CreateRepCapInstance(CLSID_KelvixChannel, IID_IKelvixChannel, reinterpret_cast<void**>(ch1.GetAddressOf())), S_OK);

    double range = -1;
    EXPECT_EQ(ch0->get_Range(&range), MessageHresult(MessageId::NotInitialized)) << "a detached instance refuses calls";
    ErrorInfo e = TakeErrorInfo();
    EXPECT_EQ(e.description, kNotInitialized);
    EXPECT_EQ(e.guid, IID_IKelvixChannel);

    CDriver* core = DriverOf(d.Get());
    // The driver object is passed for both leading arguments, followed by the instance's name and
    // its index.
    RepCapOf(ch0.Get())->Attach(core, core, "Channel0", 0);
    RepCapOf(ch1.Get())->Attach(core, core, "Channel1", 1);
    ASSERT_EQ(ch0->put_Range(2.5), S_OK);
    ASSERT_EQ(ch0->get_Range(&range), S_OK);
    EXPECT_EQ(range, 2.5);
    ASSERT_EQ(ch1->get_Range(&range), S_OK);
    EXPECT_EQ(range, 0.0);
    // A second interface of the same instance, which works through the same attachment.
    auto ch0v2 = As<IKelvixChannel2>(ch0.Get());
    ASSERT_EQ(ch0v2->put_OtdEnabled(VARIANT_TRUE), S_OK);
    VARIANT_BOOL otd = 0;
    ASSERT_EQ(ch0v2->get_OtdEnabled(&otd), S_OK);
    EXPECT_EQ(otd, VARIANT_TRUE);
    EXPECT_EQ(core->CallDepth(), 0u);

    // Detaching returns the instance to its refusing state even though the driver is still
    // initialised, as the last check shows. It is done while the driver object is still alive.
    RepCapOf(ch0.Get())->Detach();
    RepCapOf(ch1.Get())->Detach();
    EXPECT_EQ(ch0->get_Range(&range), MessageHresult(MessageId::NotInitialized));
}

}  // namespace
}  // namespace kvx::test
