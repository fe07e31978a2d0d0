/*
 * Pairs status codes with fixed English texts in a table built at compile time, and finds a text
 * by its exact code. One function exposes the whole table in row order, the other searches it and
 * returns a pointer into it, or null. The error recording in status.cpp depends on that null: it
 * is the sign to compose a text from the number instead. Nothing modifies the table, so threads
 * can read it without a lock and the pointers stay valid for the whole run.
 */
#include "ivic/status_messages.h"

#include <array>
#include <cstdint>

namespace kvx::ivic {
namespace {

// Lets the rows show codes in their usual hexadecimal form. ViStatus is signed, so 0xBFFA0001
// becomes -1074135039, and without the cast the braces of a row would reject it as a narrowing
// conversion. 0x3FFA0065 stays positive (1073348709), which is how the sign tells errors from
// warnings.
constexpr ViStatus S(std::uint32_t bits) { return static_cast<ViStatus>(bits); }

// The rows are not in numeric order: 0xBFFA4214 stands before 0xBFFA4001, and 0xBFFA000C follows
// both. A binary search would therefore miss entries. Each code occurs once; a second row for the
// same code would never be found by the lookup. StatusError returns codes that are not negative
// before it searches, so the success and warning texts are not recorded through it. Each row names
// its type because the array's element type and length are deduced from the rows.
constexpr std::array kMessages{
    StatusMessage{S(0x00000000u), "Success."},
    StatusMessage{S(0xBFFA0000u), "Failure cannot recover."},
    StatusMessage{S(0xBFFA0001u), "Instrument error detected.  Use ErrorQuery() to determine the error(s)."},
    StatusMessage{S(0xBFFA0002u), "Cannot open file."},
    StatusMessage{S(0xBFFA0003u), "Error reading file."},
    StatusMessage{S(0xBFFA0004u), "Error writing file."},
    StatusMessage{S(0xBFFA000Bu), "The pathname is invalid."},
    StatusMessage{S(0xBFFA0010u), "Invalid value (%1) for method %2, parameter %3."},
    StatusMessage{S(0xBFFA0011u), "Does not support this class-compliant feature: method %1"},
    StatusMessage{S(0xBFFA0012u), "Does not support this class-compliant feature: property %1."},
    StatusMessage{S(0xBFFA0013u),
                  "Does not support this class-compliant feature:  (enumeration) value %1 passed as the value for "
                  "parameter %2 in method %3."},
    StatusMessage{S(0xBFFA001Du), "A connection to the instrument has not been established."},
    StatusMessage{S(0xBFFA0020u), "Unknown channel name."},
    StatusMessage{S(0xBFFA0023u), "Too many files are open."},
    StatusMessage{S(0xBFFA0044u), "A channel name is required."},
    StatusMessage{S(0xBFFA0049u), "The option string is missing an option name."},
    StatusMessage{S(0xBFFA004Au), "The option string is missing an option value."},
    StatusMessage{S(0xBFFA004Bu), "The %1 name in the option string is unknown."},
    StatusMessage{S(0xBFFA004Cu), "The %1 value in the option string is unknown."},
    StatusMessage{S(0xBFFA0056u), "Could not allocate necessary memory."},
    StatusMessage{S(0xBFFA0057u), "Operation in progress."},
    StatusMessage{S(0xBFFA0058u), "Null pointer passed for method %1, parameter %2."},
    StatusMessage{S(0xBFFA0059u), "Unexpected response from instrument."},
    StatusMessage{S(0xBFFA005Bu), "File not found."},
    StatusMessage{S(0xBFFA005Cu), "Invalid file format."},
    StatusMessage{S(0xBFFA005Du), "The instrument status is not available."},
    StatusMessage{S(0xBFFA005Eu), "Instrument ID query failed."},
    StatusMessage{S(0xBFFA005Fu), "Instrument reset failed."},
    StatusMessage{S(0xBFFA0060u), "Unknown resource."},
    StatusMessage{S(0xBFFA0061u), "The driver is already initialized."},
    StatusMessage{S(0xBFFA0062u), "The simulation state cannot be changed."},
    StatusMessage{S(0xBFFA0063u), "The number of levels in the selector is not valid for the %1 repeated capability."},
    StatusMessage{S(0xBFFA0064u), "The range %1 is not valid for the repeated capability %2."},
    StatusMessage{S(0xBFFA0065u), "Unknown name in selector."},
    StatusMessage{S(0xBFFA0066u), "The repeated capability selector is badly-formed."},
    StatusMessage{S(0xBFFA0067u), "Unknown physical repeated capability selector."},
    StatusMessage{S(0xBFFA2001u), "The alarm time is invalid."},
    StatusMessage{S(0xBFFA2002u), "The event source already exists."},
    StatusMessage{S(0xBFFA2003u), "Out of event resources."},
    StatusMessage{S(0xBFFA2004u), "The specified event source does not exist."},
    StatusMessage{S(0xBFFA2005u), "The event source has not been specified."},
    StatusMessage{S(0xBFFA2006u), "The specified event source is not valid."},
    StatusMessage{S(0xBFFA2007u), "The alarm is already a member of the collection."},
    StatusMessage{S(0xBFFA2008u), "The specified alarm has not been defined."},
    StatusMessage{S(0xBFFA2009u), "The event source cannot operate in driven mode while serving as the wired-OR bias."},
    StatusMessage{S(0xBFFA2010u), "The reserved repeated capability cannot be removed from the collection."},
    StatusMessage{S(0xBFFA4214u), "IO error: %1."},
    StatusMessage{S(0xBFFA4215u), "IO timeout error: %1."},
    StatusMessage{S(0xBFFA4216u), "Instrument model does not support this feature: %1."},
    StatusMessage{S(0xBFFA4218u), "Error in call to wrapped driver: ViStatus = %1. %2"},
    StatusMessage{S(0xBFFA4001u), "Invalid array size (%1) for method %2, parameter %3."},
    StatusMessage{S(0xBFFA4002u), "The repeated capability %1 does not support this feature: property %2."},
    StatusMessage{S(0xBFFA4003u), "Does not support this class-compliant feature: item %1"},
    StatusMessage{S(0xBFFA000Cu), "Attribute ID not recognized."},
    StatusMessage{S(0xBFFA0015u), "Wrong attribute accessor invoked for attribute type."},
    StatusMessage{S(0xBFFA000Du), "Attribute is read-only."},
    StatusMessage{S(0xBFFA000Eu), "Attribute is write-only."},
    StatusMessage{S(0xBFFA1190u), "Invalid session handle."},
    StatusMessage{S(0xBFFA1191u), "The session is not locked by the calling thread."},
    StatusMessage{S(0x3FFA0065u), "ID Query is not supported by this instrument."},
    StatusMessage{S(0x3FFA0066u), "Reset is not supported by this instrument."},
    StatusMessage{S(0x3FFA0067u), "Self test is not supported by this instrument."},
    StatusMessage{S(0x3FFA0068u), "Error query is not supported by this instrument."},
    StatusMessage{S(0x3FFA0069u), "Firmware revision query is not supported by this instrument."},
};
// The length is deduced, so adding or losing a row stops the build until this number is changed
// too. It checks the count alone: a mistyped code or a duplicate passes.
static_assert(kMessages.size() == 64);

}  // namespace

// The span refers to the static table and copies nothing, so callers may keep it, and they see the
// rows in the order written above.
std::span<const StatusMessage> StatusMessages() noexcept { return kMessages; }

// Returns a pointer rather than a view so that a missing row differs from a row with an empty
// text. The pointer belongs to the table and must not be freed. The text comes back with its
// insertion marks: for 0xBFFA0064 it still contains %1 and %2.
const std::string_view* FindStatusMessage(ViStatus status) noexcept {
    // The loop variable has to be a reference: the address of its text is returned, and with a
    // copy that address would dangle.
    for (const StatusMessage& m : kMessages)
        if (m.status == status) return &m.text;
    // For 0xBFFA0005, which has no row, StatusError goes on to record "Failure 0xBFFA0005.", and
    // UndescribedFailure would name the COM status instead.
    return nullptr;
}

}  // namespace kvx::ivic
