// The attribute accessors: the dispatch failures of the table, the value
// pointer test, driver-level attributes reaching their properties in both
// simulation and against the emulated instrument, instance attributes with
// their selectors, text outputs, and the identity read without a session.
#include <functional>
#include <string>
#include <vector>

#include "support/c_session.h"

namespace kvx::test {
namespace {

// Exercises the typed attribute getters and setters of the C interface, from the checks made
// before any property is touched to the values that reach the instrument. Tests run on a simulated
// session, on a live session against the emulated instrument, or on both. Live tests also count
// the library calls in the emulator's log, which shows whether a refused call stopped early and
// how many channels a write visited. Expected failures go through ExpectSessionErrors as a label,
// a call, a status and an error text. The log is cleared after opening wherever the calls of
// opening would disturb a count.
constexpr ViStatus kUnknownAttribute = KVX_ERROR_INVALID_ATTRIBUTE;
constexpr ViStatus kWrongType = KVX_ERROR_INVALID_TYPE;
constexpr ViStatus kReadOnly = KVX_ERROR_ATTRIBUTE_NOT_WRITABLE;
constexpr ViStatus kWriteOnly = KVX_ERROR_ATTRIBUTE_NOT_READABLE;

// Adds a live session on a fixed model and two readers that record a failure but still return, so
// a test goes on to its further checks.
class AttributeTest : public IvicTest {
protected:
    // A model with voltage channels (24 to 47), whose range can be set.
    ViSession Live() {
        // The model is set before the session opens, and a later test reads this same name back
        // through the model attribute.
        Emulate("model", "QN-1");
        return OpenLive();
    }
    static ViReal64 Real(ViSession vi, const char* repCap, ViAttr id) {
        // If the getter fails without storing anything, the caller receives -1, which none of
        // these tests expects as a reading.
        ViReal64 v = -1;
        EXPECT_EQ(kvx_GetAttributeViReal64(vi, repCap, id, &v), VI_SUCCESS) << repCap << " " << id;
        return v;
    }
    static std::string Text(ViSession vi, ViAttr id) {
        // The buffer is zeroed so that it is a valid empty string if nothing is stored. A text too
        // long for it makes the getter return the size needed instead of VI_SUCCESS, which fails
        // the check below.
        ViChar buf[512] = {};
        EXPECT_EQ(kvx_GetAttributeViString(vi, "", id, sizeof buf, buf), VI_SUCCESS) << id;
        return buf;
    }
};

TEST_F(AttributeTest, DispatchFailuresAreSessionErrorsWithTheirTexts) {
    const ViSession vi = OpenSimulated();
    ViInt32 i = 0;
    ViReal64 r = 0;
    ViSession s = 0;
    ViChar text[64];
    // The rows separate four outcomes: an unknown identifier, a known one of another type, a write
    // to a read-only attribute and a read of a write-only one. Gaps inside the identifier ranges,
    // between them and past them must all give the first.
    ExpectSessionErrors(
        vi,
        {
            {"gap id", [&](ViSession v) { return kvx_GetAttributeViInt32(v, "", 1150044, &i); }, kUnknownAttribute,
             "Attribute ID not recognized."},
            {"gap id, set", [&](ViSession v) { return kvx_SetAttributeViReal64(v, "", 1950010, 1.0); },
             kUnknownAttribute, "Attribute ID not recognized."},
            {"boolean read as int", [&](ViSession v) { return kvx_GetAttributeViInt32(v, "", KVX_ATTR_CACHE, &i); },
             kWrongType, "Wrong attribute accessor invoked for attribute type."},
            {"real written as text",
             [&](ViSession v) { return kvx_SetAttributeViString(v, "", KVX_ATTR_TRIGGER_TIMER_INTERVAL, "1"); },
             kWrongType, "Wrong attribute accessor invoked for attribute type."},
            {"text read as int", [&](ViSession v) { return kvx_GetAttributeViInt32(v, "", 1050302, &i); }, kWrongType,
             "Wrong attribute accessor invoked for attribute type."},
            {"read-only", [&](ViSession v) { return kvx_SetAttributeViInt32(v, "", KVX_ATTR_SCAN_COUNT, 1); },
             kReadOnly, "Attribute is read-only."},
            {"read-only text",
             [&](ViSession v) { return kvx_SetAttributeViString(v, "", KVX_ATTR_DRIVER_SETUP, "x"); }, kReadOnly,
             "Attribute is read-only."},
            {"write-only",
             [&](ViSession v) { return kvx_GetAttributeViReal64(v, "", KVX_ATTR_TRIGGER_SOURCE_TIMER, &r); },
             kWriteOnly, "Attribute is write-only."},
            {"write-only int",
             [&](ViSession v) { return kvx_GetAttributeViInt32(v, "", KVX_ATTR_PLATFORM_CONNECTION_TIMEOUT, &i); },
             kWriteOnly, "Attribute is write-only."},
            {"string get of a gap id", [&](ViSession v) { return kvx_GetAttributeViString(v, "", 1, 64, text); },
             kUnknownAttribute, "Attribute ID not recognized."},
            {"id between the ranges", [&](ViSession v) { return kvx_GetAttributeViInt32(v, "", 1500000, &i); },
             kUnknownAttribute, "Attribute ID not recognized."},
            {"id past every range", [&](ViSession v) { return kvx_GetAttributeViReal64(v, "", 0xFFFFFFFFu, &r); },
             kUnknownAttribute, "Attribute ID not recognized."},
        });
    // No attribute has the session type, so neither session accessor ever
    // reaches an operation, whatever the identifier.
    for (const ViAttr first : {1050000u, 1150000u, 1950000u}) {
        // Covers 600 identifiers from each base, for example 1050000 to 1050599, known ones and
        // gaps alike.
        for (ViAttr id = first; id < first + 600; ++id) {
            const ViStatus got = kvx_GetAttributeViSession(vi, "", id, &s);
            const ViStatus set = kvx_SetAttributeViSession(vi, "", id, 1);
            ASSERT_TRUE(got == kUnknownAttribute || got == kWrongType) << id;
            // Getter and setter must agree on each identifier. This also fixes the order of
            // checks: if access were tested before type, setting a read-only attribute would
            // report that instead of the wrong type.
            ASSERT_EQ(set, got) << id;
        }
    }
}

TEST_F(AttributeTest, NullValuePointersEndTheCallBeforeTheDriver) {
    const ViSession vi = Live();
    // Opening the live session may itself call the library, so the log is emptied first for the
    // count of 0 at the end to be meaningful.
    kvxhw_emu_clear_log(Resource());
    ExpectSessionErrors(vi, {
                           {"driver int",
                            [](ViSession v) {
                                return kvx_GetAttributeViInt32(v, "", KVX_ATTR_LXISYNC_TRIGGER_COUNT, nullptr);
                            },
                            kNullPointer, "Parameter AttributeValue is VI_NULL."},
                           {"driver boolean",
                            [](ViSession v) { return kvx_GetAttributeViBoolean(v, "", KVX_ATTR_CACHE, nullptr); },
                            kNullPointer, "Parameter AttributeValue is VI_NULL."},
                           {"instance real, tested before the selector",
                            [](ViSession v) {
                                // A range selector is an error of its own in a read, so the null
                                // pointer status shows which check comes first.
                                return kvx_GetAttributeViReal64(v, "Channel0-Channel3", KVX_ATTR_CHANNEL_RANGE,
                                                                nullptr);
                            },
                            kNullPointer, "Parameter AttributeValue is VI_NULL."},
                       });
    // This attribute can be read without a session, yet the pointer is still tested. The error is
    // then found under session 0.
    EXPECT_EQ(kvx_GetAttributeViInt32(0, "", KVX_ATTR_SPECIFIC_DRIVER_CLASS_SPEC_MAJOR_VERSION, nullptr), kNullPointer);
    EXPECT_EQ(ErrorOf(0).text, "Parameter AttributeValue is VI_NULL.");
    EXPECT_EQ(Calls("*"), 0);
}

// The same settings in simulation and on the instrument; other C functions
// read them back, so each attribute is seen to reach its property.
TEST_F(AttributeTest, DriverAttributesReachTheirProperties) {
    // Both passes make the same settings. The simulated one must add no library calls, so the
    // counts after the loop are 1 and not 2.
    for (const bool live : {false, true}) {
        SCOPED_TRACE(live ? "live" : "simulated");
        const ViSession vi = live ? Live() : OpenSimulated();
        // The selector argument of driver-level attributes is not looked at.
        const char* ignored = "[not a selector";

        ASSERT_EQ(kvx_SetAttributeViReal64(vi, ignored, KVX_ATTR_TRIGGER_TIMER_INTERVAL, 0.25), VI_SUCCESS);
        EXPECT_EQ(Real(vi, ignored, KVX_ATTR_TRIGGER_TIMER_INTERVAL), 0.25);
        ASSERT_EQ(kvx_SetAttributeViReal64(vi, "", KVX_ATTR_LXISYNC_ARM_DELAY, 0.125), VI_SUCCESS);
        EXPECT_EQ(Real(vi, "", KVX_ATTR_LXISYNC_ARM_DELAY), 0.125);

        ViInt32 count = 0;
        // Channel99 is an unknown name to a channel attribute, but a driver-level attribute
        // accepts the call because it ignores the selector.
        ASSERT_EQ(kvx_SetAttributeViInt32(vi, "Channel99", KVX_ATTR_LXISYNC_TRIGGER_COUNT, 7), VI_SUCCESS);
        ASSERT_EQ(kvx_GetAttributeViInt32(vi, "", KVX_ATTR_LXISYNC_TRIGGER_COUNT, &count), VI_SUCCESS);
        EXPECT_EQ(count, 7);

        // Booleans: any nonzero value is true, and true reads as VI_TRUE.
        ASSERT_EQ(kvx_SetAttributeViBoolean(vi, "", KVX_ATTR_REPORT_CJC, 2), VI_SUCCESS);
        ASSERT_EQ(kvx_SetAttributeViInt32(vi, "", KVX_ATTR_TEMPERATURE_UNITS, KVX_VAL_TEMPERATURE_UNITS_FAHRENHEIT),
                  VI_SUCCESS);
        ASSERT_EQ(kvx_SetAttributeViBoolean(vi, "", KVX_ATTR_ARM_TIMER_ENABLED, VI_TRUE), VI_SUCCESS);
        ViBoolean cjc = 0, stamps = 0, blocking = 0, flag = 0;
        ViInt32 units = -1;
        // Reads the settings back through a separate function, so a getter and setter that merely
        // agreed with each other would not be enough to pass.
        ASSERT_EQ(kvx_QueryFIFOConfiguration(vi, &cjc, &stamps, &units, &blocking), VI_SUCCESS);
        EXPECT_EQ(cjc, VI_TRUE);
        EXPECT_EQ(units, KVX_VAL_TEMPERATURE_UNITS_FAHRENHEIT);
        ASSERT_EQ(kvx_GetAttributeViBoolean(vi, "", KVX_ATTR_REPORT_CJC, &flag), VI_SUCCESS);
        EXPECT_EQ(flag, VI_TRUE);
        ViInt32 d[8], n = 0;
        ViBoolean e[8], timer = 0, immediate = 0;
        // The lists share the same two arrays and one count, because only the timer flag is
        // examined. The 8 passed as capacity must match the size of d and e.
        ASSERT_EQ(kvx_QueryArmSources(vi, 8, d, &n, 8, e, &n, 8, d, &n, 8, e, &n, 8, d, &n, 8, e, &n, &timer,
                                      &immediate),
                  VI_SUCCESS);
        EXPECT_EQ(timer, VI_TRUE);

        ASSERT_EQ(kvx_SetAttributeViBoolean(vi, "", KVX_ATTR_RANGE_CHECK, VI_FALSE), VI_SUCCESS);
        ASSERT_EQ(kvx_GetAttributeViBoolean(vi, "", KVX_ATTR_RANGE_CHECK, &flag), VI_SUCCESS);
        EXPECT_EQ(flag, VI_FALSE);
        ASSERT_EQ(kvx_GetAttributeViBoolean(vi, "", KVX_ATTR_SIMULATE, &flag), VI_SUCCESS);
        EXPECT_EQ(flag, live ? VI_FALSE : VI_TRUE);
        EXPECT_EQ(Text(vi, KVX_ATTR_IO_RESOURCE_DESCRIPTOR), live ? Resource() : "SimulatedKelvix");
        // This attribute is write-only, so there is no value to read back. The status here and the
        // call count below are the evidence that it arrived.
        EXPECT_EQ(kvx_SetAttributeViReal64(vi, "", KVX_ATTR_TRIGGER_SOURCE_TIMER, 0.5), VI_SUCCESS);
    }
    EXPECT_EQ(Calls("kvxhw_set_trigger_timer"), 1);
    EXPECT_EQ(Calls("kvxhw_set_trig_source_timer"), 1);
    EXPECT_EQ(Calls("kvxhw_set_trigger_count"), 1);
}

TEST_F(AttributeTest, PropertyFailuresArriveWithTheDriversDescription) {
    const ViSession vi = Live();
    // Both values pass the table's checks and are refused by the property itself, so the text
    // names the property method and the value it was given.
    ExpectSessionErrors(vi, {
                           {"interval above the timer's span",
                            [](ViSession v) {
                                return kvx_SetAttributeViReal64(v, "", KVX_ATTR_TRIGGER_TIMER_INTERVAL, 5000);
                            },
                            kInvalidValue, "Kelvix: Invalid value '5000' for method 'put_TimerInterval', parameter 'val'."},
                           {"timer source of no interval",
                            [](ViSession v) {
                                return kvx_SetAttributeViReal64(v, "", KVX_ATTR_TRIGGER_SOURCE_TIMER, 0);
                            },
                            kInvalidValue, "Kelvix: Invalid value '0' for method 'put_TriggerSourceTimer', parameter 'val'."},
                       });
    EXPECT_EQ(Real(vi, "", KVX_ATTR_TRIGGER_TIMER_INTERVAL), Real(vi, "", KVX_ATTR_ARM_TIMER_INTERVAL))
        << "the layers share one timer, left as it was";
}

TEST_F(AttributeTest, InstanceWritesReachEverySelectedChannelInOrder) {
    // Simulated: every channel keeps its own value.
    const ViSession sim = OpenSimulated();
    // A range includes both of its ends, so four channels are written. Channel4, checked below, is
    // the first one outside.
    ASSERT_EQ(kvx_SetAttributeViReal64(sim, "Channel0-Channel3", KVX_ATTR_CHANNEL_RANGE, 2.5), VI_SUCCESS);
    // The spellings vary on purpose: channel names match without regard to case or surrounding
    // blanks.
    for (const char* ch : {"Channel0", "channel1", " Channel2 ", "Channel3"})
        EXPECT_EQ(Real(sim, ch, KVX_ATTR_CHANNEL_RANGE), 2.5) << ch;
    EXPECT_NE(Real(sim, "Channel4", KVX_ATTR_CHANNEL_RANGE), 2.5);

    // Live: one library call per channel; the instrument raises 0.5 V to 1 V.
    const ViSession vi = Live();
    kvxhw_emu_clear_log(Resource());
    ASSERT_EQ(kvx_SetAttributeViReal64(vi, "Channel24-Channel27", KVX_ATTR_CHANNEL_RANGE, 0.5), VI_SUCCESS);
    EXPECT_EQ(Calls("kvxhw_set_channel_range"), 4);
    // The reading is the 1.0 the instrument settled on and not the 0.5 written, so the value comes
    // back from the instrument's side.
    for (const char* ch : {"Channel24", "Channel25", "Channel26", "Channel27"})
        EXPECT_EQ(Real(vi, ch, KVX_ATTR_CHANNEL_RANGE), 1.0) << ch;
    // The neighbour just past the range still has 10.0, the value of a channel that was not
    // written.
    EXPECT_EQ(Real(vi, "Channel28", KVX_ATTR_CHANNEL_RANGE), 10.0);

    // Other types, and a list selector.
    ViInt32 conversion = -1;
    ViBoolean enabled = 0;
    // The read below uses Channel5, the second name, so a write that stopped after the first would
    // be noticed.
    ASSERT_EQ(kvx_SetAttributeViInt32(vi, "Channel1,Channel5", KVX_ATTR_CHANNEL_CONVERSION, 3), VI_SUCCESS);
    ASSERT_EQ(kvx_GetAttributeViInt32(vi, "Channel5", KVX_ATTR_CHANNEL_CONVERSION, &conversion), VI_SUCCESS);
    EXPECT_EQ(conversion, 3);
    ASSERT_EQ(kvx_SetAttributeViBoolean(vi, "Channel24", KVX_ATTR_CHANNEL_OTD_ENABLED, 5), VI_SUCCESS);
    ASSERT_EQ(kvx_GetAttributeViBoolean(vi, "Channel24", KVX_ATTR_CHANNEL_OTD_ENABLED, &enabled), VI_SUCCESS);
    EXPECT_EQ(enabled, VI_TRUE);
}

TEST_F(AttributeTest, InstanceSelectorFailuresTouchNothing) {
    const ViSession vi = Live();
    ViReal64 r = 0;
    ViInt32 i = 0;
    kvxhw_emu_clear_log(Resource());
    // The same range that a write accepts is badly formed in a read, which returns one value. An
    // empty selector does not mean all channels; it counts as an unknown name.
    ExpectSessionErrors(
        vi,
        {
            {"range in a read",
             [&](ViSession v) { return kvx_GetAttributeViReal64(v, "Channel0-Channel3", KVX_ATTR_CHANNEL_RANGE, &r); },
             kBadlyFormedSelector, "The repeated capability selector is badly-formed."},
            {"backward range",
             [](ViSession v) { return kvx_SetAttributeViReal64(v, "Channel27-Channel24", KVX_ATTR_CHANNEL_RANGE, 1); },
             kInvalidRange, "Invalid range specified in repeated capability selector."},
            {"unknown name in a read",
             [&](ViSession v) { return kvx_GetAttributeViInt32(v, "Channel51", KVX_ATTR_CHANNEL_CONVERSION, &i); },
             kUnknownInstance, "Kelvix: Unknown physical repeated capability selector."},
            {"unknown name after a good one",
             [](ViSession v) { return kvx_SetAttributeViReal64(v, "Channel24,Chanel25", KVX_ATTR_CHANNEL_RANGE, 1); },
             kUnknownInstance, "Kelvix: Unknown physical repeated capability selector."},
            {"a channel needs a name",
             [&](ViSession v) { return kvx_GetAttributeViInt32(v, "", KVX_ATTR_CHANNEL_CONVERSION, &i); },
             kUnknownInstance, "Kelvix: Unknown physical repeated capability selector."},
        });
    // One row names Channel24 correctly before a misspelt channel. A count of 0 shows that the
    // whole selector is resolved before the first write.
    EXPECT_EQ(Calls("kvxhw_set_channel_range"), 0);
    EXPECT_EQ(Real(vi, "Channel24", KVX_ATTR_CHANNEL_RANGE), 10.0);
}

// A read with a list takes its first instance, but only once every name in
// the list is known; a write walks the list and leaves the instances after a
// failing one as they were. Channel0 is a thermocouple channel, whose range
// the instrument refuses.
TEST_F(AttributeTest, InstanceListsReadTheFirstAndWriteUntilAFailure) {
    const ViSession vi = Live();
    // Gives Channel24 a range different from the 10.0 of Channel25, so that swapping the list
    // order below reveals which channel was read.
    ASSERT_EQ(kvx_SetAttributeViReal64(vi, "Channel24", KVX_ATTR_CHANNEL_RANGE, 1.0), VI_SUCCESS);
    EXPECT_EQ(Real(vi, "Channel24,Channel25", KVX_ATTR_CHANNEL_RANGE), 1.0);
    EXPECT_EQ(Real(vi, "Channel25,Channel24", KVX_ATTR_CHANNEL_RANGE), 10.0);
    ViReal64 r = -1;
    EXPECT_EQ(kvx_GetAttributeViReal64(vi, "Channel24,Channel99", KVX_ATTR_CHANNEL_RANGE, &r), kUnknownInstance);
    EXPECT_EQ(r, -1) << "nothing stored when a later name is unknown";

    kvxhw_emu_clear_log(Resource());
    // All three names are known, so the write starts. Channel26 succeeds, Channel0 is refused and
    // Channel25 is never tried.
    EXPECT_EQ(kvx_SetAttributeViReal64(vi, "Channel26,Channel0,Channel25", KVX_ATTR_CHANNEL_RANGE, 0.5),
              kWrappedDriverError);
    EXPECT_EQ(ErrorOf(vi).code, kWrappedDriverError);
    // The refused call for Channel0 is counted too: one call for Channel26 and one for Channel0.
    EXPECT_EQ(Calls("kvxhw_set_channel_range"), 2);
    EXPECT_EQ(Real(vi, "Channel26", KVX_ATTR_CHANNEL_RANGE), 1.0) << "written before the failure";
    EXPECT_EQ(Real(vi, "Channel25", KVX_ATTR_CHANNEL_RANGE), 10.0) << "not reached";
}

TEST_F(AttributeTest, TextsAreCopiedWithinTheCallersBuffer) {
    const ViSession vi = Live();
    EXPECT_EQ(Text(vi, KVX_ATTR_INSTRUMENT_MODEL), "QN-1");
    EXPECT_EQ(Text(vi, KVX_ATTR_IO_RESOURCE_DESCRIPTOR), Resource());
    const std::string firmware = Text(vi, KVX_ATTR_INSTRUMENT_FIRMWARE_REVISION);
    ASSERT_EQ(firmware, "3.2.1");
    // Filled with 'x' so that the terminating null has to come from the call; without it, building
    // a string from the array would read past its end.
    ViChar small[4] = {'x', 'x', 'x', 'x'};
    // "3.2.1" takes five characters and a null, hence 6. Of these, three characters and the null
    // fit into the four bytes.
    EXPECT_EQ(kvx_GetAttributeViString(vi, "", KVX_ATTR_INSTRUMENT_FIRMWARE_REVISION, sizeof small, small), 6)
        << "the size needed";
    EXPECT_EQ(std::string(small), "3.2");
    // With size 0 a null buffer is allowed and the call only reports the size, so a caller can ask
    // first and allocate afterwards. The numeric getters refuse a null pointer.
    EXPECT_EQ(kvx_GetAttributeViString(vi, "", KVX_ATTR_INSTRUMENT_FIRMWARE_REVISION, 0, nullptr), 6);
}

// Identity a program can read before it opens a session: the same texts as
// a session's, from a driver object that lives for the call only.
TEST_F(AttributeTest, IdentityWithoutASession) {
    const ViSession vi = OpenSimulated();
    for (ViAttr id : {KVX_ATTR_SPECIFIC_DRIVER_DESCRIPTION, KVX_ATTR_SPECIFIC_DRIVER_VENDOR,
                      KVX_ATTR_SPECIFIC_DRIVER_REVISION, KVX_ATTR_SUPPORTED_INSTRUMENT_MODELS}) {
        const std::string withSession = Text(vi, id);
        // Two empty texts would compare equal, so the session's text must be shown to have content
        // before the comparison.
        EXPECT_FALSE(withSession.empty()) << id;
        EXPECT_EQ(Text(0, id), withSession) << id;
    }
    // The starting values differ, so two outputs left unwritten could not pass as equal.
    ViInt32 major = -1, sessionMajor = -2;
    ASSERT_EQ(kvx_GetAttributeViInt32(0, "", KVX_ATTR_SPECIFIC_DRIVER_CLASS_SPEC_MAJOR_VERSION, &major), VI_SUCCESS);
    ASSERT_EQ(kvx_GetAttributeViInt32(vi, "", KVX_ATTR_SPECIFIC_DRIVER_CLASS_SPEC_MAJOR_VERSION, &sessionMajor),
              VI_SUCCESS);
    EXPECT_EQ(major, sessionMajor);
    // CanUnloadNow gives S_FALSE while objects are alive. The open session alone accounts for that
    // here, so the check that the calls without a session left nothing behind comes after the
    // close.
    EXPECT_EQ(CanUnloadNow(), S_FALSE) << "only the session's object is left";
    kvx_close(vi);
    EXPECT_EQ(CanUnloadNow(), S_OK) << "the passing objects are gone";

    EXPECT_EQ(Text(0, KVX_ATTR_SPECIFIC_DRIVER_PREFIX), "kvx");
    ViChar two[2];
    // "kvx" needs four bytes with its null. Truncation works without a session too: two bytes hold
    // "k" and the null.
    EXPECT_EQ(kvx_GetAttributeViString(0, "", KVX_ATTR_SPECIFIC_DRIVER_PREFIX, sizeof two, two), 4);
    EXPECT_STREQ(two, "k");
    // Other attributes need a session.
    ViChar buf[64];
    // The model belongs to a connected instrument, so unlike the driver's own identity it is
    // refused for session 0.
    EXPECT_EQ(kvx_GetAttributeViString(0, "", KVX_ATTR_INSTRUMENT_MODEL, sizeof buf, buf), kInvalidSession);
}

}  // namespace
}  // namespace kvx::test
