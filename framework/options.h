#pragma once
// The option string of Initialize and its DriverSetup part: the six IVI
// operation options, the DriverSetup keys (model, trace settings) and the
// tables of every pair seen. The driver object owns one OptionState and
// hands it, with its error reporter, to ApplyOptionString.
//
// Grammar: pairs are the successive matches of [^,=]+=[^,=]+ (see
// PairScanner); names and values are trimmed; names and values of the six
// options, and DriverSetup keys, are case-insensitive. The DriverSetup part
// runs from "DriverSetup=" to the end of the string, commas included.

#include <kvxcom/kvxcom.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "framework/error_reporter.h"

namespace kvx {

struct OperationOptions {
    bool cache = true;
    bool interchangeCheck = false;
    bool queryInstrumentStatus = false;
    bool rangeCheck = true;
    bool recordCoercions = false;
    bool simulate = false;
};

// Trace states of the call tracer.
enum class TraceState : int { Active = 0, Closed = 1, Stopped = 2 };

// What the DriverSetup trace keys set; the call tracer reads it.
struct TraceSettings {
    std::string name;       // "TraceName"
    std::string transform;  // "TraceTransform"
    bool enabled = false;   // "Trace"
    std::int32_t sizeMax = 1000000;   // "TraceSizeMax", bytes
    bool arrays = false;              // "TraceArray"
    std::int32_t arraySizeMax = 10;   // "TraceArraySizeMax", elements
    std::int32_t saveInterval = 1;    // "TraceSaveInterval", minutes
    TraceState state = TraceState::Closed;
};

struct TextKeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
// Lower-cased name to value text.
using TextTable = std::unordered_map<std::string, std::string, TextKeyHash, std::equal_to<>>;

struct OptionState {
    OperationOptions options;
    std::string model;        // set by DriverSetup "Model"
    std::string driverSetup;  // text of the last DriverSetup part processed
    TextTable optionTable;
    TextTable driverSetupTable;
    TraceSettings trace;

    // Start of Initialize: the six options to their defaults, both tables
    // and the model emptied, so that a simulated session without a model of
    // its own gets the default one, not the model of an earlier session.
    // DriverSetup text and trace settings are left alone.
    void ResetForInitialize() noexcept;
    // Values by name, case-insensitive; empty when absent.
    std::string OptionValue(std::string_view name) const;
    std::string DriverSetupValue(std::string_view key) const;
};

// Applies an option string: its DriverSetup part first, then the option
// pairs. The first failing pair ends the work (earlier pairs keep their
// effect) and its result is returned; failures are reported through
// `reporter`, except the E_UNEXPECTED of switching an unopened trace off.
// E_OUTOFMEMORY when memory runs out.
HRESULT ApplyOptionString(std::string_view optionString, OptionState& state, IErrorReporter& reporter) noexcept;

// Applies a DriverSetup text (from the option string or the configuration
// store): replaces the DriverSetup table and text.
HRESULT ApplyDriverSetup(std::string_view driverSetup, OptionState& state, IErrorReporter& reporter) noexcept;

// "true", "VI_TRUE", "1" / "false", "VI_FALSE", "0", case-insensitive.
std::optional<bool> ParseOptionBoolean(std::string_view value) noexcept;
// A decimal integer prefix: leading white space and sign allowed, reading
// stops at the first non-digit, no digits give 0; saturates at the 32-bit range.
std::int32_t ParseOptionInteger(std::string_view value) noexcept;

}  // namespace kvx
