// The message table must match the published list byte for byte: texts,
// HRESULTs and IVI-C statuses are what clients compare against.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "framework/message_table.h"

namespace kvx {
namespace {

// Compares the driver's message table with a separately written list, then checks how message
// templates are filled in. Each listed row is looked up by id and by code, and its status is also
// derived from its HRESULT, so a wrong digit has to agree with two sources to go unnoticed. Ids
// that are not assigned and codes that are not listed must be refused. The codes are held unsigned
// so that they can be written in hexadecimal, and Bits turns them into the signed form the table
// uses. The formatting cases do not depend on the list.
struct Expected {
    int id;
    const char* text;
    std::uint32_t hr;
    std::uint32_t status;
};

// The texts leave out the "Kelvix: " prefix and the closing line break, which the comparison adds.
// Ids 42 to 44 are skipped on purpose of the comparison below, which expects them to be absent.
// Rows 37 to 41 are warnings, so their codes have a clear top bit.
const Expected kExpected[] = {
    {1, "Success.", 0x00000000u, 0x00000000u},
    {2, "Unrecoverable failure.", 0x80047000u, 0xBFFA0000u},
    {3, "Instrument error detected.  Use ErrorQuery() to determine error(s).", 0x80047001u, 0xBFFA0001u},
    {4, "Cannot open file.", 0x80047002u, 0xBFFA0002u},
    {5, "Error reading file.", 0x80047003u, 0xBFFA0003u},
    {6, "Error writing file.", 0x80047004u, 0xBFFA0004u},
    {7, "The path name is invalid.", 0x8004700Bu, 0xBFFA000Bu},
    {8, "Invalid value '%1' for method '%2', parameter '%3'.", 0x80047010u, 0xBFFA0010u},
    {9, "Does not support this class-compliant feature: method '%1'.", 0x80047011u, 0xBFFA0011u},
    {10, "Does not support this class-compliant feature: property '%1'.", 0x80047012u, 0xBFFA0012u},
    {11,
     "Does not support this class-compliant feature: Enumeration value '%1' passed as the value for parameter '%2' "
     "in method '%3'.",
     0x80047013u, 0xBFFA0013u},
    {12, "A connection to the instrument has not been established.", 0x8004701Du, 0xBFFA001Du},
    {13, "Unknown channel name.", 0x80047020u, 0xBFFA0020u},
    {14, "Too many files are opened.", 0x80047023u, 0xBFFA0023u},
    {15, "A channel name is required.", 0x80047044u, 0xBFFA0044u},
    {16, "The option string is missing an option name.", 0x80047049u, 0xBFFA0049u},
    {17, "The option string is missing an option value.", 0x8004704Au, 0xBFFA004Au},
    {18, "The '%1' name in the option string is unknown.", 0x8004704Bu, 0xBFFA004Bu},
    {19, "The '%1' value in the option string is unknown.", 0x8004704Cu, 0xBFFA004Cu},
    {20, "Could not allocate necessary memory.", 0x80047056u, 0xBFFA0056u},
    {21, "Operation in progress.", 0x80047057u, 0xBFFA0057u},
    {22, "Null pointer passed for method '%1', parameter '%2'.", 0x80047058u, 0xBFFA0058u},
    {23, "Unexpected response from the instrument.", 0x80047059u, 0xBFFA0059u},
    {24, "File not found.", 0x8004705Bu, 0xBFFA005Bu},
    {25, "Invalid file format.", 0x8004705Cu, 0xBFFA005Cu},
    {26, "The instrument status is not available.", 0x8004705Du, 0xBFFA005Du},
    {27, "Instrument ID query failed.", 0x8004705Eu, 0xBFFA005Eu},
    {28, "Instrument reset failed.", 0x8004705Fu, 0xBFFA005Fu},
    {29, "Unknown resource.", 0x80047060u, 0xBFFA0060u},
    {30, "The driver is already initialized.", 0x80047061u, 0xBFFA0061u},
    {31, "The simulation state cannot be changed.", 0x80047062u, 0xBFFA0062u},
    {32, "The number of levels in the selector is not valid for the '%1' repeated capability.", 0x80047063u,
     0xBFFA0063u},
    {33, "The range '%1' is not valid for the repeated capability '%2'.", 0x80047064u, 0xBFFA0064u},
    {34, "Unknown name in selector.", 0x80047065u, 0xBFFA0065u},
    {35, "The repeated capability selector is badly-formed.", 0x80047066u, 0xBFFA0066u},
    {36, "Unknown physical repeated capability selector.", 0x80047067u, 0xBFFA0067u},
    {37, "ID Query is not supported by this instrument.", 0x00047065u, 0x3FFA0065u},
    {38, "Reset is not supported by this instrument.", 0x00047066u, 0x3FFA0066u},
    {39, "Self test is not supported by this instrument.", 0x00047067u, 0x3FFA0067u},
    {40, "Error query is not supported by this instrument.", 0x00047068u, 0x3FFA0068u},
    {41, "Firmware revision query is not supported by this instrument.", 0x00047069u, 0x3FFA0069u},
    {45, "IO error: %1.", 0x80044214u, 0xBFFA4214u},
    {46, "IO timeout error: %1.", 0x80044215u, 0xBFFA4215u},
    {47, "Instrument model does not support this feature: %1.", 0x80044216u, 0xBFFA4216u},
    {48, "Error in call to wrapped driver: ViStatus = %1. %2", 0x80044218u, 0xBFFA4218u},
    {49, "Invalid array size (%1) for method %2, parameter %3.", 0x80044001u, 0xBFFA4001u},
    {50, "The repeated capability %1 does not support this feature: property %2.", 0x80044002u, 0xBFFA4002u},
    {51, "Does not support this class-compliant feature: item %1", 0x80044003u, 0xBFFA4003u},
    {52, "The alarm time is invalid.", 0x80043001u, 0xBFFA2001u},
    {53, "The event source already exists.", 0x80043002u, 0xBFFA2002u},
    {54, "Out of event resources.", 0x80043003u, 0xBFFA2003u},
    {55, "The specified event source does not exist.", 0x80043004u, 0xBFFA2004u},
    {56, "The event source has not been specified.", 0x80043005u, 0xBFFA2005u},
    {57, "The specified event source is not valid.", 0x80043006u, 0xBFFA2006u},
    {58, "The alarm is already a member of the collection.", 0x80043007u, 0xBFFA2007u},
    {59, "The specified alarm has not been defined.", 0x80043008u, 0xBFFA2008u},
    {60, "The event source cannot operate in driven mode while serving as the wired-OR bias.", 0x80043009u,
     0xBFFA2009u},
    {61, "The reserved repeated capability cannot be removed from the collection.", 0x80043010u, 0xBFFA2010u},
};

// Keeps the 32 bits and changes only the type, so 0x80047001 becomes the negative number that a
// signed HRESULT holds.
std::int32_t Bits(std::uint32_t v) { return static_cast<std::int32_t>(v); }

// The IVI-C status follows from the HRESULT by one rule; checking the table
// against the rule catches a mistyped code in either column.
std::int32_t StatusByRule(std::uint32_t hr) {
    // Zero has to be handled before the switch, where its leading digit 0 would match no case and
    // give -1.
    if (hr == 0) return 0;
    // The five warnings keep a clear top bit: 0x00047067 gives 0x3FFA0067. This test must come
    // before the switch, because their low half also starts with 7 and would otherwise turn into
    // the error status 0xBFFA0067.
    if (hr >= 0x00047065u && hr <= 0x00047069u) return Bits(0x3FFA0000u | (hr & 0x0FFFu));
    std::uint32_t low = hr & 0xFFFFu;
    std::uint32_t nnn = low & 0x0FFFu;
    // The top hexadecimal digit of the low half selects the status block and the other three
    // digits are carried over. For 0x80043010 the digit is 3 and the rest 0x010, giving
    // 0xBFFA2010; for 0x80044218 they are 4 and 0x218, giving 0xBFFA4218.
    switch (low >> 12) {
        case 0x7: return Bits(0xBFFA0000u | nnn);
        case 0x3: return Bits(0xBFFA2000u | nnn);
        case 0x4: return Bits(0xBFFA4000u | nnn);
    }
    // No row lists -1 as its status, so an HRESULT outside the rule makes the comparison fail.
    return -1;
}

TEST(MessageTable, EveryEntryHasItsTextCodeStatusAndHelp) {
    std::set<int> seen;
    for (const Expected& e : kExpected) {
        // The expectations below do not print the id themselves; the trace adds it to each failure
        // in this pass of the loop.
        SCOPED_TRACE(e.id);
        const MessageDescriptor* m = FindKelvixMessage(e.id);
        // Must be fatal, since the lines below dereference m. A missing id therefore ends the test
        // and leaves the later rows unchecked.
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(std::string(m->text), std::string("Kelvix: ") + e.text + "\r\n");
        EXPECT_EQ(m->hresult, Bits(e.hr));
        EXPECT_EQ(KelvixMessageCode(e.id), Bits(e.hr));
        EXPECT_EQ(m->ivicStatus, Bits(e.status));
        EXPECT_EQ(m->ivicStatus, StatusByRule(e.hr));
        // This lookup starts from the code alone, so rows sharing a code would also have to share
        // a status.
        EXPECT_EQ(IviCStatusOfMessageCode(Bits(e.hr)), Bits(e.status));
        // Rows from 52 on name a help file and use context 4, while the earlier ones have context
        // 0 and no file name. A new row needs its place on the right side of this limit.
        const bool lxi = e.id >= 52;
        EXPECT_EQ(m->helpContext, lxi ? 4u : 0u);
        // A null help file is replaced by an empty string first, because building a std::string
        // from a null pointer is undefined.
        EXPECT_EQ(m->helpFile ? std::string(m->helpFile) : std::string(), lxi ? "Kelvix.chm" : "");
        seen.insert(e.id);
    }
    // The loop proves that each listed row is in the table; equal sizes prove that the table has
    // no further entries. An id listed twice here would count once.
    EXPECT_EQ(KelvixMessages().size(), seen.size());
}

TEST(MessageTable, UnassignedIdsAndForeignCodesAreAbsent) {
    // The ids cover both sides of the assigned range, 0 and 62, and the whole gap from 42 to 44.
    for (int id : {-1, 0, 42, 43, 44, 62, 1000}) {
        EXPECT_EQ(FindKelvixMessage(id), nullptr) << id;
        EXPECT_EQ(KelvixMessageCode(id), Bits(0x8000FFFFu)) << id;
    }
    // 0x80047005 and 0x80044217 fall between listed codes, so a lookup that accepted whole ranges
    // instead of exact codes would fail here.
    for (std::uint32_t hr : {0x00000001u, 0x8000FFFFu, 0x8007000Eu, 0x80047005u, 0x80044217u})
        EXPECT_FALSE(IviCStatusOfMessageCode(Bits(hr)).has_value()) << std::hex << hr;
}

// Placeholders count from one, so %1 takes inserts[0]. The inserts are views, which is fine for
// string literals but would dangle with temporary strings.
struct FormatCase {
    const char* templ;
    std::vector<std::string_view> inserts;
    const char* expected;
};

class FormatMessageTextTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatMessageTextTest, SubstitutesAndTrims) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(FormatMessageText(c.templ, c.inserts), c.expected);
}

// The third case shows what is left as it stands: %% becomes one percent sign, while %4 and a lone
// % are copied unchanged. In the last case the empty second insert leaves a blank after the full
// stop, which is trimmed together with the line break.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatMessageTextTest,
    testing::Values(
        FormatCase{"Kelvix: Invalid value '%1' for method '%2', parameter '%3'.\r\n",
                   {"0", "Initialize", "ResourceName"},
                   "Kelvix: Invalid value '0' for method 'Initialize', parameter 'ResourceName'."},
        // Inserts are not scanned again, and absent ones are empty.
        FormatCase{"a %1 b %2 c %3", {"%2", "x"}, "a %2 b x c"},
        FormatCase{" \t 100%% %4 %\r\n", {}, "100% %4 %"},
        FormatCase{"Kelvix: Error in call to wrapped driver: ViStatus = %1. %2\r\n",
                   {"-1074001", ""},
                   "Kelvix: Error in call to wrapped driver: ViStatus = -1074001."}));

}  // namespace
}  // namespace kvx
