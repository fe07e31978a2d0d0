#pragma once
// How the driver reports a failure: by message identifier, with up to three
// text inserts and an optional extra text. The reporter formats the message,
// publishes it as the calling thread's COM error information and returns the
// HRESULT the caller passes on unchanged. Nothing here throws.
//
// IErrorReporter has three core operations; the typed operations are thin
// helpers over them, so a test double only implements the core.

#include <kvxcom/kvxcom.h>

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "framework/message_table.h"

namespace kvx {

// Passed instead of a method name: the name of the COM member now executing.
struct CurrentMethodTag {
    explicit constexpr CurrentMethodTag() = default;
};
inline constexpr CurrentMethodTag kCurrentMethod{};

class IErrorReporter {
public:
    virtual ~IErrorReporter() = default;

    // Formats message `id` with `inserts` (%1..%3), appends `extraText` on a
    // line of its own when not empty, publishes, and returns the id's code.
    virtual HRESULT ReportWithExtra(MessageId id, std::string_view extraText,
                                    std::initializer_list<std::string_view> inserts) noexcept = 0;
    // Publishes `text` unchanged with no interface identifier; returns `code`.
    virtual HRESULT ReportRawText(std::string_view text, HRESULT code) noexcept = 0;
    // Name of the COM member now executing ("get_Description"); empty outside a call.
    virtual std::string_view CurrentMethodName() noexcept = 0;
    // The property of the running accessor: its method name without "get_",
    // "put_" or "putref_".
    std::string_view CurrentPropertyName() noexcept;

    HRESULT Report(MessageId id, std::initializer_list<std::string_view> inserts = {}) noexcept {
        return ReportWithExtra(id, {}, inserts);
    }

    // ---- invalid values (message 8); %1 is the value as text -------------
    HRESULT InvalidValue(std::string_view method, std::string_view param, std::string_view value,
                         std::string_view extra = {}) noexcept;
    HRESULT InvalidValue(CurrentMethodTag, std::string_view param, std::string_view value,
                         std::string_view extra = {}) noexcept;
    // "True" or "False".
    HRESULT InvalidValueBool(std::string_view method, std::string_view param, bool value,
                             std::string_view extra = {}) noexcept;
    HRESULT InvalidValueBool(CurrentMethodTag, std::string_view param, bool value,
                             std::string_view extra = {}) noexcept;
    // `format` holds one integer conversion (d, i, o, u, x or X, with flags,
    // width and precision); any other format falls back to "%d".
    HRESULT InvalidValueInt(std::string_view method, std::string_view param, std::int64_t value,
                            const char* format = "%d", std::string_view extra = {}) noexcept;
    HRESULT InvalidValueInt(CurrentMethodTag, std::string_view param, std::int64_t value, const char* format = "%d",
                            std::string_view extra = {}) noexcept;
    // `format` holds one floating conversion (e, E, f, F, g, G, a or A);
    // any other format falls back to "%.15g".
    HRESULT InvalidValueReal(std::string_view method, std::string_view param, double value,
                             const char* format = "%.15g", std::string_view extra = {}) noexcept;
    HRESULT InvalidValueReal(CurrentMethodTag, std::string_view param, double value, const char* format = "%.15g",
                             std::string_view extra = {}) noexcept;
    // UTF-16 text (a BSTR, null reads as empty), converted to UTF-8.
    HRESULT InvalidValueWide(std::string_view method, std::string_view param, const char16_t* value,
                             std::string_view extra = {}) noexcept;
    HRESULT InvalidValueWide(CurrentMethodTag, std::string_view param, const char16_t* value,
                             std::string_view extra = {}) noexcept;

