#pragma once
// The driver's message table: every failure the driver reports is named by one
// of these identifiers. Each entry carries its text (with the "Kelvix: " prefix
// and the trailing CR LF, as the module resource keeps it), its HRESULT, its
// IVI-C status and the help reference published with it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kvx {

// Identifiers of the message table; 42 to 44 are not assigned.
enum class MessageId : int {
    Success = 1,
    UnrecoverableFailure = 2,
    InstrumentErrorDetected = 3,
    CannotOpenFile = 4,
    ErrorReadingFile = 5,
    ErrorWritingFile = 6,
    InvalidPathName = 7,
    InvalidValue = 8,
    MethodNotSupported = 9,
    PropertyNotSupported = 10,
    EnumValueNotSupported = 11,
    NotInitialized = 12,
    UnknownChannelName = 13,
    TooManyOpenFiles = 14,
    ChannelNameRequired = 15,
    MissingOptionName = 16,
    MissingOptionValue = 17,
    UnknownOptionName = 18,
    UnknownOptionValue = 19,
    OutOfMemory = 20,
    OperationPending = 21,
    NullPointer = 22,
    UnexpectedResponse = 23,
    FileNotFound = 24,
    InvalidFileFormat = 25,
    StatusNotAvailable = 26,
    IdQueryFailed = 27,
    ResetFailed = 28,
    ResourceUnknown = 29,
    AlreadyInitialized = 30,
    SimulationStateUnchangeable = 31,
    InvalidNumberOfLevelsInSelector = 32,
    InvalidRangeInSelector = 33,
    UnknownNameInSelector = 34,
    BadlyFormedSelector = 35,
    UnknownPhysicalIdentifier = 36,
    IdQueryNotSupported = 37,
    ResetNotSupported = 38,
    SelfTestNotSupported = 39,
    ErrorQueryNotSupported = 40,
    RevisionQueryNotSupported = 41,
    IoGeneral = 45,
    IoTimeout = 46,
    ModelNotSupported = 47,
    WrappedDriverError = 48,
    InvalidInputArraySize = 49,
    RepCapPropertyNotSupported = 50,
    ItemNotSupported = 51,
    AlarmTimeInvalid = 52,
    EventSourceExists = 53,
    OutOfEventResources = 54,
    EventSourceNonexistent = 55,
    EventSourceNotSpecified = 56,
    EventSourceInvalid = 57,
    AlarmExists = 58,
    AlarmNotDefined = 59,
    DrivenModeWithWiredOrBias = 60,
    ReservedRepCapNotRemovable = 61,
};

struct MessageDescriptor {
    int id;
    const char* text;        // "Kelvix: ...\r\n", inserts %1..%3
    std::int32_t hresult;    // HRESULT bit pattern
    std::int32_t ivicStatus; // ViStatus bit pattern
    std::uint32_t helpContext;  // 0: no help is published
    const char* helpFile;       // nullptr: no help is published
};

// All entries, ascending by id.
std::span<const MessageDescriptor> KelvixMessages() noexcept;

// Entry of an id, or nullptr when the table has none.
const MessageDescriptor* FindKelvixMessage(int id) noexcept;

// HRESULT of an id; E_UNEXPECTED (0x8000FFFF) for an id the table lacks.
std::int32_t KelvixMessageCode(int id) noexcept;

// IVI-C status of an HRESULT that the message table yields; empty for any
// other code (the IVI-C layer decides what those become).
std::optional<std::int32_t> IviCStatusOfMessageCode(std::int32_t hresult) noexcept;

// Substitutes %1..%3 in a message template (a missing insert is empty, "%%"
// is a single "%") and trims white space at both ends. Throws only
// std::bad_alloc.
std::string FormatMessageText(std::string_view templ, std::span<const std::string_view> inserts);

}  // namespace kvx
