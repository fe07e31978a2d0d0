// Channels in a simulated session: the scan list lives in the driver's cache
// alone, channel properties in each instance's own store, and the array
// methods fill those stores after the same checks as live.
#include <functional>

#include "channels_fixture.h"

namespace kvx::test {
namespace {

// Each test gets its own fixture object from gtest and starts in a freshly opened simulated
// session, so stored values and scan lists don't carry over from one test to the next.
class ChannelsSimulatedTest : public ChannelsTest {
protected:
    void SetUp() override {
        ChannelsTest::SetUp();
        OpenSimulated();
    }
};

TEST_F(ChannelsSimulatedTest, TheScanListIsTheCacheAlone) {
    // Nothing is configured yet, so the simulated list starts empty.
    EXPECT_EQ(Query(), Numbers{});
    // Channel numbers run from 1 to 51. Configure drops 0 and 52 yet still succeeds, which leaves
    // {3, 9}. Append then adds only 4, since 3 is already a member, and Query returns the union in
    // ascending order.
    ASSERT_EQ(Configure({9, 3, 0, 52}), S_OK);
    ASSERT_EQ(Append({4, 3}), S_OK);
    EXPECT_EQ(Query(), (Numbers{3, 4, 9}));
    LONG length = 0;
    ASSERT_EQ(Driver().ScanListLength(&length), S_OK);
    EXPECT_EQ(length, 3);
    ASSERT_EQ(As<IIviDriverUtility>(driver_.Get())->Reset(), S_OK);
    EXPECT_EQ(Query(), Numbers{}) << "after Reset the simulated instrument reports an empty list";
}

TEST_F(ChannelsSimulatedTest, EnabledAndTypeAreStoredValuesUnlinkedToTheScanList) {
    // Channel number 1 belongs to the instance at index 0. It is now in the scan list, yet that
    // instance must still report its stored default of not enabled.
    ASSERT_EQ(Configure({1}), S_OK);
    auto first = Channel(0), second = Channel(1);
    // The starting values differ from the expected defaults, so a getter that returned S_OK
    // without writing its result would be caught.
    VARIANT_BOOL enabled = 1;
    KelvixChannelTypeEnum type = KelvixChannelTypeTC;
    ASSERT_EQ(first->get_Enabled(&enabled), S_OK);
    ASSERT_EQ(first->get_Type(&type), S_OK);
    EXPECT_EQ(enabled, VARIANT_FALSE);
    EXPECT_EQ(type, KelvixChannelTypeNone);
    ASSERT_EQ(second->put_Enabled(VARIANT_TRUE), S_OK);
    ASSERT_EQ(second->get_Enabled(&enabled), S_OK);
    EXPECT_EQ(enabled, VARIANT_TRUE);
    // Enabling channel number 2 through its instance changed only that instance's store. In a live
    // session the same put would alter the scan list.
    EXPECT_EQ(Query(), Numbers{1});
}

TEST_F(ChannelsSimulatedTest, CountIsTheNumberOfChannelInstances) {
    LONG count = 0;
    ASSERT_EQ(Channels()->get_Count(&count), S_OK);
    EXPECT_EQ(count, 51);
}

TEST_F(ChannelsSimulatedTest, ArrayMethodsStoreTheValueInEveryListedInstance) {
    // Numbers 1 and 51 are the two ends of the range and map to indexes 0 and 50. The repeated 1
    // checks that a duplicate is accepted here.
    com::SafeArrayHolder a = ChannelArray({1, 51, 1});
    SAFEARRAY* p = a.Get();
    ASSERT_EQ(Channels()->ConfigureRange(&p, 10.0), S_OK);
    ASSERT_EQ(Channels()->ConfigureSet0Limits(&p, -2.0, 3.0), S_OK);
    ASSERT_EQ(Channels()->ConfigureLinearCorrection(&p, 1.5, 0.5), S_OK);
    ASSERT_EQ(Channels()->ConfigureConversions(&p, KelvixEuConversionUser1), S_OK);
    ASSERT_EQ(Channels()->ConfigureOTDEnabled(&p, VARIANT_TRUE), S_OK);
    struct Expect {
        int index;
        double range, lower, upper, gain, offset;
        KelvixEuConversionEnum conversion;
        VARIANT_BOOL otd;
    };
    // The last row is channel number 2, which is not in the array and must keep its defaults. It
    // would also catch a number used directly as an index, because number 1 would then write to
    // index 1.
    const Expect cases[] = {
        {0, 10.0, -2.0, 3.0, 1.5, 0.5, KelvixEuConversionUser1, VARIANT_TRUE},
        {50, 10.0, -2.0, 3.0, 1.5, 0.5, KelvixEuConversionUser1, VARIANT_TRUE},
        {1, 0.0, 0.0, 0.0, 0.0, 0.0, KelvixEuConversionVoltage, VARIANT_FALSE},
    };
    for (const Expect& e : cases) {
        auto c = Channel(e.index);
        double range = -1, lower = -1, upper = -1, gain = -1, offset = -1;
        KelvixEuConversionEnum conversion{};
        // The value 1 is neither VARIANT_TRUE, which is -1, nor VARIANT_FALSE, so an unwritten
        // result cannot pass for either.
        VARIANT_BOOL otd = 1;
        ASSERT_EQ(c->get_Range(&range), S_OK);
        ASSERT_EQ(c->get_Set0LowerLimit(&lower), S_OK);
        ASSERT_EQ(c->get_Set0UpperLimit(&upper), S_OK);
        ASSERT_EQ(c->get_LinearCorrectionGain(&gain), S_OK);
        ASSERT_EQ(c->get_LinearCorrectionOffset(&offset), S_OK);
        ASSERT_EQ(c->get_Conversion(&conversion), S_OK);
        ASSERT_EQ(c->get_OtdEnabled(&otd), S_OK);
        // Exact comparison of doubles works here because the values are stored and handed back
        // without arithmetic.
        EXPECT_EQ(range, e.range) << e.index;
        EXPECT_EQ(lower, e.lower) << e.index;
        EXPECT_EQ(upper, e.upper) << e.index;
        EXPECT_EQ(gain, e.gain) << e.index;
        EXPECT_EQ(offset, e.offset) << e.index;
        EXPECT_EQ(conversion, e.conversion) << e.index;
        EXPECT_EQ(otd, e.otd) << e.index;
    }
}

TEST_F(ChannelsSimulatedTest, ChecksStillApplyButStoredPutsTakeAnyValue) {
    // Number 52 is one past the last channel. Configure drops such a number silently, but
    // ConfigureRange refuses the whole call and names the number in its message.
    com::SafeArrayHolder a = ChannelArray({52});
    SAFEARRAY* p = a.Get();
    EXPECT_EQ(Channels()->ConfigureRange(&p, 1.0), kInvalidValue);
    EXPECT_EQ(TakeErrorInfo().description, "Kelvix: Invalid value '52' for method 'ConfigureRange', parameter 'Channels'.");
    com::SafeArrayHolder ok = ChannelArray({2});
    p = ok.Get();
    // The array method checks the conversion even when simulating, while the put on an instance
    // below stores 99 unchecked and reads it back.
    EXPECT_EQ(Channels()->ConfigureConversions(&p, static_cast<KelvixEuConversionEnum>(11)), kInvalidValue);

    auto c = Channel(1);
    ASSERT_EQ(c->put_Conversion(static_cast<KelvixEuConversionEnum>(99)), S_OK);
    KelvixEuConversionEnum conversion{};
    ASSERT_EQ(c->get_Conversion(&conversion), S_OK);
    EXPECT_EQ(conversion, 99);
}

// ---- Item, Item2 and Name of the channel collection ------------------------------

TEST_F(ChannelsSimulatedTest, ItemResolvesChannelNames) {
    // A null instance marks a name that must not resolve; index is then unused.
    struct Case {
        const char* name;
        HRESULT hr;
        const char* instance;
        long index;
    };
    // Surrounding blanks and letter case are ignored, and for "Channel!!Channel7" the part after
    // the marks picks the instance. Channel51 fails because indexes end at 50, and Channel05
    // because a leading zero is not matched to Channel5.
    const Case cases[] = {
        {"Channel0", S_OK, "Channel0", 0},
        {"  channel5\t", S_OK, "Channel5", 5},
        {"CHANNEL50", S_OK, "Channel50", 50},
        {"Channel!!Channel7", S_OK, "Channel7", 7},
        {"Channel51", MessageHresult(MessageId::UnknownPhysicalIdentifier), nullptr, 0},
        {"", MessageHresult(MessageId::UnknownPhysicalIdentifier), nullptr, 0},
        {"Channel05", MessageHresult(MessageId::UnknownPhysicalIdentifier), nullptr, 0},
    };
    for (const Case& c : cases) {
        ComPtr<IKelvixChannel> one;
        ComPtr<IKelvixChannel2> two;
        BStr name = Text(c.name);
        EXPECT_EQ(Channels()->get_Item(name.Get(), one.GetAddressOf()), c.hr) << c.name;
        EXPECT_EQ(Channels()->get_Item2(name.Get(), two.GetAddressOf()), c.hr) << c.name;
        // A failed lookup must leave both pointers null. The description read here belongs to the
        // get_Item2 call, the later of the two.
        if (c.instance == nullptr) {
            EXPECT_FALSE(one);
            EXPECT_FALSE(two);
            EXPECT_EQ(TakeErrorInfo().description, "Kelvix: Unknown physical repeated capability selector.");
            continue;
        }
        ASSERT_TRUE(one && two) << c.name;
        EXPECT_EQ(RepCapOf(one.Get()), RepCapOf(two.Get())) << "Item2 hands out the same instance";
        EXPECT_EQ(RepCapOf(one.Get())->Name(), c.instance);
        EXPECT_EQ(RepCapOf(one.Get())->Index(), c.index);
    }
}

TEST_F(ChannelsSimulatedTest, NameIsOneBased) {
    struct Case {
        LONG index;
        HRESULT hr;
        const char* name;
    };
    // Position n gives the name with n - 1 in it, so 1 is Channel0 and 51 is Channel50. Positions
    // 0 and 52 lie just outside the range on either side.
    const Case cases[] = {{1, S_OK, "Channel0"}, {48, S_OK, "Channel47"}, {51, S_OK, "Channel50"},
                          {0, kInvalidValue, nullptr}, {52, kInvalidValue, nullptr}};
    for (const Case& c : cases) {
        BStr name;
        EXPECT_EQ(Channels()->get_Name(c.index, name.Out()), c.hr) << c.index;
        if (c.name != nullptr) {
            EXPECT_EQ(name.ToUtf8(), c.name);
        } else {
            EXPECT_EQ(TakeErrorInfo().description,
                      "Kelvix: Invalid value '" + std::to_string(c.index) + "' for method 'get_Name', parameter 'Index'.");
        }
    }
}

TEST_F(ChannelsSimulatedTest, InstancesOfAClosedSessionRefuseCalls) {
    // The instance is fetched while the session is open. The reference keeps the object alive
    // after Close, so the calls below reach it and must be answered with an error rather than from
    // its store.
    auto c = Channel(3);
    ASSERT_EQ(driver_->Close(), S_OK);
    double range = 0;
    EXPECT_EQ(c->get_Range(&range), MessageHresult(MessageId::NotInitialized));
    EXPECT_EQ(c->put_Enabled(VARIANT_TRUE), MessageHresult(MessageId::NotInitialized));
    com::SafeArrayHolder a = ChannelArray({1});
    SAFEARRAY* p = a.Get();
    EXPECT_EQ(Channels()->Configure(&p), MessageHresult(MessageId::NotInitialized));
}

}  // namespace
}  // namespace kvx::test
