// Per-channel settings in a live session: the array methods of the channel
// collection (checks, then one library call for the whole list) and the
// properties of a channel instance (reads from the library, writes through
// the array methods, pairs completed from the instrument).
#include <functional>

#include "channels_fixture.h"

namespace kvx::test {
namespace {

// Each test gets a fresh live session on the emulated model. The inputs of that model matter to
// the range tests: channel 1 refuses a range, while 25, 30 and 48 accept one.
class ChannelSettingsLiveTest : public ChannelsTest {
protected:
    void SetUp() override {
        ChannelsTest::SetUp();
        Emulate("model", "QN-1");  // thermocouple inputs on channels 1 to 24, voltage inputs on 25 to 48
        OpenLive();
    }
};

using ArrayMethod = std::function<HRESULT(IKelvixChannels2*, SAFEARRAY**)>;

// One array method with a valid call and the library call it must cause. The name is also compared
// with the method name in error messages, so it has to match the interface exactly. The sent text
// holds the zero-based channels in brackets, their count, then the values.
struct ArrayCase {
    const char* name;
    ArrayMethod call;
    const char* function;
    Numbers channels;
    const char* sent;
};

// Client channels count from 1 and the library's from 0, so {1, 1, 3} goes out as "[0,0,2] 3":
// duplicates stay and are counted. {2, 1} goes out as "[1,0]", unsorted. The rows also fix how
// values are converted: the 1 kHz enumerator is sent as 1000, and a boolean of 2 as 1. Other tests
// loop over this table too, so a new row is checked there as well.
const ArrayCase kArrayCases[] = {
    {"ConfigureConversions", [](IKelvixChannels2* c, SAFEARRAY** a) { return c->ConfigureConversions(a, KelvixEuConversionTypeK); },
     "kvxhw_set_channel_conversion", {1, 1, 3}, "[0,0,2] 3 2"},
    {"ConfigureFilterFrequencies",
     [](IKelvixChannels2* c, SAFEARRAY** a) { return c->ConfigureFilterFrequencies(a, KelvixFilterFrequency1kHz); },
     "kvxhw_set_filt_freq", {2, 1}, "[1,0] 2 1000"},
    {"ConfigureUserCJCTemperatures", [](IKelvixChannels2* c, SAFEARRAY** a) { return c->ConfigureUserCJCTemperatures(a, 23.5); },
     "kvxhw_set_user_cjc_temp", {4}, "[3] 1 23.5"},
    {"ConfigureUserCJCTemperaturesEnabled",
     [](IKelvixChannels2* c, SAFEARRAY** a) { return c->ConfigureUserCJCTemperaturesEnabled(a, 2); },
     "kvxhw_set_user_cjc_enable", {4}, "[3] 1 1"},
    {"ConfigureSet0ManualLimitsEnabled",
     [](IKelvixChannels2* c, SAFEARRAY** a) { return c->ConfigureSet0ManualLimitsEnabled(a, VARIANT_FALSE); },
     "kvxhw_set_limit_set0_manual", {51 - 3}, "[47] 1 0"},
    {"ConfigureSet0Limits", [](IKelvixChannels2* c, SAFEARRAY** a) { return c->ConfigureSet0Limits(a, -5.0, 5.0); },
     "kvxhw_set_limit_set0", {1, 2}, "[0,1] 2 -5 5"},
    {"ConfigureSet1Limits", [](IKelvixChannels2* c, SAFEARRAY** a) { return c->ConfigureSet1Limits(a, 0.25, 8.0); },
     "kvxhw_set_limit_set1", {2}, "[1] 1 0.25 8"},
    {"ConfigureLinearCorrection",
     [](IKelvixChannels2* c, SAFEARRAY** a) { return c->ConfigureLinearCorrection(a, 1.5, -0.25); },
     "kvxhw_set_linear_correction", {9}, "[8] 1 1.5 -0.25"},
    {"ConfigureRange", [](IKelvixChannels2* c, SAFEARRAY** a) { return c->ConfigureRange(a, 10.0); },
     "kvxhw_set_channel_range", {25, 48}, "[24,47] 2 10"},
    {"ConfigureOTDEnabled", [](IKelvixChannels2* c, SAFEARRAY** a) { return c->ConfigureOTDEnabled(a, VARIANT_TRUE); },
     "kvxhw_set_OTD_enable", {3}, "[2] 1 1"},
};

TEST_F(ChannelSettingsLiveTest, ArrayMethodsSendTheListOnceInTheClientsOrder) {
    for (const ArrayCase& c : kArrayCases) {
        ClearLog();
        com::SafeArrayHolder a = ChannelArray(c.channels);
        // The methods take the address of an array pointer, so a local variable is needed to hold
        // it.
        SAFEARRAY* p = a.Get();
        EXPECT_EQ(c.call(Channels().Get(), &p), S_OK) << c.name;
        // Comparing with a one-element list fails on a repeated call as well as on wrong
        // arguments.
        EXPECT_EQ(Sent(c.function), std::vector<std::string>{c.sent}) << c.name;
        // Counts calls of every name, so an additional read or a call per channel would show up.
        EXPECT_EQ(Calls("*"), 1) << c.name;
        EXPECT_EQ(Elements(a.Get()), c.channels) << c.name << ": the client's array is not changed";
    }
}

TEST_F(ChannelSettingsLiveTest, AnEmptyListStillReachesTheLibrary) {
    for (const ArrayCase& c : kArrayCases) {
        ClearLog();
        com::SafeArrayHolder a = ChannelArray({});
        SAFEARRAY* p = a.Get();
        // The result is left unchecked: this test settles only that the call goes out, not what
        // comes back for it.
        c.call(Channels().Get(), &p);
        // An assertion, because the next line reads element 0.
        ASSERT_EQ(Sent(c.function).size(), 1u) << c.name;
        // Only the start of the text is compared, since the values after the count differ from
        // method to method.
        EXPECT_EQ(Sent(c.function)[0].rfind("[] 0", 0), 0u) << c.name;
    }
}

TEST_F(ChannelSettingsLiveTest, ChannelNumbersOutside1To51AreRefusedBeforeAnyIo) {
    struct Case {
        Numbers channels;
        const char* value;
    };
    // The message names the first bad number in list order: {3, -4, 60} reports -4, not 60. In the
    // last list 51 passes and the number after it is reported, which fixes 51 as the highest
    // accepted channel even though the emulated model has inputs only up to 48.
    const Case cases[] = {{{52}, "52"}, {{0}, "0"}, {{3, -4, 60}, "-4"}, {{51, 2147483647}, "2147483647"}};
    for (const ArrayCase& m : kArrayCases) {
        for (const Case& c : cases) {
            // Clearing for each combination ties the zero count below to this one call.
            ClearLog();
            com::SafeArrayHolder a = ChannelArray(c.channels);
            SAFEARRAY* p = a.Get();
            EXPECT_EQ(m.call(Channels().Get(), &p), kInvalidValue) << m.name;
            EXPECT_EQ(TakeErrorInfo().description, std::string("Kelvix: Invalid value '") + c.value + "' for method '" +
                                                       m.name + "', parameter 'Channels'.");
            EXPECT_EQ(Calls("*"), 0) << m.name;
        }
        // Three more bad arguments follow. A valid pointer to a null array and an array with
        // 16-bit elements both give E_INVALIDARG, while a null outer pointer has its own error
        // code and a message naming the method.
        SAFEARRAY* null = nullptr;
        EXPECT_EQ(m.call(Channels().Get(), &null), E_INVALIDARG) << m.name;
        com::SafeArrayHolder shorts(SafeArrayCreateVector(VT_I2, 0, 1));
        SAFEARRAY* p = shorts.Get();
        EXPECT_EQ(m.call(Channels().Get(), &p), E_INVALIDARG) << m.name;
        EXPECT_EQ(m.call(Channels().Get(), nullptr), kNullPointerError) << m.name;
        EXPECT_EQ(TakeErrorInfo().description,
                  std::string("Kelvix: Null pointer passed for method '") + m.name + "', parameter 'Channels'.");
    }
}

// These values are cast from plain integers because the enumerations have no such members to name.
// The last row has both a bad channel, 52, and a bad conversion, 11; its message names 52, which
// proves the order of the two checks.
TEST_F(ChannelSettingsLiveTest, EnumerationValuesAreCheckedAfterTheChannels) {
    struct Case {
        ArrayMethod call;
        Numbers channels;
        std::string message;
    };
    const Case cases[] = {
        {[](IKelvixChannels2* c, SAFEARRAY** a) { return c->ConfigureConversions(a, static_cast<KelvixEuConversionEnum>(11)); },
         {1}, "Invalid value '11' for method 'ConfigureConversions', parameter 'Conversion'."},
        {[](IKelvixChannels2* c, SAFEARRAY** a) { return c->ConfigureConversions(a, static_cast<KelvixEuConversionEnum>(-1)); },
         {1}, "Invalid value '-1' for method 'ConfigureConversions', parameter 'Conversion'."},
        {[](IKelvixChannels2* c, SAFEARRAY** a) {
             return c->ConfigureFilterFrequencies(a, static_cast<KelvixFilterFrequencyEnum>(6));
         },
         {1}, "Invalid value '6' for method 'ConfigureFilterFrequencies', parameter 'FilterFrequency'."},
        {[](IKelvixChannels2* c, SAFEARRAY** a) { return c->ConfigureConversions(a, static_cast<KelvixEuConversionEnum>(11)); },
         {52}, "Invalid value '52' for method 'ConfigureConversions', parameter 'Channels'."},
    };
    for (const Case& c : cases) {
        com::SafeArrayHolder a = ChannelArray(c.channels);
        SAFEARRAY* p = a.Get();
        EXPECT_EQ(c.call(Channels().Get(), &p), kInvalidValue);
        EXPECT_EQ(TakeErrorInfo().description, "Kelvix: " + c.message);
    }
    // The log is not cleared inside the loop, so this single count covers all four refused calls.
    EXPECT_EQ(Calls("*"), 0);
}

TEST_F(ChannelSettingsLiveTest, TheLibrarysRefusalIsReturned) {
    // The driver leaves channel type and model to the instrument: a range on
    // a thermocouple input is the library's to refuse.
    com::SafeArrayHolder a = ChannelArray({1});
    SAFEARRAY* p = a.Get();
    EXPECT_EQ(Channels()->ConfigureRange(&p, 10.0), kWrappedError);
    // The call did go out with the range in it, so the error comes from the library and not from a
    // check in the driver.
    EXPECT_EQ(Sent("kvxhw_set_channel_range"), std::vector<std::string>{"[0] 1 10"});
    // Searches for a part of the text, so the details around it may vary.
    EXPECT_NE(TakeErrorInfo().description.find("Error in call to wrapped driver"), std::string::npos);
}

// ---- channel instances ----------------------------------------------------------

TEST_F(ChannelSettingsLiveTest, InstancePutsGoThroughTheArrayMethods) {
    // A property write with the library call expected from it. The name serves only to label
    // failures.
    struct Case {
        const char* name;
        std::function<HRESULT(IKelvixChannel2*)> put;
        const char* function;
        const char* sent;
    };
    const Case cases[] = {
        {"Conversion", [](IKelvixChannel2* c) { return c->put_Conversion(KelvixEuConversionTypeT); },
         "kvxhw_set_channel_conversion", "[4] 1 3"},
        {"FilterFrequency", [](IKelvixChannel2* c) { return c->put_FilterFrequency(KelvixFilterFrequency40Hz); },
         "kvxhw_set_filt_freq", "[4] 1 40"},
        {"UserCJCTemperature", [](IKelvixChannel2* c) { return c->put_UserCJCTemperature(21.0); },
         "kvxhw_set_user_cjc_temp", "[4] 1 21"},
        {"UserCJCTemperatureEnabled", [](IKelvixChannel2* c) { return c->put_UserCJCTemperatureEnabled(VARIANT_TRUE); },
         "kvxhw_set_user_cjc_enable", "[4] 1 1"},
        {"Set0ManualLimitsEnabled", [](IKelvixChannel2* c) { return c->put_Set0ManualLimitsEnabled(1); },
         "kvxhw_set_limit_set0_manual", "[4] 1 1"},
        {"OtdEnabled", [](IKelvixChannel2* c) { return c->put_OtdEnabled(VARIANT_FALSE); }, "kvxhw_set_OTD_enable",
         "[4] 1 0"},
    };
    // Instances are picked by zero-based index, unlike the arrays: index 4 is sent as [4], where
    // an array would need channel 5 for the same input.
    auto channel = Channel(4);
    for (const Case& c : cases) {
        ClearLog();
        EXPECT_EQ(c.put(channel.Get()), S_OK) << c.name;
        EXPECT_EQ(Sent(c.function), std::vector<std::string>{c.sent}) << c.name;
    }
    // The message names ConfigureConversions and its parameter, not the property, which shows that
    // the write passed through the array method and its checks.
    EXPECT_EQ(channel->put_Conversion(static_cast<KelvixEuConversionEnum>(11)), kInvalidValue);
    EXPECT_EQ(TakeErrorInfo().description,
              "Kelvix: Invalid value '11' for method 'ConfigureConversions', parameter 'Conversion'.");
}

TEST_F(ChannelSettingsLiveTest, InstanceReadsAskTheLibraryEachTime) {
    // Channel 30 in the array and index 29 below are the same input. It is a voltage input, so the
    // range of 1.0 is accepted.
    com::SafeArrayHolder a = ChannelArray({30});
    SAFEARRAY* p = a.Get();
    ASSERT_EQ(Channels()->ConfigureConversions(&p, KelvixEuConversionVoltage), S_OK);
    ASSERT_EQ(Channels()->ConfigureFilterFrequencies(&p, KelvixFilterFrequency100Hz), S_OK);
    ASSERT_EQ(Channels()->ConfigureUserCJCTemperatures(&p, 30.5), S_OK);
    ASSERT_EQ(Channels()->ConfigureUserCJCTemperaturesEnabled(&p, VARIANT_TRUE), S_OK);
    ASSERT_EQ(Channels()->ConfigureRange(&p, 1.0), S_OK);
    ASSERT_EQ(Channels()->ConfigureOTDEnabled(&p, VARIANT_TRUE), S_OK);
    auto channel = Channel(29);
    // Drops the six setup writes from the log, so that the total below counts reads alone.
    ClearLog();
    // The second round would send nothing if the driver kept values from the first. The variables
    // are created anew in each round, so a result left over from round one cannot satisfy round
    // two.
    for (int round = 0; round < 2; ++round) {
        KelvixEuConversionEnum conversion{};
        KelvixFilterFrequencyEnum filter{};
        VARIANT_BOOL cjcOn = 0, otd = 0;
        double cjc = 0, range = 0;
        ASSERT_EQ(channel->get_Conversion(&conversion), S_OK);
        ASSERT_EQ(channel->get_FilterFrequency(&filter), S_OK);
        ASSERT_EQ(channel->get_UserCJCTemperature(&cjc), S_OK);
        ASSERT_EQ(channel->get_UserCJCTemperatureEnabled(&cjcOn), S_OK);
        ASSERT_EQ(channel->get_Range(&range), S_OK);
        ASSERT_EQ(channel->get_OtdEnabled(&otd), S_OK);
        EXPECT_EQ(conversion, KelvixEuConversionVoltage);
        EXPECT_EQ(filter, KelvixFilterFrequency100Hz);
        EXPECT_EQ(cjc, 30.5);
        EXPECT_EQ(cjcOn, VARIANT_TRUE);
        EXPECT_EQ(range, 1.0);
        EXPECT_EQ(otd, VARIANT_TRUE);
    }
    EXPECT_EQ(Sent("kvxhw_get_filt_freq"), (std::vector<std::string>{"29", "29"}));
    // Six properties read in two rounds, one library call for each read.
    EXPECT_EQ(Calls("*"), 12);

    Fail("kvxhw_get_channel_range");
    // Starts at -1 so that a getter that leaves the output untouched can be told from one that
    // sets it to 0.
    double range = -1;
    EXPECT_EQ(channel->get_Range(&range), kWrappedError);
    EXPECT_EQ(range, 0.0) << "a failed read leaves the empty value";
}

TEST_F(ChannelSettingsLiveTest, AHalfOfAPairKeepsTheOtherHalfTheInstrumentHolds) {
    // One half of a pair, with the calls that read and write the whole pair. The library sets both
    // values in one call, so writing one half has to read the pair first and send the other half
    // back unchanged.
    struct Case {
        const char* name;
        std::function<HRESULT(IKelvixChannel2*, double)> put;
        std::function<HRESULT(IKelvixChannels2*, SAFEARRAY**)> start;  // sets the pair to (-5, 5)
        const char* read;
        const char* write;
        const char* sent;
    };
    // In each pair the first value is the lower limit or the gain, and the second is the upper
    // limit or the offset.
    auto limits0 = [](IKelvixChannels2* c, SAFEARRAY** a) { return c->ConfigureSet0Limits(a, -5.0, 5.0); };
    auto limits1 = [](IKelvixChannels2* c, SAFEARRAY** a) { return c->ConfigureSet1Limits(a, -5.0, 5.0); };
    auto correction = [](IKelvixChannels2* c, SAFEARRAY** a) { return c->ConfigureLinearCorrection(a, -5.0, 5.0); };
    // From (-5, 5), writing 10 to the second half must send "-5 10", and writing -7 to the first
    // half must send "-7 5". A swapped pair or a lost half would change the text.
    const Case cases[] = {
        {"Set0UpperLimit", [](IKelvixChannel2* c, double v) { return c->put_Set0UpperLimit(v); }, limits0,
         "kvxhw_get_limit_set0", "kvxhw_set_limit_set0", "[6] 1 -5 10"},
        {"Set0LowerLimit", [](IKelvixChannel2* c, double v) { return c->put_Set0LowerLimit(v); }, limits0,
         "kvxhw_get_limit_set0", "kvxhw_set_limit_set0", "[6] 1 -7 5"},
        {"Set1UpperLimit", [](IKelvixChannel2* c, double v) { return c->put_Set1UpperLimit(v); }, limits1,
         "kvxhw_get_limit_set1", "kvxhw_set_limit_set1", "[6] 1 -5 10"},
        {"Set1LowerLimit", [](IKelvixChannel2* c, double v) { return c->put_Set1LowerLimit(v); }, limits1,
         "kvxhw_get_limit_set1", "kvxhw_set_limit_set1", "[6] 1 -7 5"},
        {"LinearCorrectionOffset", [](IKelvixChannel2* c, double v) { return c->put_LinearCorrectionOffset(v); },
         correction, "kvxhw_get_linear_correction", "kvxhw_set_linear_correction", "[6] 1 -5 10"},
        {"LinearCorrectionGain", [](IKelvixChannel2* c, double v) { return c->put_LinearCorrectionGain(v); },
         correction, "kvxhw_get_linear_correction", "kvxhw_set_linear_correction", "[6] 1 -7 5"},
    };
    auto channel = Channel(6);
    // Channel 7 in the array is the instance with index 6.
    com::SafeArrayHolder a = ChannelArray({7});
    SAFEARRAY* p = a.Get();
    for (const Case& c : cases) {
        // The value is chosen from the name: rows with "Lower" or "Gain" write the first half and
        // get -7, the rest get 10. A new row must follow this naming or its expected text will not
        // match. Both values keep the lower limit below the upper one.
        const double value = std::string(c.name).find("Lower") != std::string::npos ||
                                     std::string(c.name).find("Gain") != std::string::npos
                                 ? -7.0
                                 : 10.0;
        // Sets the pair again for every row, because the row before changed it. Without this, the
        // second row would find (-5, 10) and send "-7 10" instead of "-7 5".
        ASSERT_EQ(c.start(Channels().Get(), &p), S_OK) << c.name;
        ClearLog();
        EXPECT_EQ(c.put(channel.Get(), value), S_OK) << c.name;
        // Exactly one read, naming the channel by its index alone, without brackets or a count.
        EXPECT_EQ(Sent(c.read), std::vector<std::string>{"6"}) << c.name;
        EXPECT_EQ(Sent(c.write), std::vector<std::string>{c.sent}) << c.name;

        // Neighbouring rows share a read function, and the next row expects its read to succeed,
        // so the test relies on this failure not lasting beyond the current row.
        Fail(c.read);
        ClearLog();
        EXPECT_EQ(c.put(channel.Get(), value), kWrappedError) << c.name;
        // If the driver filled in a default for the unread half, it would overwrite a setting the
        // client never touched.
        EXPECT_EQ(Calls(c.write), 0) << c.name << ": nothing is written without the other half";
    }
}

TEST_F(ChannelSettingsLiveTest, PairHalvesReadBack) {
    com::SafeArrayHolder a = ChannelArray({2});
    SAFEARRAY* p = a.Get();
    // All the numbers set here differ, so a getter that returns the wrong half, or a half of
    // another pair, cannot pass.
    ASSERT_EQ(Channels()->ConfigureSet0Limits(&p, -1.0, 2.0), S_OK);
    ASSERT_EQ(Channels()->ConfigureSet1Limits(&p, -3.0, 4.0), S_OK);
    ASSERT_EQ(Channels()->ConfigureLinearCorrection(&p, 1.25, -0.5), S_OK);
    ASSERT_EQ(Channels()->ConfigureSet0ManualLimitsEnabled(&p, VARIANT_TRUE), S_OK);
    auto channel = Channel(1);
    double v[6] = {};
    VARIANT_BOOL manual = 0;
    ASSERT_EQ(channel->get_Set0LowerLimit(&v[0]), S_OK);
    ASSERT_EQ(channel->get_Set0UpperLimit(&v[1]), S_OK);
    ASSERT_EQ(channel->get_Set1LowerLimit(&v[2]), S_OK);
    ASSERT_EQ(channel->get_Set1UpperLimit(&v[3]), S_OK);
    ASSERT_EQ(channel->get_LinearCorrectionGain(&v[4]), S_OK);
    ASSERT_EQ(channel->get_LinearCorrectionOffset(&v[5]), S_OK);
    ASSERT_EQ(channel->get_Set0ManualLimitsEnabled(&manual), S_OK);
    // The order is that of the reads above: lower and upper of set 0, lower and upper of set 1,
    // then gain and offset.
    EXPECT_EQ(std::vector<double>(v, v + 6), (std::vector<double>{-1.0, 2.0, -3.0, 4.0, 1.25, -0.5}));
    EXPECT_EQ(manual, VARIANT_TRUE);
}

}  // namespace
}  // namespace kvx::test