    // ---- unsupported features and pointers --------------------------------
    HRESULT MethodNotSupported(std::string_view method, std::string_view extra = {}) noexcept;  // 9
    HRESULT MethodNotSupported(CurrentMethodTag, std::string_view extra = {}) noexcept;
    HRESULT PropertyNotSupported(std::string_view property, std::string_view extra = {}) noexcept;  // 10
    // Names the property of the running accessor ("get_Slope" names "Slope").
    HRESULT PropertyNotSupported(CurrentMethodTag, std::string_view extra = {}) noexcept;
    HRESULT EnumValueNotSupported(std::int32_t value, std::string_view param, std::string_view method,
                                  std::string_view extra = {}) noexcept;  // 11
    HRESULT NullPointer(std::string_view method, std::string_view param,
                        std::string_view extra = {}) noexcept;  // 22
    HRESULT NullPointer(CurrentMethodTag, std::string_view param, std::string_view extra = {}) noexcept;
    HRESULT ModelNotSupported(std::string_view feature, std::string_view extra = {}) noexcept;  // 47
    HRESULT InvalidArraySize(std::int64_t size, std::string_view method, std::string_view param,
                             std::string_view extra = {}) noexcept;  // 49
    HRESULT RepCapPropertyNotSupported(std::string_view repCap, std::string_view property,
                                       std::string_view extra = {}) noexcept;  // 50
    HRESULT RepCapPropertyNotSupported(std::string_view repCap, CurrentMethodTag,
                                       std::string_view extra = {}) noexcept;
    HRESULT ItemNotSupported(std::string_view item, std::string_view extra = {}) noexcept;  // 51

    // ---- I/O (45, 46): the insert is the description of the thread's
    // current COM error information, empty when there is none ----------------
    HRESULT IoError(std::string_view extra = {}) noexcept;
    HRESULT IoTimeout(std::string_view extra = {}) noexcept;

    // ---- selectors and option strings ---------------------------------------
    HRESULT InvalidNumberOfLevelsInSelector(std::string_view repCap, std::string_view extra = {}) noexcept;  // 32
    HRESULT InvalidRangeInSelector(std::string_view range, std::string_view repCap,
                                   std::string_view extra = {}) noexcept;                                   // 33
    HRESULT UnknownOptionName(std::string_view name, std::string_view extra = {}) noexcept;    // 18
    HRESULT UnknownOptionValue(std::string_view value, std::string_view extra = {}) noexcept;  // 19

