// The repeated-capability collections of a driver object: instances built
// with the session and detached at its end, Count and Name of every
// collection, Item name resolution (trimming, case, virtual and qualified
// names, unknown names) and the particulars of the source collections.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "../config/store_fixture.h"
#include "com/repcaps.h"
#include "emulator/kvxhw_emu.h"
#include "support/message_codes.h"

namespace kvx::test {
namespace {

// One collection interface of the driver object, seen generically.
struct Collection {
    const char* label;
    std::function<HRESULT(IUnknown*, LONG*)> count;
    std::function<HRESULT(IUnknown*, LONG, BSTR*)> name;
    std::function<HRESULT(IUnknown*, BSTR, IUnknown**)> item;
};

// Binds one collection interface and its item interface to the three calls. The lambdas capture
// nothing, so the result is tied to no driver and can be a file-wide constant.
template <class Itf, class ItemItf>
Collection Of(const char* label) {
    return {label,
            [](IUnknown* d, LONG* v) { return As<Itf>(d)->get_Count(v); },
            [](IUnknown* d, LONG i, BSTR* v) { return As<Itf>(d)->get_Name(i, v); },
            [](IUnknown* d, BSTR n, IUnknown** v) {
                // get_Item needs a pointer of the exact item type, which is then converted to
                // IUnknown. It starts null and is copied out whatever the result, so after a
                // failure the caller gets null unless get_Item wrote something else.
                ItemItf* out = nullptr;
                HRESULT hr = As<Itf>(d)->get_Item(n, &out);
                *v = out;
                return hr;
            }};
}

const Collection kArmSources = Of<IKelvixArmSources, IKelvixArmSource>("IKelvixArmSources");
const Collection kLxiArmSources = Of<IIviLxiSyncArmSources, IIviLxiSyncArmSource>("IIviLxiSyncArmSources");
const Collection kArmAlarms = Of<IIviLxiSyncArmAlarms, IIviLxiSyncArmAlarm>("IIviLxiSyncArmAlarms");
const Collection kTriggerSources = Of<IKelvixTriggerSources, IKelvixTriggerSource>("IKelvixTriggerSources");
const Collection kLxiTriggerSources =
    Of<IIviLxiSyncTriggerSources, IIviLxiSyncTriggerSource>("IIviLxiSyncTriggerSources");
const Collection kTriggerAlarms = Of<IIviLxiSyncTriggerAlarms, IIviLxiSyncTriggerAlarm>("IIviLxiSyncTriggerAlarms");
const Collection kEvents = Of<IIviLxiSyncEvents, IIviLxiSyncEvent>("IIviLxiSyncEvents");
const Collection kDigitalIO = Of<IKelvixDigitalIOChannels, IKelvixDigitalIOChannel>("IKelvixDigitalIOChannels");
const Collection kTriggerBus = Of<IKelvixTriggerBusChannels, IKelvixTriggerBusChannel>("IKelvixTriggerBusChannels");

constexpr const char* kUnknownName = "Kelvix: Unknown physical repeated capability selector.";

std::string InstanceName(IUnknown* instance) {
    CRepCap* node = RepCapOf(instance);
    return node != nullptr ? node->Name() : "<none>";
}

// The helpers reduce a call to one string, either the instance name or the error description, so a
// table row can state success and failure in the same column.
class CollectionsTest : public StoreTest {
protected:
    static std::string NameAt(const Collection& c, IUnknown* d, LONG index) {
        BStr name;
        EXPECT_EQ(c.name(d, index, name.Out()), S_OK) << c.label << " " << index;
        return name.ToUtf8();
    }
    // The name of the instance Item hands out, or the error text.
    static std::string ItemName(const Collection& c, IUnknown* d, const char* text) {
        BStr name = Text(text);
        IUnknown* raw = nullptr;
        HRESULT hr = c.item(d, name.Get(), &raw);
        ComPtr<IUnknown> item;
        // Attach takes over the reference that Item returned without adding another. It comes
        // before the failure check so that the pointer is owned on both paths.
        item.Attach(raw);
        if (FAILED(hr)) return TakeErrorInfo().description;
        return InstanceName(item.Get());
    }
    // Item through the helper the area code uses, for any kind.
    static std::string Resolve(IUnknown* d, RepCapKind kind, const char* text) {
        BStr name = Text(text);
        ComPtr<IUnknown> item;
        HRESULT hr = RepCapItem(*DriverOf(d), kind, name.Get(), IID_IUnknown, reinterpret_cast<void**>(item.GetAddressOf()));
        if (FAILED(hr)) return TakeErrorInfo().description;
        return InstanceName(item.Get());
    }
};

TEST_F(CollectionsTest, CountsOfEveryCollection) {
    ComPtr<IIviDriver> d = NewSimulatedDriver();
    // The 24 sources are three groups of eight: LXI0 to LXI7, LAN0 to LAN7 and DIO0 to DIO7. The
    // IIviLxiSync trigger sources add INT and ALARM0, which makes 26.
    const std::pair<const Collection*, LONG> expected[] = {
        {&kArmSources, 24}, {&kLxiArmSources, 24},     {&kArmAlarms, 1}, {&kTriggerSources, 24}, {&kLxiTriggerSources, 26},
        {&kTriggerAlarms, 1}, {&kEvents, 0}, {&kDigitalIO, 8}, {&kTriggerBus, 8}};
    for (const auto& [c, count] : expected) {
        // Starts at -1 so that a call that leaves it alone cannot pass for the zero events.
        LONG n = -1;
        ASSERT_EQ(c->count(d.Get(), &n), S_OK) << c->label;
        EXPECT_EQ(n, count) << c->label;
    }
}

// 51 channel slots whatever the model, simulated or live.
TEST_F(CollectionsTest, FiftyOneChannelsWhateverTheModel) {
    const EmulatedInstrument instrument;
    for (const char* model : {"QM-1", "QN-2"}) {
        ASSERT_EQ(kvxhw_emu_set(instrument.Resource(), "model", model), 0);
        const std::string simulated = std::string("Simulate=true, DriverSetup=Model=") + model;
        for (const std::string& options : {simulated, std::string()}) {
            ComPtr<IIviDriver> d = NewDriver();
            ASSERT_EQ(Init(d.Get(), instrument.Resource(), options), S_OK) << options;
            // Confirms that the session really took the model, or the count below would say
            // nothing about that model.
            EXPECT_EQ(DriverOf(d.Get())->InstrumentModel(), model);
            const auto* channels = RepCapInstances(*DriverOf(d.Get()), RepCapKind::Channel);
            ASSERT_NE(channels, nullptr);
            // Channels are numbered from 0, so 51 of them end at Channel50, and the position in
            // the list equals the number in the name.
            ASSERT_EQ(channels->size(), 51u) << model << " " << options;
            EXPECT_EQ(channels->back().node->Name(), "Channel50");
            EXPECT_EQ(channels->back().node->Index(), 50);
            EXPECT_EQ((*channels)[47].node->Name(), "Channel47");
            ASSERT_EQ(d->Close(), S_OK);
        }
    }
}

TEST_F(CollectionsTest, NamesByOneBasedIndex) {
    ComPtr<IIviDriver> d = NewSimulatedDriver();
    const std::tuple<const Collection*, LONG, const char*> cases[] = {
        {&kArmSources, 1, "LXI0"},        {&kArmSources, 9, "LAN0"},         {&kLxiArmSources, 24, "DIO7"},
        {&kLxiTriggerSources, 25, "INT"}, {&kLxiTriggerSources, 26, "ALARM0"}, {&kTriggerSources, 24, "DIO7"},
        {&kArmAlarms, 1, "ALARM0"},       {&kTriggerAlarms, 1, "ALARM0"},    {&kDigitalIO, 8, "DIO7"},
        {&kTriggerBus, 1, "LXI0"}};
    for (const auto& [c, index, name] : cases) EXPECT_EQ(NameAt(*c, d.Get(), index), name) << c->label;
}

TEST_F(CollectionsTest, NameOutsideTheCollectionIsAnInvalidIndex) {
    ComPtr<IIviDriver> d = NewSimulatedDriver();
    // Probes both ends: 0 and -1 below the first index, and one past the last, such as 25 for the
    // 24 arm sources. Indexes 25 and 26 are INT and ALARM0 in the IIviLxiSync view, yet invalid
    // for IKelvixTriggerSources.
    const std::tuple<const Collection*, LONG> cases[] = {
        {&kArmSources, 0}, {&kArmSources, 25}, {&kEvents, 1}, {&kDigitalIO, -1}, {&kTriggerSources, 25},
        {&kTriggerSources, 26}, {&kTriggerSources, 27}, {&kLxiTriggerSources, 27}};
    for (const auto& [c, index] : cases) {
        BStr name;
        EXPECT_EQ(c->name(d.Get(), index, name.Out()), MessageHresult(MessageId::InvalidValue)) << c->label << " " << index;
        EXPECT_TRUE(name.IsNull());
        EXPECT_EQ(TakeErrorInfo().description, "Kelvix: Invalid value '" + std::to_string(index) +
                                                   "' for method 'get_Name', parameter 'Index'.")
            << c->label;
    }
}

TEST_F(CollectionsTest, ItemResolution) {
    ComPtr<IIviDriver> d = NewSimulatedDriver();
    // Outer blanks and letter case do not matter, but an inner blank does, as in DIO 1. The part
    // before !! is dropped whatever it says, so Anything!!DIO2 finds DIO2, while LXI3!! has no
    // name left after the marks. A blank selector finds ALARM0 in the arm alarms, which hold a
    // single instance. INT and ALARM0 are unknown to IKelvixTriggerSources, just as its count of
    // 24 leaves them out.
    const std::tuple<const Collection*, const char*, const char*> cases[] = {
        {&kTriggerBus, " lxi3\t", "LXI3"},
        {&kTriggerBus, "LXI8", kUnknownName},
        {&kTriggerBus, "", kUnknownName},
        {&kArmAlarms, "", "ALARM0"},
        {&kArmAlarms, "  ", "ALARM0"},
        {&kTriggerAlarms, "alarm0", "ALARM0"},
        {&kArmSources, "lan7", "LAN7"},
        {&kLxiTriggerSources, "TriggerSource!!lxi3", "LXI3"},
        {&kLxiTriggerSources, "Anything!!DIO2", "DIO2"},
        {&kLxiTriggerSources, "int", "INT"},
        {&kLxiTriggerSources, "LXI3!!", kUnknownName},
        {&kTriggerSources, "ALARM0", kUnknownName},
        {&kTriggerSources, "Int", kUnknownName},
        {&kTriggerSources, "LXI7", "LXI7"},
        {&kEvents, "", kUnknownName},
        {&kDigitalIO, "DIO 1", kUnknownName},
    };
    for (const auto& [c, text, expected] : cases)
        EXPECT_EQ(ItemName(*c, d.Get(), text), expected) << c->label << " '" << text << "'";

    // The number is matched as text, not as a value: Channel05 is unknown although Channel5
    // exists. Channel51 is the first number past the end.
    const std::tuple<RepCapKind, const char*, const char*> channels[] = {
        {RepCapKind::Channel, "  channel5 ", "Channel5"},
        {RepCapKind::Channel, "CHANNEL50", "Channel50"},
        {RepCapKind::Channel, "Channel51", kUnknownName},
        {RepCapKind::Channel, "Channel05", kUnknownName},
        {RepCapKind::Channel, "", kUnknownName},
    };
    for (const auto& [kind, text, expected] : channels) EXPECT_EQ(Resolve(d.Get(), kind, text), expected) << text;
}

TEST_F(CollectionsTest, ItemAnswersTheRequestedInterface) {
    ComPtr<IIviDriver> d = NewSimulatedDriver();
    BStr name = Text("LAN1");
    ComPtr<IKelvixArmSource> kelvix;
    ComPtr<IIviLxiSyncArmSource> lxi;
    ASSERT_EQ(As<IKelvixArmSources>(d.Get())->get_Item(name.Get(), kelvix.GetAddressOf()), S_OK);
    ASSERT_EQ(As<IIviLxiSyncArmSources>(d.Get())->get_Item(name.Get(), lxi.GetAddressOf()), S_OK);
    EXPECT_EQ(RepCapOf(kelvix.Get()), RepCapOf(lxi.Get())) << "one instance behind both interfaces";
    // Index() counts from 0: LXI0 to LXI7 take 0 to 7 and LAN0 takes 8, so LAN1 is 9. get_Name
    // would need 10 for the same instance.
    EXPECT_EQ(RepCapOf(kelvix.Get())->Index(), 9);
}

// Virtual names of the session and qualified names its software module publishes.
TEST_F(CollectionsTest, VirtualAndPublishedNames) {
    // The PhysicalName entries change how get_Name spells two instances. The VirtualName entries
    // add aliases, one of which hides the real LAN5 behind LAN9, a source that does not exist. The
    // range maps ch1 to ch3 onto Channel0 to Channel2. The store has to be written before Init
    // looks up Bench.
    WriteStore(
        "<SoftwareModules><SoftwareModule name=\"kvx\"><PhysicalNames>"
        "<PhysicalName name=\"TriggerSource!!LXI0\" rcName=\"TriggerSource\"/>"
        "<PhysicalName name=\"DigitalIOChannel!!DIO3\" rcName=\"DigitalIOChannel\"/>"
        "</PhysicalNames></SoftwareModule></SoftwareModules>"
        "<DriverSessions><DriverSession name=\"Bench\" softwareModule=\"kvx\" simulate=\"true\"><VirtualNames>"
        "<VirtualName name=\"MyLan\" mapTo=\"LAN2\"/>"
        "<VirtualName name=\"LAN5\" mapTo=\"LAN9\"/>"
        "<VirtualName name=\"Hot\" mapTo=\"TriggerSource!!INT\"/>"
        "<VirtualName name=\"ch\" mapTo=\"Channel\"><Range min=\"1\" max=\"3\" startingPhysicalIndex=\"0\"/></VirtualName>"
        "</VirtualNames></DriverSession></DriverSessions>");
    ComPtr<IIviDriver> d = NewDriver();
    ASSERT_EQ(Init(d.Get(), "Bench"), S_OK);

    EXPECT_EQ(NameAt(kLxiTriggerSources, d.Get(), 1), "TriggerSource!!LXI0");
    EXPECT_EQ(NameAt(kTriggerSources, d.Get(), 2), "LXI1");
    EXPECT_EQ(NameAt(kArmSources, d.Get(), 1), "LXI0") << "published for another repeated capability";
    EXPECT_EQ(NameAt(kDigitalIO, d.Get(), 4), "DigitalIOChannel!!DIO3");

    // Hot leads to INT, so it fails for IKelvixTriggerSources, which has no INT. LAN5 is mapped to
    // the missing LAN9: the IKelvix collection reports an unknown selector, the IIviLxiSync ones
    // an unsupported feature with the caller's own spelling. With a trailing blank the IIviLxiSync
    // arm sources give the unknown-selector text instead.
    const std::tuple<const Collection*, const char*, const char*> cases[] = {
        {&kLxiArmSources, "mylan", "LAN2"},
        {&kArmSources, " MYLAN ", "LAN2"},
        {&kLxiTriggerSources, "hot", "INT"},
        {&kTriggerSources, "hot", kUnknownName},
        {&kArmSources, "LAN5", kUnknownName},
        {&kLxiArmSources, "LAN5", "Kelvix: Does not support this class-compliant feature: item LAN5"},
        {&kLxiTriggerSources, "lan5", "Kelvix: Does not support this class-compliant feature: item lan5"},
        {&kLxiArmSources, "LAN5 ", kUnknownName},
    };
    for (const auto& [c, text, expected] : cases)
        EXPECT_EQ(ItemName(*c, d.Get(), text), expected) << c->label << " '" << text << "'";
    // The range starts at 1 and its physical index at 0, so ch3 becomes 0 + (3 - 1) = 2. ch4 lies
    // past the maximum of 3.
    EXPECT_EQ(Resolve(d.Get(), RepCapKind::Channel, "CH3"), "Channel2");
    EXPECT_EQ(Resolve(d.Get(), RepCapKind::Channel, "ch4"), kUnknownName);
    ASSERT_EQ(d->Close(), S_OK);

    // The next session's module publishes nothing: no name stays qualified.
    WriteStore("<SoftwareModules><SoftwareModule name=\"kvx\"/></SoftwareModules>");
    // The same driver object is used again, so names kept from the closed session would show here.
    // The new store no longer defines Bench, and simulation is asked for in the options.
    ASSERT_EQ(Init(d.Get(), "Bench", "Simulate=true"), S_OK);
    EXPECT_EQ(NameAt(kLxiTriggerSources, d.Get(), 1), "LXI0");
    EXPECT_EQ(ItemName(kLxiArmSources, d.Get(), "mylan"), kUnknownName);
}

TEST_F(CollectionsTest, WithoutASession) {
    ComPtr<IIviDriver> d = NewDriver();
    IUnknown* raw = reinterpret_cast<IUnknown*>(1);
    BStr empty = Text("");
    // The class-compliant Item members run before Initialize; there is nothing to find.
    EXPECT_EQ(kArmAlarms.item(d.Get(), empty.Get(), &raw), E_UNEXPECTED);
    EXPECT_EQ(raw, nullptr);
    EXPECT_EQ(kLxiTriggerSources.item(d.Get(), empty.Get(), &raw), E_UNEXPECTED);
    LONG n = -1;
    EXPECT_EQ(kArmSources.count(d.Get(), &n), MessageHresult(MessageId::NotInitialized));
    EXPECT_EQ(TakeErrorInfo().description, kNotInitialized);
    EXPECT_EQ(RepCapInstances(*DriverOf(d.Get()), RepCapKind::Channel), nullptr);
}

// These tests keep pointers to instances beyond the end of their session. The objects stay alive
// through those references but lose their link to the driver, and their calls then answer
// NotInitialized.
class DetachTest : public CollectionsTest {
protected:
    static ComPtr<IKelvixTriggerBusChannel> Line(IIviDriver* d, const char* name) {
        BStr text = Text(name);
        ComPtr<IKelvixTriggerBusChannel> line;
        EXPECT_EQ(As<IKelvixTriggerBusChannels>(d)->get_Item(text.Get(), line.GetAddressOf()), S_OK);
        return line;
    }
    // The index is the position in the list, from 0 to 50. Without a session there is no list and
    // the result is an empty pointer, which the tests assert on before use.
    static ComPtr<IKelvixChannel> Channel(IIviDriver* d, int index) {
        const auto* list = RepCapInstances(*DriverOf(d), RepCapKind::Channel);
        ComPtr<IKelvixChannel> channel;
        if (list != nullptr)
            (*list)[index].object->QueryInterface(IID_IKelvixChannel, reinterpret_cast<void**>(channel.GetAddressOf()));
        return channel;
    }
    static void ExpectDetached(IKelvixChannel* channel) {
        double range = -1;
        EXPECT_EQ(channel->get_Range(&range), MessageHresult(MessageId::NotInitialized));
        EXPECT_EQ(TakeErrorInfo().description, kNotInitialized);
        EXPECT_FALSE(RepCapOf(channel)->Attached());
    }
};

TEST_F(DetachTest, CloseDetachesAndInitializeBuildsAfresh) {
    ComPtr<IIviDriver> d = NewSimulatedDriver();
    ComPtr<IKelvixChannel> old = Channel(d.Get(), 5);
    ASSERT_TRUE(old);
    // A value other than 0.0 is stored so that the later read can tell a new instance from a
    // reused one.
    ASSERT_EQ(old->put_Range(2.5), S_OK);
    ComPtr<IKelvixTriggerBusChannel> line = Line(d.Get(), "LXI2");
    ASSERT_EQ(d->Close(), S_OK);
    ExpectDetached(old.Get());
    EXPECT_FALSE(RepCapOf(line.Get())->Attached());
    EXPECT_EQ(RepCapInstances(*DriverOf(d.Get()), RepCapKind::Channel), nullptr);

    ASSERT_EQ(Init(d.Get(), "SimulatedKelvix", "Simulate=true"), S_OK);
    ComPtr<IKelvixChannel> fresh = Channel(d.Get(), 5);
    ASSERT_TRUE(fresh);
    // The old instance is still held, so its node cannot have been freed and its address reused,
    // which makes different addresses proof of a new instance.
    EXPECT_NE(RepCapOf(fresh.Get()), RepCapOf(old.Get()));
    double range = -1;
    ASSERT_EQ(fresh->get_Range(&range), S_OK);
    EXPECT_EQ(range, 0.0) << "a new instance starts with fresh simulated values";
    ExpectDetached(old.Get());
    ASSERT_EQ(d->Close(), S_OK);
}

TEST_F(DetachTest, FailedInitializeLeavesNoInstances) {
    const EmulatedInstrument instrument;
    // Makes kvxhw_reset fail on the emulated instrument, so Initialize ends with ResetFailed and
    // the test can look at what it leaves behind.
    ASSERT_EQ(kvxhw_emu_fail(instrument.Resource(), "kvxhw_reset", -1, 1), 0);
    ComPtr<IIviDriver> d = NewDriver();
    ASSERT_EQ(Init(d.Get(), instrument.Resource(), "", false, true), MessageHresult(MessageId::ResetFailed));
    EXPECT_EQ(RepCapInstances(*DriverOf(d.Get()), RepCapKind::Channel), nullptr);
    ComPtr<IKelvixTriggerBusChannel> none;
    BStr name = Text("LXI0");
    EXPECT_EQ(As<IKelvixTriggerBusChannels>(d.Get())->get_Item(name.Get(), none.GetAddressOf()), MessageHresult(MessageId::NotInitialized));
}

TEST_F(DetachTest, ReleasingTheDriverDetachesHeldInstances) {
    ComPtr<IIviDriver> d = NewSimulatedDriver();
    ComPtr<IKelvixChannel> channel = Channel(d.Get(), 0);
    ComPtr<IKelvixTriggerBusChannel> line = Line(d.Get(), "LXI0");
    ASSERT_TRUE(channel);
    d.Reset();  // the last reference, without Close
    // The channel and line references do not keep the driver alive, so its release detaches them
    // just as Close does.
    ExpectDetached(channel.Get());
    VARIANT_BOOL state = VARIANT_TRUE;
    EXPECT_EQ(line->get_InputState(&state), MessageHresult(MessageId::NotInitialized));
}

// Calls on an instance racing with the release of the driver object's last
// reference end either before it or as calls on a detached instance.
TEST_F(DetachTest, ReleaseWhileAnInstanceIsInUse) {
    // The moment of release relative to a running call can differ from round to round, so the race
    // is tried twenty times.
    for (int round = 0; round < 20; ++round) {
        ComPtr<IIviDriver> d = NewSimulatedDriver();
        ComPtr<IKelvixChannel> channel = Channel(d.Get(), 1);
        ASSERT_TRUE(channel);
        std::atomic<bool> started{false};
        std::atomic<int> unexpected{0};
        std::thread user([&] {
            if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return;
            // Runs until the detached answer arrives, so the loop ends only once the release has
            // taken effect. Before that, a result other than S_OK is counted as unexpected.
            for (;;) {
                double range = 0;
                HRESULT hr = channel->get_Range(&range);
                // Set after a finished call, so the driver is not released until the worker has
                // used the instance at least once.
                started = true;
                if (hr == MessageHresult(MessageId::NotInitialized)) break;
                if (hr != S_OK) ++unexpected;
            }
            CoUninitialize();
        });
        while (!started) std::this_thread::yield();
        d.Reset();
        // The worker uses the channel and the counters by reference, so it has to finish before
        // they are read and go out of scope.
        user.join();
        EXPECT_EQ(unexpected.load(), 0);
    }
}

}  // namespace
}  // namespace kvx::test
