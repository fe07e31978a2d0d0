// The two ports and their lines: which bit a line reads and writes, the
// read-modify-write that writes nothing needlessly or after a failed read,
// the limit-event tables (padding, line number, the shared simulated one).
#include <functional>
#include <string>
#include <vector>

#include "support/com_session.h"
#include "support/message_codes.h"

namespace kvx::test {
namespace {

// The result expected when the library itself reports an error, as opposed to E_INVALIDARG for
// arguments refused before the library is called.
constexpr HRESULT kWrapped = E_KELVIX_WRAPPED_DRIVER_ERROR;

// Builds a one-dimensional VT_I2 array, the form the limit-event methods accept. The lower bound
// is a parameter only so that a test can offer an array that does not start at 0.
com::SafeArrayHolder Masks(const std::vector<SHORT>& values, LONG lower = 0) {
    com::SafeArrayHolder a(SafeArrayCreateVector(VT_I2, lower, static_cast<ULONG>(values.size())));
    for (size_t i = 0; i < values.size(); ++i) {
        // Safe array indices count from the lower bound: with lower 1, the first value goes to
        // index 1, not 0.
        LONG at = lower + static_cast<LONG>(i);
        SHORT v = values[i];
        SafeArrayPutElement(a.Get(), &at, &v);
    }
    return a;
}

std::vector<SHORT> Elements(SAFEARRAY* a) {
    // If the bound calls failed, these start values would leave the loop below with nothing to
    // read, and the check for a lower bound of 0 would fail.
    LONG lower = -1, upper = -2;
    SafeArrayGetLBound(a, 1, &lower);
    SafeArrayGetUBound(a, 1, &upper);
    EXPECT_EQ(lower, 0);
    std::vector<SHORT> out;
    for (LONG i = lower; i <= upper; ++i) {
        SHORT v = 0;
        SafeArrayGetElement(a, &i, &v);
        out.push_back(v);
    }
    return out;
}

// Gives the text the log holds for a full table of 51 entries: Table({1}) is "[1", then fifty
// times ",0", then "]".
std::string Table(std::vector<SHORT> front) {
    front.resize(51, 0);
    std::string s = "[";
    for (size_t i = 0; i < front.size(); ++i) s += (i ? "," : "") + std::to_string(front[i]);
    return s + "]";
}

class PortsTest : public ComSessionTest {
protected:
    // Neither type can be deduced from the name, so callers give both: the interface of a single
    // line and that of the collection that finds it by name.
    template <class Line, class Lines>
    ComPtr<Line> LineNamed(const char* name) {
        ComPtr<Line> line;
        BStr text = Text(name);
        EXPECT_EQ(Get<Lines>()->get_Item(text.Get(), line.GetAddressOf()), S_OK);
        return line;
    }
    ComPtr<IKelvixDigitalIOChannel> Dio(const char* name) {
        return LineNamed<IKelvixDigitalIOChannel, IKelvixDigitalIOChannels>(name);
    }
    ComPtr<IKelvixTriggerBusChannel> Lxi(const char* name) {
        return LineNamed<IKelvixTriggerBusChannel, IKelvixTriggerBusChannels>(name);
    }
};

// A line put through the port: the port's mask before, the line's value,
// and what reaches the library (nothing when the bit already has it).
TEST_F(PortsTest, LinePutIsAReadModifyWriteOfItsOwnBit) {
    OpenLive();
    struct Case {
        const char* what;
        const char* function;  // the port's setter
        // Sets the whole port to the starting mask, so that the line's own read finds a known
        // value.
        std::function<HRESULT(LONG)> setPort;
        // The line is looked up inside the lambda, when the case runs, not while the table is
        // being built.
        std::function<HRESULT(VARIANT_BOOL)> putLine;
        LONG before;
        VARIANT_BOOL value;
        // Masks are logged in decimal. DIO5 is bit 5, so 0x03 becomes 0x23, or 35; clearing bit 0
        // of 0xFF leaves 254; LXI7 added to 0x01 gives 0x81, or 129. In the last case 1 is not
        // VARIANT_TRUE, which is -1, so bit 3 is cleared and 0x0C becomes 4.
        std::vector<std::string> sent;
    };
    auto dio = Get<IKelvixDigitalIO>();
    auto bus = Get<IKelvixTriggerBus>();
    const Case cases[] = {
        {"DIO5 enabled on 0x03", "kvxhw_set_dio_output_enable", [&](LONG m) { return dio->put_OutputEnabled(m); },
         [&](VARIANT_BOOL v) { return Dio("DIO5")->put_OutputEnabled(v); }, 0x03, VARIANT_TRUE, {"35"}},
        {"DIO5 enabled again", "kvxhw_set_dio_output_enable", [&](LONG m) { return dio->put_OutputEnabled(m); },
         [&](VARIANT_BOOL v) { return Dio("DIO5")->put_OutputEnabled(v); }, 0x23, VARIANT_TRUE, {}},
        {"DIO0 state cleared", "kvxhw_set_dio_output", [&](LONG m) { return dio->put_OutputState(m); },
         [&](VARIANT_BOOL v) { return Dio("DIO0")->put_OutputState(v); }, 0xFF, VARIANT_FALSE, {"254"}},
        {"LXI0 state already clear", "kvxhw_set_vtb_output", [&](LONG m) { return bus->put_OutputState(m); },
         [&](VARIANT_BOOL v) { return Lxi("LXI0")->put_OutputState(v); }, 0xFE, VARIANT_FALSE, {}},
        {"LXI7 enabled", "kvxhw_set_vtb_output_enable", [&](LONG m) { return bus->put_OutputEnabled(m); },
         [&](VARIANT_BOOL v) { return Lxi("LXI7")->put_OutputEnabled(v); }, 0x01, VARIANT_TRUE, {"129"}},
        {"LXI3 wired-OR set", "kvxhw_set_vtb_wiredor", [&](LONG m) { return bus->put_WiredOrState(m); },
         [&](VARIANT_BOOL v) { return Lxi("LXI3")->put_WiredOrState(v); }, 0x00, VARIANT_TRUE, {"8"}},
        {"a non-zero value other than VARIANT_TRUE clears", "kvxhw_set_vtb_wiredor",
         [&](LONG m) { return bus->put_WiredOrState(m); },
         [&](VARIANT_BOOL v) { return Lxi("LXI3")->put_WiredOrState(v); }, 0x0C, VARIANT_BOOL{1}, {"4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.setPort(c.before), S_OK);
        // The starting mask went through the same setter, so it has to leave the log before the
        // line's own write is counted.
        ClearLog();
        EXPECT_EQ(c.putLine(c.value), S_OK);
        // Comparing the full list also catches a second write, and an empty list means the setter
        // was not called.
        EXPECT_EQ(Sent(c.function), c.sent);
    }
}

TEST_F(PortsTest, LinePutWritesNothingAfterAFailedRead) {
    OpenLive();
    // Without the current mask the put cannot know the other lines' bits, so a write now could
    // switch them. It must pass the error on and stop.
    Fail("kvxhw_get_dio_output_enable");
    EXPECT_EQ(Dio("DIO2")->put_OutputEnabled(VARIANT_TRUE), kWrapped);
    Fail("kvxhw_get_vtb_output");
    EXPECT_EQ(Lxi("LXI2")->put_OutputState(VARIANT_TRUE), kWrapped);
    EXPECT_EQ(Calls("kvxhw_set_dio_output_enable"), 0);
    EXPECT_EQ(Calls("kvxhw_set_vtb_output"), 0);
}

TEST_F(PortsTest, LineGetReadsItsBitOfThePortMask) {
    // 128 is bit 7 alone and 4 is bit 2 alone, so LXI7 and DIO2 read true while LXI6, the
    // neighbouring bit, reads false.
    Emulate("vtb_input", "128");
    Emulate("dio_input", "4");
    OpenLive();
    VARIANT_BOOL v = 0;
    ASSERT_EQ(Lxi("LXI7")->get_InputState(&v), S_OK);
    EXPECT_EQ(v, VARIANT_TRUE);
    ASSERT_EQ(Lxi("LXI6")->get_InputState(&v), S_OK);
    EXPECT_EQ(v, VARIANT_FALSE);
    ASSERT_EQ(Dio("DIO2")->get_InputState(&v), S_OK);
    EXPECT_EQ(v, VARIANT_TRUE);
    LONG mask = 0;
    ASSERT_EQ(Get<IKelvixTriggerBus>()->get_InputState(&mask), S_OK);
    EXPECT_EQ(mask, 0x80);
}

TEST_F(PortsTest, PortMembersPassMasksUnchanged) {
    OpenLive();
    EXPECT_EQ(Get<IKelvixTriggerBus>()->Pulse(0x21), S_OK);
    EXPECT_EQ(Get<IKelvixDigitalIO>()->Pulse(0x05), S_OK);
    EXPECT_EQ(Get<IKelvixTriggerBus2>()->put_WiredOrBias(0x0F), S_OK);
    // 0x100 is bit 8, one past the eight lines of the port. The port does not check it; the
    // refusal comes back from the library as a wrapped error.
    EXPECT_EQ(Get<IKelvixDigitalIO>()->put_OutputState(0x100), kWrapped) << "the library judges the mask";
    EXPECT_EQ(Sent("kvxhw_set_vtb_pulse"), std::vector<std::string>{"33"});
    EXPECT_EQ(Sent("kvxhw_set_dio_pulse"), std::vector<std::string>{"5"});
    LONG bias = 0;
    ASSERT_EQ(Get<IKelvixTriggerBus2>()->get_WiredOrBias(&bias), S_OK);
    EXPECT_EQ(bias, 0x0F);
    // Starting at -1 shows that the zeros expected below were written by the call.
    LONG arm = -1, trigger = -1;
    EXPECT_EQ(Get<IKelvixTriggerBus2>()->GetLanEventSourceState(&arm, &trigger), S_OK);
    EXPECT_EQ(arm, 0);
    EXPECT_EQ(trigger, 0);
}

TEST_F(PortsTest, SimulatedPortsCallNothingAndKeepTheirOutputs) {
    OpenSimulated();
    // Non-zero start values tell a written zero from an untouched variable: in simulation the
    // input mask is set to 0, while the two event source outputs keep 11 and 12 although the call
    // succeeds.
    LONG input = 9, arm = 11, trigger = 12;
    EXPECT_EQ(Get<IKelvixTriggerBus>()->get_InputState(&input), S_OK);
    EXPECT_EQ(input, 0);
    EXPECT_EQ(Get<IKelvixTriggerBus2>()->GetLanEventSourceState(&arm, &trigger), S_OK);
    EXPECT_EQ(arm, 11);
    EXPECT_EQ(trigger, 12);
    EXPECT_EQ(Get<IKelvixDigitalIO>()->Pulse(0xFF), S_OK);
}

// Channel n is line n-1; the table is the caller's entries padded with zeros.
TEST_F(PortsTest, LimitEventTableIsPaddedAndAddressedByLine) {
    OpenLive();
    auto masks = Masks({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    // The methods take the address of the array pointer, so a plain variable is needed. The holder
    // still owns the array, which is passed again further down.
    SAFEARRAY* a = masks.Get();
    ASSERT_EQ(Get<IKelvixDigitalIO>()->ConfigureChannelLimitEvents(3, &a), S_OK);
    EXPECT_EQ(Sent("kvxhw_set_dio_limit_event"), std::vector<std::string>{"2 " + Table({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})});

    ClearLog();
    // DIO2 is the same line as channel 3, so the line object must send exactly the same entry
    // without subtracting one.
    ASSERT_EQ(Dio("DIO2")->ConfigureLimitEvents(&a), S_OK);
    EXPECT_EQ(Sent("kvxhw_set_dio_limit_event"), std::vector<std::string>{"2 " + Table({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})});
    com::SafeArrayHolder back;
    ASSERT_EQ(Dio("DIO2")->QueryLimitEvents(back.Out()), S_OK);
    std::vector<SHORT> expected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    expected.resize(51, 0);
    // A query returns all 51 entries, padding included, rather than the ten that were configured.
    EXPECT_EQ(Elements(back.Get()), expected);
    EXPECT_EQ(Sent("kvxhw_get_dio_limit_event"), std::vector<std::string>{"2"});
}

// The library judges the line; a channel whose line does not fit its 16 bits
// reaches it as -1 instead of wrapping onto a real line.
TEST_F(PortsTest, LimitEventChannelsOutsideSixteenBitsNameNoLine) {
    OpenLive();
    auto masks = Masks({1});
    SAFEARRAY* a = masks.Get();
    for (LONG channel : {LONG{65537}, LONG{-2147483647 - 1}, LONG{2147483647}}) {
        SCOPED_TRACE(channel);
        ClearLog();
        EXPECT_EQ(Get<IKelvixDigitalIO>()->ConfigureChannelLimitEvents(channel, &a), kWrapped);
        // The call is still made, with -1 as the line, and it is the library's refusal that comes
        // back wrapped.
        EXPECT_EQ(Sent("kvxhw_set_dio_limit_event"), std::vector<std::string>{"-1 " + Table({1})});
        com::SafeArrayHolder back;
        EXPECT_EQ(Get<IKelvixDigitalIO>()->QueryChannelLimitEvents(channel, back.Out()), kWrapped);
        EXPECT_EQ(Sent("kvxhw_get_dio_limit_event"), std::vector<std::string>{"-1"});
    }
}

TEST_F(PortsTest, LimitMasksOfTheWrongShapeAreRefusedBeforeTheLibrary) {
    OpenLive();
    // Length and lower bound are acceptable here, so only the element type can be the reason for
    // the refusal.
    com::SafeArrayHolder longs(SafeArrayCreateVector(VT_I4, 0, 3));
    auto tooMany = Masks(std::vector<SHORT>(52, 1));
    auto offset = Masks({1, 2}, 1);
    auto exactly = Masks(std::vector<SHORT>(51, 3));
    SAFEARRAY* none = nullptr;
    const struct {
        const char* what;
        SAFEARRAY* array;
        HRESULT expected;
    } cases[] = {
        {"no array", none, E_INVALIDARG},           {"not VT_I2", longs.Get(), E_INVALIDARG},
        {"52 elements", tooMany.Get(), E_INVALIDARG}, {"lower bound 1", offset.Get(), E_INVALIDARG},
        {"51 elements", exactly.Get(), S_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearLog();
        // The method wants the address of a modifiable pointer, and the one in the const case is
        // not. For "no array" this means a valid address holding a null pointer.
        SAFEARRAY* a = c.array;
        EXPECT_EQ(Get<IKelvixDigitalIO>()->ConfigureChannelLimitEvents(1, &a), c.expected);
        // A refused array must not reach the library at all, while 51 elements, the full table
        // size, go through exactly once.
        EXPECT_EQ(Calls("kvxhw_set_dio_limit_event"), c.expected == S_OK ? 1 : 0);
    }
}

TEST_F(PortsTest, SimulatedLimitEventTableIsSharedAndZeroedByInitialize) {
    OpenSimulated();
    auto masks = Masks({7, 0, 5});
    SAFEARRAY* a = masks.Get();
    ASSERT_EQ(Get<IKelvixDigitalIO>()->ConfigureChannelLimitEvents(1, &a), S_OK);
    std::vector<SHORT> expected = {7, 0, 5};
    expected.resize(51, 0);
    com::SafeArrayHolder back;
    // Written through channel 1 but read through channel 8, and then through DIO4: the simulated
    // table does not depend on the line.
    ASSERT_EQ(Get<IKelvixDigitalIO>()->QueryChannelLimitEvents(8, back.Out()), S_OK);
    EXPECT_EQ(Elements(back.Get()), expected);
    ASSERT_EQ(Dio("DIO4")->QueryLimitEvents(back.Out()), S_OK);
    EXPECT_EQ(Elements(back.Get()), expected);

    ASSERT_EQ(driver_->Close(), S_OK);
    // The same driver object is opened again, so the zeros read next show that initializing clears
    // the table rather than keeping the old session's values.
    ASSERT_EQ(Init(driver_.Get(), "TCPIP::sim::INSTR", "Simulate=true"), S_OK);
    ASSERT_EQ(Get<IKelvixDigitalIO>()->QueryChannelLimitEvents(1, back.Out()), S_OK);
    EXPECT_EQ(Elements(back.Get()), std::vector<SHORT>(51, 0));
}

TEST_F(PortsTest, LimitEventFlagsGoToTheLibraryWithTheLinePosition) {
    OpenLive();
    // 1 is sent on as a set flag here, unlike in the port's bit puts, where a value other than
    // VARIANT_TRUE clears the bit.
    EXPECT_EQ(Dio("DIO6")->put_LimitEventInvert(VARIANT_BOOL{1}), S_OK);
    EXPECT_EQ(Dio("DIO1")->put_LimitEventLatch(VARIANT_TRUE), S_OK);
    EXPECT_EQ(Dio("DIO1")->put_LimitEventLatch(VARIANT_FALSE), S_OK);
    EXPECT_EQ(Sent("kvxhw_set_dio_limit_event_invert"), std::vector<std::string>{"6 1"});
    // Each latch put reaches the library as line and flag, with no mask to read first. The extra
    // parentheses keep the comma in the list from splitting the macro's arguments.
    EXPECT_EQ(Sent("kvxhw_set_dio_limit_event_latch"), (std::vector<std::string>{"1 1", "1 0"}));
    VARIANT_BOOL v = 0;
    ASSERT_EQ(Dio("DIO6")->get_LimitEventInvert(&v), S_OK);
    // The library was given 1, but the caller must get VARIANT_TRUE, which is -1, so the flag is
    // converted on the way back.
    EXPECT_EQ(v, VARIANT_TRUE);
    ASSERT_EQ(Dio("DIO1")->get_LimitEventLatch(&v), S_OK);
    EXPECT_EQ(v, VARIANT_FALSE);
}

}  // namespace
}  // namespace kvx::test