    // ---- messages without inserts -------------------------------------------
    HRESULT UnrecoverableFailure(std::string_view extra = {}) noexcept { return Plain(MessageId::UnrecoverableFailure, extra); }
    HRESULT InstrumentErrorDetected(std::string_view extra = {}) noexcept { return Plain(MessageId::InstrumentErrorDetected, extra); }
    HRESULT CannotOpenFile(std::string_view extra = {}) noexcept { return Plain(MessageId::CannotOpenFile, extra); }
    HRESULT ErrorReadingFile(std::string_view extra = {}) noexcept { return Plain(MessageId::ErrorReadingFile, extra); }
    HRESULT ErrorWritingFile(std::string_view extra = {}) noexcept { return Plain(MessageId::ErrorWritingFile, extra); }
    HRESULT InvalidPathName(std::string_view extra = {}) noexcept { return Plain(MessageId::InvalidPathName, extra); }
    HRESULT NotInitialized(std::string_view extra = {}) noexcept { return Plain(MessageId::NotInitialized, extra); }
    HRESULT UnknownChannelName(std::string_view extra = {}) noexcept { return Plain(MessageId::UnknownChannelName, extra); }
    HRESULT TooManyOpenFiles(std::string_view extra = {}) noexcept { return Plain(MessageId::TooManyOpenFiles, extra); }
    HRESULT ChannelNameRequired(std::string_view extra = {}) noexcept { return Plain(MessageId::ChannelNameRequired, extra); }
    HRESULT MissingOptionName(std::string_view extra = {}) noexcept { return Plain(MessageId::MissingOptionName, extra); }
    HRESULT MissingOptionValue(std::string_view extra = {}) noexcept { return Plain(MessageId::MissingOptionValue, extra); }
    HRESULT OutOfMemory(std::string_view extra = {}) noexcept { return Plain(MessageId::OutOfMemory, extra); }
    HRESULT OperationPending(std::string_view extra = {}) noexcept { return Plain(MessageId::OperationPending, extra); }
    HRESULT UnexpectedResponse(std::string_view extra = {}) noexcept { return Plain(MessageId::UnexpectedResponse, extra); }
    HRESULT FileNotFound(std::string_view extra = {}) noexcept { return Plain(MessageId::FileNotFound, extra); }
    HRESULT InvalidFileFormat(std::string_view extra = {}) noexcept { return Plain(MessageId::InvalidFileFormat, extra); }
    HRESULT StatusNotAvailable(std::string_view extra = {}) noexcept { return Plain(MessageId::StatusNotAvailable, extra); }
    HRESULT IdQueryFailed(std::string_view extra = {}) noexcept { return Plain(MessageId::IdQueryFailed, extra); }
    HRESULT ResetFailed(std::string_view extra = {}) noexcept { return Plain(MessageId::ResetFailed, extra); }
    HRESULT ResourceUnknown(std::string_view extra = {}) noexcept { return Plain(MessageId::ResourceUnknown, extra); }
    HRESULT AlreadyInitialized(std::string_view extra = {}) noexcept { return Plain(MessageId::AlreadyInitialized, extra); }
    HRESULT SimulationStateUnchangeable(std::string_view extra = {}) noexcept { return Plain(MessageId::SimulationStateUnchangeable, extra); }
    HRESULT UnknownNameInSelector(std::string_view extra = {}) noexcept { return Plain(MessageId::UnknownNameInSelector, extra); }
    HRESULT BadlyFormedSelector(std::string_view extra = {}) noexcept { return Plain(MessageId::BadlyFormedSelector, extra); }
    HRESULT UnknownPhysicalIdentifier(std::string_view extra = {}) noexcept { return Plain(MessageId::UnknownPhysicalIdentifier, extra); }
    // 37 to 41 are warnings: their codes are success codes.
    HRESULT IdQueryNotSupported(std::string_view extra = {}) noexcept { return Plain(MessageId::IdQueryNotSupported, extra); }
    HRESULT ResetNotSupported(std::string_view extra = {}) noexcept { return Plain(MessageId::ResetNotSupported, extra); }
    HRESULT SelfTestNotSupported(std::string_view extra = {}) noexcept { return Plain(MessageId::SelfTestNotSupported, extra); }
    HRESULT ErrorQueryNotSupported(std::string_view extra = {}) noexcept { return Plain(MessageId::ErrorQueryNotSupported, extra); }
    HRESULT RevisionQueryNotSupported(std::string_view extra = {}) noexcept { return Plain(MessageId::RevisionQueryNotSupported, extra); }
    HRESULT AlarmTimeInvalid(std::string_view extra = {}) noexcept { return Plain(MessageId::AlarmTimeInvalid, extra); }
    HRESULT EventSourceExists(std::string_view extra = {}) noexcept { return Plain(MessageId::EventSourceExists, extra); }
    HRESULT OutOfEventResources(std::string_view extra = {}) noexcept { return Plain(MessageId::OutOfEventResources, extra); }
    HRESULT EventSourceNonexistent(std::string_view extra = {}) noexcept { return Plain(MessageId::EventSourceNonexistent, extra); }
    HRESULT EventSourceNotSpecified(std::string_view extra = {}) noexcept { return Plain(MessageId::EventSourceNotSpecified, extra); }
    HRESULT EventSourceInvalid(std::string_view extra = {}) noexcept { return Plain(MessageId::EventSourceInvalid, extra); }
    HRESULT AlarmExists(std::string_view extra = {}) noexcept { return Plain(MessageId::AlarmExists, extra); }
    HRESULT AlarmNotDefined(std::string_view extra = {}) noexcept { return Plain(MessageId::AlarmNotDefined, extra); }
    HRESULT DrivenModeWithWiredOrBias(std::string_view extra = {}) noexcept { return Plain(MessageId::DrivenModeWithWiredOrBias, extra); }
    HRESULT ReservedRepCapNotRemovable(std::string_view extra = {}) noexcept { return Plain(MessageId::ReservedRepCapNotRemovable, extra); }

private:
    HRESULT Plain(MessageId id, std::string_view extra) noexcept { return ReportWithExtra(id, extra, {}); }
    HRESULT IoMessage(MessageId id, std::string_view extra) noexcept;
};

}  // namespace kvx
