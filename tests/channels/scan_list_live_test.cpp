// The scan list through the channel collection and the channel instances:
// what reaches the instrument library, when the driver's cache spares a
// call, and what a failure leaves behind.
#include "channels_fixture.h"

namespace kvx::test {
namespace {

// Drives the scan list through Configure, append, Query and the per-channel Enabled property, and
// judges the driver by the argument strings and call counts in the library log. Clients number
// channels from 1, while the library receives zero-based indexes followed by their count. A test
// starts either from a list it configured, which is then cached, or from
// ForgetAndSetInstrumentList, which empties the cache, gives the instrument a list and restarts
// the log. Counts add up until the log is cleared, so where that happens decides what a later
// check means.
class ScanListLiveTest : public ChannelsTest {
protected:
    void SetUp() override {
        ChannelsTest::SetUp();
        OpenLive();
    }
};

TEST_F(ScanListLiveTest, ConfigureSendsTheSetInAscendingOrder) {
    struct Case {
        Numbers numbers;
        const char* sent;
        Numbers queried;
    };
    // Numbers outside the set are dropped without an error. In the last row 0 and -1 fall below
    // index 0 and 52 becomes index 51, one past the set, so only 48 and 1 remain, sent as 47 and 0
    // in ascending order.
    const Case cases[] = {
        {{3, 1, 2}, "[0,1,2] 3", {1, 2, 3}},
        {{5, 5}, "[4] 1", {5}},
        {{48, 0, 52, -1, 1}, "[0,47] 2", {1, 48}},
    };
    for (const Case& c : cases) {
        ClearLog();
        ASSERT_EQ(Configure(c.numbers), S_OK);
        EXPECT_EQ(Sent("kvxhw_set_scanlist"), std::vector<std::string>{c.sent});
        EXPECT_EQ(Query(), c.queried);
        EXPECT_EQ(Calls("kvxhw_get_scanlist"), 0) << "Query answers from the cache";
    }
}

TEST_F(ScanListLiveTest, OnlyOutOfRangeNumbersSendAnEmptyListForTheLibraryToJudge) {
    ASSERT_EQ(Configure({2}), S_OK);
    EXPECT_EQ(Configure({0, 52, -1}), kWrappedError);
    EXPECT_EQ(Sent("kvxhw_set_scanlist").back(), "[] 0");
    EXPECT_EQ(Query(), Numbers{2}) << "the refused list did not replace the cached one";
}

TEST_F(ScanListLiveTest, OnlyTheFirst51ElementsAreRead) {
    // The 51 sevens use up everything that is read, so the nine different numbers behind them must
    // leave no trace. Seven becomes index 6, and the repeats collapse to one member.
    Numbers numbers(51, 7);
    numbers.insert(numbers.end(), {8, 9, 10, 11, 12, 13, 14, 15, 16});
    ASSERT_EQ(numbers.size(), 60u);
    ASSERT_EQ(Configure(numbers), S_OK);
    EXPECT_EQ(Sent("kvxhw_set_scanlist"), std::vector<std::string>{"[6] 1"});
}

TEST_F(ScanListLiveTest, ArraysAreReadFromTheirOwnLowerBoundAndNotChanged) {
    // The elements sit at array indexes -3 and -2, so a reader that assumed a lower bound of 0
    // would miss them.
    com::SafeArrayHolder a = ChannelArray({4, 2}, -3);
    SAFEARRAY* p = a.Get();
    ASSERT_EQ(Channels()->Configure(&p), S_OK);
    ASSERT_EQ(Channels()->ConfigureAppendScanList(&p), S_OK);
    // The append adds members the cached list already has, yet the whole list is sent a second
    // time.
    EXPECT_EQ(Sent("kvxhw_set_scanlist"), (std::vector<std::string>{"[1,3] 2", "[1,3] 2"}));
    EXPECT_EQ(Elements(a.Get()), (Numbers{4, 2}));
    EXPECT_EQ(p, a.Get());
}

TEST_F(ScanListLiveTest, AppendAddsToTheCurrentList) {
    ASSERT_EQ(Configure({1, 3}), S_OK);
    ASSERT_EQ(Append({2}), S_OK);
    ASSERT_EQ(Append({3}), S_OK);
    // Each append sends the complete merged list, not just the addition, and does so even when the
    // number was already there.
    EXPECT_EQ(Sent("kvxhw_set_scanlist"), (std::vector<std::string>{"[0,2] 2", "[0,1,2] 3", "[0,1,2] 3"}));
    EXPECT_EQ(Calls("kvxhw_get_scanlist"), 0);
    EXPECT_EQ(Query(), (Numbers{1, 2, 3}));
}

TEST_F(ScanListLiveTest, AppendWithoutACachedListReadsTheInstrument) {
    ASSERT_EQ(Configure({1}), S_OK);
    ForgetAndSetInstrumentList({10});
    ASSERT_EQ(Append({4}), S_OK);
    EXPECT_EQ(Calls("kvxhw_get_scanlist"), 1);
    // 10 came from the instrument and 4 from the call, hence indexes 9 and 3. Channel 1,
    // configured earlier, is gone with the cache.
    EXPECT_EQ(Sent("kvxhw_set_scanlist").back(), "[3,9] 2");

    // The successful append refilled the cache, so it must be emptied again or the armed read
    // failure would never be reached.
    ForgetAndSetInstrumentList({10});
    Fail("kvxhw_get_scanlist");
    EXPECT_EQ(Append({5}), kWrappedError);
    EXPECT_EQ(Calls("kvxhw_set_scanlist"), 0) << "a failed read ends the append";
}

TEST_F(ScanListLiveTest, ResetClearsTheCacheButInvalidateAllAttributesDoesNot) {
    ASSERT_EQ(Configure({6, 7}), S_OK);
    ASSERT_EQ(As<IIviDriverOperation>(driver_.Get())->InvalidateAllAttributes(), S_OK);
    EXPECT_EQ(Query(), (Numbers{6, 7}));
    EXPECT_EQ(Calls("kvxhw_get_scanlist"), 0);

    ForgetAndSetInstrumentList({8, 30});
    EXPECT_EQ(Query(), (Numbers{8, 30})) << "after Reset the list is the instrument's";
    EXPECT_EQ(Calls("kvxhw_get_scanlist"), 1);
    Query();
    LONG length = -1;
    ASSERT_EQ(Driver().ScanListLength(&length), S_OK);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(Calls("kvxhw_get_scanlist"), 1) << "and is cached again once read";
}

TEST_F(ScanListLiveTest, FailuresLeaveTheCacheAsItWas) {
    ASSERT_EQ(Configure({1, 2}), S_OK);
    Fail("kvxhw_set_scanlist");
    EXPECT_EQ(Configure({9}), kWrappedError);
    EXPECT_NE(TakeErrorInfo().description.find("Error in call to wrapped driver: ViStatus = "), std::string::npos);
    // An armed failure serves one call, so the append needs its own.
    Fail("kvxhw_set_scanlist");
    EXPECT_EQ(Append({9}), kWrappedError);
    // The merged list 1, 2, 9 was refused as well. The cache takes a new list only after the
    // library has accepted it.
    EXPECT_EQ(Query(), (Numbers{1, 2}));

    ForgetAndSetInstrumentList({1, 2});
    Fail("kvxhw_get_scanlist");
    Query(kWrappedError);
    LONG length = -1;
    EXPECT_EQ(Driver().ScanListLength(&length), S_OK) << "a failed read left the cache invalid, so this reads again";
    // Query used up the armed failure, so the read for ScanListLength succeeded. The failed call
    // is counted too, which makes two.
    EXPECT_EQ(Calls("kvxhw_get_scanlist"), 2);
    EXPECT_EQ(length, 2);
}

TEST_F(ScanListLiveTest, BadArraysAreRefusedWithoutLibraryCalls) {
    // A valid pointer to a null array gives E_INVALIDARG, unlike the null argument further down,
    // which has its own error code.
    SAFEARRAY* null = nullptr;
    EXPECT_EQ(Channels()->Configure(&null), E_INVALIDARG);
    EXPECT_EQ(Channels()->ConfigureAppendScanList(&null), E_INVALIDARG);
    // Arrays of doubles are refused outright, not converted to channel numbers.
    com::SafeArrayHolder reals(SafeArrayCreateVector(VT_R8, 0, 2));
    SAFEARRAY* p = reals.Get();
    EXPECT_EQ(Channels()->Configure(&p), E_INVALIDARG);
    EXPECT_EQ(Channels()->ConfigureAppendScanList(&p), E_INVALIDARG);

    // A null pointer in place of the argument itself is never read through.
    EXPECT_EQ(Channels()->Configure(nullptr), kNullPointerError);
    EXPECT_EQ(TakeErrorInfo().description, "Kelvix: Null pointer passed for method 'Configure', parameter 'Channels'.");
    EXPECT_EQ(Channels()->ConfigureAppendScanList(nullptr), kNullPointerError);
    EXPECT_EQ(Channels()->Query(nullptr), kNullPointerError);
    EXPECT_EQ(Calls("*"), 0);
}

TEST_F(ScanListLiveTest, CountIsTheInstrumentsAnswer) {
    LONG count = 0;
    ASSERT_EQ(Channels()->get_Count(&count), S_OK);
    EXPECT_EQ(count, KVXHW_CHANNEL_COUNT);
    // A count remembered from the first call would hide this failure, so get_Count has to ask the
    // library again.
    Fail("kvxhw_get_channel_count");
    EXPECT_EQ(Channels()->get_Count(&count), kWrappedError);
}

TEST_F(ScanListLiveTest, EnabledReadsThroughTheCache) {
    // The list holds channel numbers, while Channel takes a zero-based index: index 1 is number 2,
    // a member, and index 2 is number 3, not a member.
    ForgetAndSetInstrumentList({2, 5});
    VARIANT_BOOL in = 0, out = 0;
    ASSERT_EQ(Channel(1)->get_Enabled(&in), S_OK);
    ASSERT_EQ(Channel(2)->get_Enabled(&out), S_OK);
    EXPECT_EQ(in, VARIANT_TRUE);
    EXPECT_EQ(out, VARIANT_FALSE);
    EXPECT_EQ(Calls("kvxhw_get_scanlist"), 1) << "the first read fills the cache for the second";
    EXPECT_EQ(Query(), (Numbers{2, 5}));
    EXPECT_EQ(Calls("kvxhw_get_scanlist"), 1);
}

TEST_F(ScanListLiveTest, EnabledPutWritesOnlyWhenTheCacheDisagrees) {
    ASSERT_EQ(Configure({1, 2}), S_OK);
    ClearLog();
    struct Case {
        int index;
        VARIANT_BOOL value;
        std::vector<std::string> sent;
        Numbers after;
    };
    // The rows share one session and build on each other, so their order matters. In the third,
    // the value 1 is not VARIANT_TRUE (-1), so it removes channel 2 from 1, 2, 3 and leaves 1, 3.
    const Case cases[] = {
        {0, VARIANT_TRUE, {}, {1, 2}},               // already a member: no library call
        {2, VARIANT_TRUE, {"[0,1,2] 3"}, {1, 2, 3}},
        {1, 1, {"[0,2] 2"}, {1, 3}},                 // only VARIANT_TRUE asks for membership
        {40, VARIANT_FALSE, {}, {1, 3}},
    };
    for (const Case& c : cases) {
        ClearLog();
        ASSERT_EQ(Channel(c.index)->put_Enabled(c.value), S_OK);
        EXPECT_EQ(Sent("kvxhw_set_scanlist"), c.sent) << c.index;
        EXPECT_EQ(Query(), c.after);
        EXPECT_EQ(Calls("kvxhw_get_scanlist"), 0);
    }
}

TEST_F(ScanListLiveTest, EnabledPutWithoutACacheReadsAndWritesEvenWhenUnchanged) {
    ForgetAndSetInstrumentList({3});
    ASSERT_EQ(Channel(2)->put_Enabled(VARIANT_TRUE), S_OK);
    EXPECT_EQ(Calls("kvxhw_get_scanlist"), 1);
    // Number 3 was already a member, but with no cached list to compare against, the driver reads
    // the list and writes it back unchanged.
    EXPECT_EQ(Sent("kvxhw_set_scanlist"), std::vector<std::string>{"[2] 1"});

    Fail("kvxhw_set_scanlist");
    EXPECT_EQ(Channel(4)->put_Enabled(VARIANT_TRUE), kWrappedError);
    ClearLog();
    EXPECT_EQ(Query(), Numbers{3}) << "a failed write leaves the cached flag alone";
    EXPECT_EQ(Calls("kvxhw_get_scanlist"), 0);
}

// Derives from ChannelsTest directly because the emulated model has to be chosen before the
// session is opened, which ScanListLiveTest already does in SetUp.
class ChannelTypeTest : public ChannelsTest {};

TEST_F(ChannelTypeTest, TypeComesFromTheInstrumentEveryTime) {
    Emulate("model", "QN-1");  // voltage inputs on channels 25 to 48
    OpenLive();
    struct Case {
        int index;
        HRESULT hr;
        KelvixChannelTypeEnum type;
    };
    const Case cases[] = {{0, S_OK, KelvixChannelTypeTC},
                          {24, S_OK, KelvixChannelTypeVoltage},
                          {47, S_OK, KelvixChannelTypeVoltage},
                          {49, kWrappedError, KelvixChannelTypeNone}};  // a slot the instrument does not have
    for (const Case& c : cases) {
        KelvixChannelTypeEnum type = static_cast<KelvixChannelTypeEnum>(-1);
        // The output is checked after a failure too: slot 49 must return the wrapped error and
        // still yield None.
        ASSERT_EQ(Channel(c.index)->get_Type(&type), c.hr) << c.index;
        EXPECT_EQ(type, c.type) << c.index;
    }
    KelvixChannelTypeEnum again{};
    ASSERT_EQ(Channel(0)->get_Type(&again), S_OK);
    // Index 0 appears twice because the type is not cached, and the refused slot 49 is passed on
    // to the library as well.
    EXPECT_EQ(Sent("kvxhw_get_channel_type"), (std::vector<std::string>{"0", "24", "47", "49", "0"}));
}

}  // namespace
}  // namespace kvx::test
