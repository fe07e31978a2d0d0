// Option strings and DriverSetup texts as Initialize receives them: which
// flags, model and trace settings they set, and which errors they report.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "framework/options.h"
#include "recording_reporter.h"

namespace kvx {
namespace {

using testing_support::RecordingReporter;

// cache, interchangeCheck, queryInstrumentStatus, rangeCheck, recordCoercions, simulate
using Flags = std::tuple<bool, bool, bool, bool, bool, bool>;
// All six members are bool, so a swapped pair would still compile. The order must match the alias
// above and the flag lists in the cases.
Flags FlagsOf(const OperationOptions& o) {
    return {o.cache, o.interchangeCheck, o.queryInstrumentStatus, o.rangeCheck, o.recordCoercions, o.simulate};
}
// Caching and range checking start switched on. Cases that fail before applying an option expect
// exactly these values.
const Flags kDefaults{true, false, false, true, false, false};

// The flags and the model describe the state after the call even when hr is an error, so a case
// also shows what had been applied before the failure.
struct OptionCase {
    const char* name;
    std::string input;
    std::uint32_t hr;
    Flags flags;
    std::string model;
    int reportedId;  // 0: nothing reported
    std::vector<std::string> inserts;
};

class OptionStringTest : public testing::TestWithParam<OptionCase> {};

TEST_P(OptionStringTest, SetsFlagsAndModelOrReports) {
    const OptionCase& c = GetParam();
    OptionState state;
    RecordingReporter reporter;
    EXPECT_EQ(static_cast<std::uint32_t>(ApplyOptionString(c.input, state, reporter)), c.hr);
    EXPECT_EQ(FlagsOf(state.options), c.flags);
    EXPECT_EQ(state.model, c.model);
    if (c.reportedId == 0) {
        EXPECT_TRUE(reporter.reports.empty());
    } else {
        // A failure is reported exactly once, and the fatal check keeps the lines below from
        // indexing an empty vector.
        ASSERT_EQ(reporter.reports.size(), 1u);
        EXPECT_EQ(reporter.reports[0].id, c.reportedId);
        EXPECT_EQ(reporter.reports[0].inserts, c.inserts);
    }
}

// Everything after "DriverSetup=" belongs to the setup text, commas included. In
// DriverSetupRunsToTheEnd, Simulate=true therefore sets no flag, while in DriverSetupModel it
// stands in front and does. The setup text is processed before the options in front of it, which
// is why a bad Trace value leaves Simulate unset. Without such a part, pairs are applied from left
// to right and earlier ones keep their effect when a later one fails. An unknown name is accepted,
// but an unknown value for a known name is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionStringTest,
    testing::Values(
        OptionCase{"Empty", "", 0, kDefaults, "", 0, {}},
        OptionCase{"NoPairs", "no equals sign at all", 0, kDefaults, "", 0, {}},
        OptionCase{"TwoOptions", "Simulate=true, RangeCheck=false", 0, {true, false, false, false, false, true}, "",
                   0, {}},
        OptionCase{"ValueCaseAndBlanks", " simulate = VI_TRUE ", 0, {true, false, false, true, false, true}, "", 0,
                   {}},
        OptionCase{"UpperName", "SIMULATE=1", 0, {true, false, false, true, false, true}, "", 0, {}},
        OptionCase{"AllSix",
                   "cache=false,QueryInstrStatus=True,RecordCoercions=vi_true,InterchangeCheck=1,RangeCheck=VI_FALSE,"
                   "Simulate=0",
                   0, {false, true, true, false, true, false}, "", 0, {}},
        OptionCase{"UnknownValue", "Simulate=yes", 0x8004704Cu, kDefaults, "", 19, {"yes"}},
        OptionCase{"UnknownNameAccepted", "Foo=bar", 0, kDefaults, "", 0, {}},
        OptionCase{"MissingName", " =true", 0x80047010u, kDefaults, "", 8, {"0", "ProcessInitOption", "strNameIn"}},
        // The first failure ends processing; the pair after it has no effect.
        OptionCase{"MissingValue", "Cache= \t,Simulate=1", 0x80047010u, kDefaults, "", 8,
                   {"0", "ProcessInitOption", "strValueIn"}},
        OptionCase{"EarlierPairsStay", "RangeCheck=false,Cache=maybe,Simulate=1",
                   0x8004704Cu, {true, false, false, false, false, false}, "", 19, {"maybe"}},
        // Same name as written: the later value wins. Other spelling: both apply, in order.
        OptionCase{"RepeatedName", "Simulate=true,Simulate=false", 0, kDefaults, "", 0, {}},
        OptionCase{"RepeatedOtherCase", "Simulate=true,simulate=false", 0, kDefaults, "", 0, {}},
        OptionCase{"DriverSetupWithoutPair", "Simulate=true, DriverSetup=Model:QM-2", 0,
                   {true, false, false, true, false, true}, "", 0, {}},
        OptionCase{"DriverSetupModel", "Simulate=true, DriverSetup= Model=QM-2, Trace=false", 0,
                   {true, false, false, true, false, true}, "QM-2", 0, {}},
        OptionCase{"DriverSetupRunsToTheEnd", "DriverSetup=Model=QM-2, Simulate=true", 0, kDefaults, "QM-2", 0, {}},
        OptionCase{"DriverSetupKeywordCaseAndBlanks", "Simulate=1,driversetup \t = model=QM-3", 0,
                   {true, false, false, true, false, true}, "QM-3", 0, {}},
        OptionCase{"NotADriverSetupKeyword", "DriverSetup x= Model=QM-3", 0, kDefaults, "", 0, {}},
        // A failing DriverSetup part keeps the option part from being applied.
        OptionCase{"DriverSetupFailureFirst", "Simulate=true,DriverSetup=Trace=maybe", 0x8004704Cu, kDefaults, "", 19,
                   {"maybe"}}),
    [](const testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

TEST(OptionString, TablesHoldLowerCasedNamesAndTrimmedValues) {
    OptionState state;
    RecordingReporter reporter;
    // The call fails at Simulate=yes, yet both pairs can be read from the table afterwards.
    ASSERT_EQ(ApplyOptionString("Foo = Bar , Simulate=yes", state, reporter), static_cast<HRESULT>(0x8004704C));
    EXPECT_EQ(state.optionTable.at("foo"), "Bar");
    EXPECT_EQ(state.optionTable.at("simulate"), "yes");  // stored even though refused
    // The lookup ignores case, unlike optionTable.at above, which needs the lower-cased key. An
    // absent name reads as empty text, the same as an empty value would.
    EXPECT_EQ(state.OptionValue("FOO"), "Bar");
    EXPECT_EQ(state.OptionValue("absent"), "");

    // The whole remainder is kept as the setup text, and its Simulate=true is stored in the setup
    // table. NumPhases:3 can be read in spite of its colon, whereas Model:QM-2 in the cases above
    // sets no model.
    ASSERT_EQ(ApplyOptionString("DriverSetup=Model=QM-2, Simulate=true, NumPhases:3", state, reporter), S_OK);
    EXPECT_EQ(state.driverSetup, "Model=QM-2, Simulate=true, NumPhases:3");
    EXPECT_EQ(state.DriverSetupValue("MODEL"), "QM-2");
    EXPECT_EQ(state.DriverSetupValue("simulate"), "true");
    EXPECT_EQ(state.DriverSetupValue("NumPhases"), "3");

    // A new DriverSetup part replaces the table.
    ASSERT_EQ(ApplyDriverSetup("Other=1", state, reporter), S_OK);
    EXPECT_EQ(state.DriverSetupValue("model"), "");
    EXPECT_EQ(state.DriverSetupValue("other"), "1");
}

TEST(OptionString, DriverSetupTraceKeysSetTheTraceSettings) {
    OptionState state;
    RecordingReporter reporter;
    // Numbers are read from their leading part: " -12abc" gives -12, "+5" gives 5, and "x" gives 0
    // without an error being reported.
    ASSERT_EQ(ApplyDriverSetup("Trace=true, TraceName=mytrace, TraceSizeMax= -12abc, TraceArray=1, "
                               "TraceArraySizeMax=x, TraceSaveInterval=+5, TraceTransform=my.xslt",
                               state, reporter),
              S_OK);
    const TraceSettings& t = state.trace;
    EXPECT_TRUE(t.enabled);
    EXPECT_EQ(t.name, "mytrace");
    EXPECT_EQ(t.sizeMax, -12);
    EXPECT_TRUE(t.arrays);
    EXPECT_EQ(t.arraySizeMax, 0);
    EXPECT_EQ(t.saveInterval, 5);
    EXPECT_EQ(t.transform, "my.xslt");
    EXPECT_TRUE(reporter.reports.empty());

    // Unlike a malformed number, a malformed boolean is an error. The reporter was still empty, so
    // the single report comes from this call.
    EXPECT_EQ(ApplyDriverSetup("TraceArray=sometimes", state, reporter), static_cast<HRESULT>(0x8004704C));
    ASSERT_EQ(reporter.reports.size(), 1u);
    EXPECT_EQ(reporter.reports[0].inserts, std::vector<std::string>{"sometimes"});
}

TEST(OptionString, TraceOffClosesAnOpenTraceButNotAnUnopenedOne) {
    RecordingReporter reporter;
    OptionState open;
    open.trace.enabled = true;
    // Active stands for a trace that has been opened; switching it off must move it to Closed as
    // well as clear the flag.
    open.trace.state = TraceState::Active;
    EXPECT_EQ(ApplyDriverSetup("Trace=false", open, reporter), S_OK);
    EXPECT_FALSE(open.trace.enabled);
    EXPECT_EQ(open.trace.state, TraceState::Closed);

    // Here the trace is enabled but its state is left at the initial value. Switching it off is
    // refused and the flag stays set.
    OptionState unopened;
    unopened.trace.enabled = true;
    EXPECT_EQ(ApplyDriverSetup("Trace=false, Model=QM-4", unopened, reporter), E_UNEXPECTED);
    EXPECT_TRUE(unopened.trace.enabled);
    // The setup table is filled even though applying the setting fails.
    EXPECT_EQ(unopened.DriverSetupValue("trace"), "false");
    EXPECT_TRUE(reporter.reports.empty());  // refused without error information

    // With tracing already off there is nothing to close, so the same text succeeds.
    OptionState off;
    EXPECT_EQ(ApplyDriverSetup("Trace=false", off, reporter), S_OK);
    EXPECT_FALSE(off.trace.enabled);
}

TEST(OptionString, LongInputsAreHandled) {
    std::string many;
    // Every name is different, so each pair gets its own table entry: 50000 of them plus Simulate
    // make 50001.
    for (int i = 0; i < 50000; ++i) many += "k" + std::to_string(i) + "=v,";
    many += "Simulate=true";
    OptionState state;
    RecordingReporter reporter;
    EXPECT_EQ(ApplyOptionString(many, state, reporter), S_OK);
    EXPECT_TRUE(state.options.simulate);
    EXPECT_EQ(state.optionTable.size(), 50001u);

    // Two long runs without an equals sign: a search that started afresh at each character would
    // take quadratic time on the second one.
    std::string noPairs(1 << 20, ',');
    noPairs += std::string(1 << 20, 'x');
    EXPECT_EQ(ApplyOptionString(noPairs, state, reporter), S_OK);

    std::string hugeValue = "DriverSetup=Model=" + std::string(1 << 20, 'M');
    EXPECT_EQ(ApplyOptionString(hugeValue, state, reporter), S_OK);
    EXPECT_EQ(state.model.size(), 1u << 20);
}

TEST(OptionString, ResetForInitializeRestoresDefaultsAndEmptiesTables) {
    OptionState state;
    RecordingReporter reporter;
    // Flags, both tables and the model are all moved off their initial values first, so the reset
    // has something to undo.
    ASSERT_EQ(ApplyOptionString("Cache=0,Simulate=1,DriverSetup=Model=QM-5", state, reporter), S_OK);
    state.ResetForInitialize();
    EXPECT_EQ(FlagsOf(state.options), kDefaults);
    EXPECT_TRUE(state.optionTable.empty());
    EXPECT_TRUE(state.driverSetupTable.empty());
    EXPECT_EQ(state.model, "");
    EXPECT_EQ(state.driverSetup, "Model=QM-5") << "the last DriverSetup text processed stays";
}

TEST(OptionValues, IntegerPrefixAndBooleans) {
    struct IntCase {
        const char* text;
        std::int32_t value;
    };
    // Leading blanks are skipped and a sign must stand directly before the digits, so "- 5" gives
    // 0. Reading stops at the first other character, which turns "+3.9" into 3, and values out of
    // range are clamped to the 32-bit limits instead of wrapping.
    for (const IntCase& c : {IntCase{"42", 42}, IntCase{"  -7x", -7}, IntCase{"+3.9", 3}, IntCase{"", 0},
                             IntCase{"abc", 0}, IntCase{"- 5", 0}, IntCase{"99999999999", INT32_MAX},
                             IntCase{"-99999999999", INT32_MIN}})
        EXPECT_EQ(ParseOptionInteger(c.text), c.value) << c.text;
    for (const char* t : {"true", "TRUE", "vi_true", "1"}) EXPECT_EQ(ParseOptionBoolean(t), true) << t;
    for (const char* f : {"False", "VI_FALSE", "0"}) EXPECT_EQ(ParseOptionBoolean(f), false) << f;
    // The spelling must match as a whole, apart from case. "true " is refused because nothing is
    // trimmed here; option strings accept blanks around a value because they are trimmed
    // beforehand.
    for (const char* bad : {"", "yes", "01", "true ", "VI TRUE"}) EXPECT_FALSE(ParseOptionBoolean(bad)) << bad;
}

}  // namespace
}  // namespace kvx
