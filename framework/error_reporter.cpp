/*
 * Turns each kind of driver error into a message id and an ordered list of texts, and hands both
 * to ReportWithExtra, whose HRESULT goes back to the caller. Overloads that take CurrentMethodTag
 * look up the name of the current method or property and forward to the overload that takes it as
 * text, so the order of the message's texts is fixed in one place. Numbers and flags become text
 * before they are reported.
 */
#include "framework/error_reporter.h"

#include <kvxcom/guard.hpp>

#include <new>
#include <string>

#include "framework/value_text.h"

namespace kvx {

HRESULT IErrorReporter::InvalidValue(std::string_view method, std::string_view param, std::string_view value,
                                     std::string_view extra) noexcept {
    // The message takes the value first, then method and parameter, unlike the parameter order of
    // this function. All three are string views, so swapping two would still compile.
    return ReportWithExtra(MessageId::InvalidValue, extra, {value, method, param});
}

HRESULT IErrorReporter::InvalidValue(CurrentMethodTag, std::string_view param, std::string_view value,
                                     std::string_view extra) noexcept {
    return InvalidValue(CurrentMethodName(), param, value, extra);
}

HRESULT IErrorReporter::InvalidValueBool(std::string_view method, std::string_view param, bool value,
                                         std::string_view extra) noexcept {
    // If this were an overload of InvalidValue, a string literal passed as the value would pick
    // it, since pointer to bool is a built-in conversion and beats the one to string_view.
    return InvalidValue(method, param, BoolValueText(value), extra);
}

HRESULT IErrorReporter::InvalidValueBool(CurrentMethodTag, std::string_view param, bool value,
                                         std::string_view extra) noexcept {
    return InvalidValueBool(CurrentMethodName(), param, value, extra);
}

HRESULT IErrorReporter::InvalidValueInt(std::string_view method, std::string_view param, std::int64_t value,
                                        const char* format, std::string_view extra) noexcept {
    // Formatting happens inside the guarded lambda because an exception escaping a noexcept
    // function ends the program. The formatted text lives until InvalidValue returns, so a view of
    // it stays valid during the call.
    return com::Guarded([&] { return InvalidValue(method, param, FormatIntegerValue(value, format), extra); });
}

HRESULT IErrorReporter::InvalidValueInt(CurrentMethodTag, std::string_view param, std::int64_t value,
                                        const char* format, std::string_view extra) noexcept {
    return InvalidValueInt(CurrentMethodName(), param, value, format, extra);
}

HRESULT IErrorReporter::InvalidValueReal(std::string_view method, std::string_view param, double value,
                                         const char* format, std::string_view extra) noexcept {
    return com::Guarded([&] { return InvalidValue(method, param, FormatRealValue(value, format), extra); });
}

HRESULT IErrorReporter::InvalidValueReal(CurrentMethodTag, std::string_view param, double value, const char* format,
                                         std::string_view extra) noexcept {
    return InvalidValueReal(CurrentMethodName(), param, value, format, extra);
}

HRESULT IErrorReporter::MethodNotSupported(std::string_view method, std::string_view extra) noexcept {
    return ReportWithExtra(MessageId::MethodNotSupported, extra, {method});
}

HRESULT IErrorReporter::MethodNotSupported(CurrentMethodTag, std::string_view extra) noexcept {
    return MethodNotSupported(CurrentMethodName(), extra);
}

HRESULT IErrorReporter::PropertyNotSupported(std::string_view property, std::string_view extra) noexcept {
    return ReportWithExtra(MessageId::PropertyNotSupported, extra, {property});
}

// Cuts an accessor prefix from the current method name without copying: get_Description becomes
// Description, and a name with no listed prefix comes back whole. The result views the same
// characters that CurrentMethodName returned.
std::string_view IErrorReporter::CurrentPropertyName() noexcept {
    std::string_view name = CurrentMethodName();
    for (std::string_view prefix : {"get_", "put_", "putref_"}) {
        // The entry put_ does not catch putref_ names, since their fourth character is r. For a
        // name shorter than the prefix, substr gives the whole name, which then fails to match.
        if (name.substr(0, prefix.size()) == prefix) {
            name.remove_prefix(prefix.size());
            // At most one prefix goes: get_put_X would become put_X.
            break;
        }
    }
    return name;
}

HRESULT IErrorReporter::PropertyNotSupported(CurrentMethodTag, std::string_view extra) noexcept {
    // Uses the stripped name, so a failing put_X is reported as X, whereas MethodNotSupported
    // keeps the name as it stands.
    return PropertyNotSupported(CurrentPropertyName(), extra);
}

HRESULT IErrorReporter::EnumValueNotSupported(std::int32_t value, std::string_view param, std::string_view method,
                                              std::string_view extra) noexcept {
    // Here the parameter comes before the method, the reverse of InvalidValue.
    return com::Guarded([&] {
        return ReportWithExtra(MessageId::EnumValueNotSupported, extra, {FormatIntegerValue(value), param, method});
    });
}

HRESULT IErrorReporter::NullPointer(std::string_view method, std::string_view param,
                                    std::string_view extra) noexcept {
    return ReportWithExtra(MessageId::NullPointer, extra, {method, param});
}

HRESULT IErrorReporter::NullPointer(CurrentMethodTag, std::string_view param, std::string_view extra) noexcept {
    return NullPointer(CurrentMethodName(), param, extra);
}

HRESULT IErrorReporter::ModelNotSupported(std::string_view feature, std::string_view extra) noexcept {
    return ReportWithExtra(MessageId::ModelNotSupported, extra, {feature});
}

HRESULT IErrorReporter::InvalidArraySize(std::int64_t size, std::string_view method, std::string_view param,
                                         std::string_view extra) noexcept {
    return com::Guarded([&] {
        return ReportWithExtra(MessageId::InvalidInputArraySize, extra, {FormatIntegerValue(size), method, param});
    });
}

HRESULT IErrorReporter::RepCapPropertyNotSupported(std::string_view repCap, std::string_view property,
                                                   std::string_view extra) noexcept {
    return ReportWithExtra(MessageId::RepCapPropertyNotSupported, extra, {repCap, property});
}

// The tag stands in for the property, hence its second place, and the name it yields has lost its
// accessor prefix.
HRESULT IErrorReporter::RepCapPropertyNotSupported(std::string_view repCap, CurrentMethodTag,
                                                   std::string_view extra) noexcept {
    return RepCapPropertyNotSupported(repCap, CurrentPropertyName(), extra);
}

HRESULT IErrorReporter::ItemNotSupported(std::string_view item, std::string_view extra) noexcept {
    return ReportWithExtra(MessageId::ItemNotSupported, extra, {item});
}

HRESULT IErrorReporter::InvalidNumberOfLevelsInSelector(std::string_view repCap, std::string_view extra) noexcept {
    return ReportWithExtra(MessageId::InvalidNumberOfLevelsInSelector, extra, {repCap});
}

HRESULT IErrorReporter::InvalidRangeInSelector(std::string_view range, std::string_view repCap,
                                               std::string_view extra) noexcept {
    return ReportWithExtra(MessageId::InvalidRangeInSelector, extra, {range, repCap});
}

HRESULT IErrorReporter::UnknownOptionName(std::string_view name, std::string_view extra) noexcept {
    return ReportWithExtra(MessageId::UnknownOptionName, extra, {name});
}

HRESULT IErrorReporter::UnknownOptionValue(std::string_view value, std::string_view extra) noexcept {
    // Only the value is passed on; a caller that wants the option's name in the report has to put
    // it in extra.
    return ReportWithExtra(MessageId::UnknownOptionValue, extra, {value});
}

}  // namespace kvx
