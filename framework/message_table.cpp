/*
 * Holds the driver's messages in one constant table and answers questions about it: the entry or
 * code of an identifier, and the IVI-C status that belongs to a code. Lookup by identifier is a
 * binary search and depends on the order that a compile-time check enforces; lookup by code scans
 * the entries. Formatting is separate from the table: a caller finds an entry first and then
 * passes its text with the inserts to FormatMessageText. The table is never modified, so lookups
 * need no lock.
 */
#include "framework/message_table.h"

#include <algorithm>
#include <array>

#include "framework/text_util.h"

namespace kvx {
namespace {

// Codes with the top bit set do not fit a positive int32_t; the cast keeps the bit pattern, so
// 0x80047010 becomes -2147192816.
constexpr std::int32_t Bits(std::uint32_t v) { return static_cast<std::int32_t>(v); }

// The text must be a string literal, because the prefix and the line end are joined to it by
// literal concatenation. The null help file makes the reporter leave out the help context as well.
#define KVX_MSG(id, text, hr, st) \
    MessageDescriptor { id, "Kelvix: " text "\r\n", Bits(hr), Bits(st), 0, nullptr }
// The LXI synchronisation errors point at the topic that explains events and alarms.
#define KVX_LXI_MSG(id, text, hr, st) \
    MessageDescriptor { id, "Kelvix: " text "\r\n", Bits(hr), Bits(st), 4, "Kelvix.chm" }

// A new entry belongs at the place its identifier dictates; gaps are allowed, as between 41 and
// 45. The status is stored because no single offset derives it from the code: 0x80047010 pairs
// with 0xBFFA0010, but 0x80043001 with 0xBFFA2001. Codes must be compared in full, since messages
// 34 and 37 (0x80047065 and 0x00047065) differ only in the top bit.
constexpr std::array kMessages{
    KVX_MSG(1, "Success.", 0x00000000u, 0x00000000u),
    KVX_MSG(2, "Unrecoverable failure.", 0x80047000u, 0xBFFA0000u),
    KVX_MSG(3, "Instrument error detected.  Use ErrorQuery() to determine error(s).", 0x80047001u, 0xBFFA0001u),
    KVX_MSG(4, "Cannot open file.", 0x80047002u, 0xBFFA0002u),
    KVX_MSG(5, "Error reading file.", 0x80047003u, 0xBFFA0003u),
    KVX_MSG(6, "Error writing file.", 0x80047004u, 0xBFFA0004u),
    KVX_MSG(7, "The path name is invalid.", 0x8004700Bu, 0xBFFA000Bu),
    KVX_MSG(8, "Invalid value '%1' for method '%2', parameter '%3'.", 0x80047010u, 0xBFFA0010u),
    KVX_MSG(9, "Does not support this class-compliant feature: method '%1'.", 0x80047011u, 0xBFFA0011u),
    KVX_MSG(10, "Does not support this class-compliant feature: property '%1'.", 0x80047012u, 0xBFFA0012u),
    KVX_MSG(11,
            "Does not support this class-compliant feature: Enumeration value '%1' passed as the value for "
            "parameter '%2' in method '%3'.",
            0x80047013u, 0xBFFA0013u),
    KVX_MSG(12, "A connection to the instrument has not been established.", 0x8004701Du, 0xBFFA001Du),
    KVX_MSG(13, "Unknown channel name.", 0x80047020u, 0xBFFA0020u),
    KVX_MSG(14, "Too many files are opened.", 0x80047023u, 0xBFFA0023u),
    KVX_MSG(15, "A channel name is required.", 0x80047044u, 0xBFFA0044u),
    KVX_MSG(16, "The option string is missing an option name.", 0x80047049u, 0xBFFA0049u),
    KVX_MSG(17, "The option string is missing an option value.", 0x8004704Au, 0xBFFA004Au),
    KVX_MSG(18, "The '%1' name in the option string is unknown.", 0x8004704Bu, 0xBFFA004Bu),
    KVX_MSG(19, "The '%1' value in the option string is unknown.", 0x8004704Cu, 0xBFFA004Cu),
    KVX_MSG(20, "Could not allocate necessary memory.", 0x80047056u, 0xBFFA0056u),
    KVX_MSG(21, "Operation in progress.", 0x80047057u, 0xBFFA0057u),
    KVX_MSG(22, "Null pointer passed for method '%1', parameter '%2'.", 0x80047058u, 0xBFFA0058u),
    KVX_MSG(23, "Unexpected response from the instrument.", 0x80047059u, 0xBFFA0059u),
    KVX_MSG(24, "File not found.", 0x8004705Bu, 0xBFFA005Bu),
    KVX_MSG(25, "Invalid file format.", 0x8004705Cu, 0xBFFA005Cu),
    KVX_MSG(26, "The instrument status is not available.", 0x8004705Du, 0xBFFA005Du),
    KVX_MSG(27, "Instrument ID query failed.", 0x8004705Eu, 0xBFFA005Eu),
    KVX_MSG(28, "Instrument reset failed.", 0x8004705Fu, 0xBFFA005Fu),
    KVX_MSG(29, "Unknown resource.", 0x80047060u, 0xBFFA0060u),
    KVX_MSG(30, "The driver is already initialized.", 0x80047061u, 0xBFFA0061u),
    KVX_MSG(31, "The simulation state cannot be changed.", 0x80047062u, 0xBFFA0062u),
    KVX_MSG(32, "The number of levels in the selector is not valid for the '%1' repeated capability.", 0x80047063u,
            0xBFFA0063u),
    KVX_MSG(33, "The range '%1' is not valid for the repeated capability '%2'.", 0x80047064u, 0xBFFA0064u),
    KVX_MSG(34, "Unknown name in selector.", 0x80047065u, 0xBFFA0065u),
    KVX_MSG(35, "The repeated capability selector is badly-formed.", 0x80047066u, 0xBFFA0066u),
    KVX_MSG(36, "Unknown physical repeated capability selector.", 0x80047067u, 0xBFFA0067u),
    KVX_MSG(37, "ID Query is not supported by this instrument.", 0x00047065u, 0x3FFA0065u),
    KVX_MSG(38, "Reset is not supported by this instrument.", 0x00047066u, 0x3FFA0066u),
    KVX_MSG(39, "Self test is not supported by this instrument.", 0x00047067u, 0x3FFA0067u),
    KVX_MSG(40, "Error query is not supported by this instrument.", 0x00047068u, 0x3FFA0068u),
    KVX_MSG(41, "Firmware revision query is not supported by this instrument.", 0x00047069u, 0x3FFA0069u),
    KVX_MSG(45, "IO error: %1.", 0x80044214u, 0xBFFA4214u),
    KVX_MSG(46, "IO timeout error: %1.", 0x80044215u, 0xBFFA4215u),
    KVX_MSG(47, "Instrument model does not support this feature: %1.", 0x80044216u, 0xBFFA4216u),
    KVX_MSG(48, "Error in call to wrapped driver: ViStatus = %1. %2", 0x80044218u, 0xBFFA4218u),
    KVX_MSG(49, "Invalid array size (%1) for method %2, parameter %3.", 0x80044001u, 0xBFFA4001u),
    KVX_MSG(50, "The repeated capability %1 does not support this feature: property %2.", 0x80044002u, 0xBFFA4002u),
    KVX_MSG(51, "Does not support this class-compliant feature: item %1", 0x80044003u, 0xBFFA4003u),
    KVX_LXI_MSG(52, "The alarm time is invalid.", 0x80043001u, 0xBFFA2001u),
    KVX_LXI_MSG(53, "The event source already exists.", 0x80043002u, 0xBFFA2002u),
    KVX_LXI_MSG(54, "Out of event resources.", 0x80043003u, 0xBFFA2003u),
    KVX_LXI_MSG(55, "The specified event source does not exist.", 0x80043004u, 0xBFFA2004u),
    KVX_LXI_MSG(56, "The event source has not been specified.", 0x80043005u, 0xBFFA2005u),
    KVX_LXI_MSG(57, "The specified event source is not valid.", 0x80043006u, 0xBFFA2006u),
    KVX_LXI_MSG(58, "The alarm is already a member of the collection.", 0x80043007u, 0xBFFA2007u),
    KVX_LXI_MSG(59, "The specified alarm has not been defined.", 0x80043008u, 0xBFFA2008u),
    KVX_LXI_MSG(60, "The event source cannot operate in driven mode while serving as the wired-OR bias.", 0x80043009u,
                0xBFFA2009u),
    KVX_LXI_MSG(61, "The reserved repeated capability cannot be removed from the collection.", 0x80043010u,
                0xBFFA2010u),
};

#undef KVX_MSG
#undef KVX_LXI_MSG

// Comparing neighbours with >= rejects a repeated identifier as well as a misplaced one.
constexpr bool SortedById() {
    for (std::size_t i = 1; i < kMessages.size(); ++i)
        if (kMessages[i - 1].id >= kMessages[i].id) return false;
    return true;
}
static_assert(SortedById(), "lookup relies on ascending ids");

}  // namespace

// The span refers to static storage, so it stays valid for as long as the program runs.
std::span<const MessageDescriptor> KelvixMessages() noexcept { return kMessages; }

const MessageDescriptor* FindKelvixMessage(int id) noexcept {
    // The search yields the first entry whose identifier is not below the key, which may be a
    // different message: 43 lands on 45 and is rejected by the equality test. A key above 61
    // yields end(), which has to be ruled out before the iterator is dereferenced.
    auto it = std::lower_bound(kMessages.begin(), kMessages.end(), id,
                               [](const MessageDescriptor& m, int key) { return m.id < key; });
    return (it != kMessages.end() && it->id == id) ? &*it : nullptr;
}

std::int32_t KelvixMessageCode(int id) noexcept {
    const MessageDescriptor* m = FindKelvixMessage(id);
    // An unknown identifier yields 0x8000FFFF (E_UNEXPECTED), a failure code, so it cannot pass
    // for success.
    return m != nullptr ? m->hresult : Bits(0x8000FFFFu);
}

std::optional<std::int32_t> IviCStatusOfMessageCode(std::int32_t hresult) noexcept {
    // The table is ordered by identifier and not by code, so a binary search would not work here.
    // An empty result means that no message has this code, which differs from the status 0 found
    // for code 0.
    for (const auto& m : kMessages)
        if (m.hresult == hresult) return m.ivicStatus;
    return std::nullopt;
}

// Expands the template in a single pass. Inserts are copied without being scanned, so a value that
// itself contains "%1" appears literally. For example, "Unknown '%1' in %2" with the inserts "a%2"
// and "b" gives "Unknown 'a%2' in b".
std::string FormatMessageText(std::string_view templ, std::span<const std::string_view> inserts) {
    std::string out;
    out.reserve(templ.size() + 64);
    for (std::size_t i = 0; i < templ.size(); ++i) {
        char c = templ[i];
        // A percent sign at the very end has no character after it and is copied as it stands, as
        // is one followed by anything other than 1 to 3 or another percent sign.
        if (c == '%' && i + 1 < templ.size()) {
            char n = templ[i + 1];
            if (n >= '1' && n <= '3') {
                std::size_t k = static_cast<std::size_t>(n - '1');
                // A placeholder without a matching insert vanishes from the text: with one insert,
                // "%2" has index 1 and adds nothing.
                if (k < inserts.size()) out.append(inserts[k]);
                // Steps over the digit; the loop's own increment then moves past the placeholder.
                ++i;
                continue;
            }
            // Consuming both signs keeps a following digit literal, so "%%1" yields "%1" and no
            // insert.
            if (n == '%') {
                out.push_back('%');
                ++i;
                continue;
            }
        }
        out.push_back(c);
    }
    // Trimming follows substitution, so it also sees blanks that an insert brought to either end.
    // The reporter appends its extra text after this call, and that text is therefore not trimmed.
    return std::string(TrimBlanks(out));
}

}  // namespace kvx
