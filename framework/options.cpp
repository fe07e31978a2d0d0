/*
 * Turns an option string into the flags, model and trace settings of an OptionState.
 * ApplyOptionString splits the text at the DriverSetup keyword and applies what follows the '='
 * before the option pairs in front of the keyword; ApplyDriverSetup enters the same DriverSetup
 * path directly. Both paths gather their pairs with CollectPairs, whose results are views into the
 * scanned text, so that text has to outlive them. Applied pairs are also recorded under their
 * lower-cased names in a table, which the two lookup methods read.
 */
#include "framework/options.h"

#include <array>
#include <climits>
#include <new>
#include <vector>

#include "framework/pair_scanner.h"
#include "framework/text_util.h"

namespace kvx {
namespace {

struct Pair {
    std::string_view name;
    std::string_view value;
};

// The pairs of a text in first-seen order; a later pair with the same name
// (as written) replaces the earlier value.
std::vector<Pair> CollectPairs(std::string_view text) {
    std::vector<Pair> pairs;
    std::unordered_map<std::string_view, std::size_t> index;
    PairScanner scanner(text);
    while (auto match = scanner.Next()) {
        Pair p{TrimBlanks(match->name), TrimBlanks(match->value)};
        // The stored index is the place the pair takes when its name is new, so a repeat
        // overwrites the value there: "a=1,b=2,a=3" yields a=3, then b=2. Names that differ only
        // in case stay separate pairs and are applied in turn.
        auto [it, inserted] = index.try_emplace(p.name, pairs.size());
        if (inserted)
            pairs.push_back(p);
        else
            pairs[it->second].value = p.value;
    }
    return pairs;
}

// The comparison is exact, so the caller must pass a lower-cased name. nullptr means the name is
// none of the six, which ApplyOptionPair does not treat as an error.
bool OperationOptions::* FindOption(std::string_view lowerName) noexcept {
    struct Entry {
        std::string_view name;
        bool OperationOptions::* flag;
    };
    static constexpr std::array<Entry, 6> kOptions{{
        {"cache", &OperationOptions::cache},
        {"interchangecheck", &OperationOptions::interchangeCheck},
        {"queryinstrstatus", &OperationOptions::queryInstrumentStatus},
        {"rangecheck", &OperationOptions::rangeCheck},
        {"recordcoercions", &OperationOptions::recordCoercions},
        {"simulate", &OperationOptions::simulate},
    }};
    for (const Entry& e : kOptions)
        if (e.name == lowerName) return e.flag;
    return nullptr;
}

HRESULT ApplyOptionPair(const Pair& pair, OptionState& state, IErrorReporter& reporter) {
    // The scanner yields no empty names or values, so these two checks catch parts that trimming
    // has emptied, as in "Cache= ".
    if (pair.name.empty()) return reporter.InvalidValue("ProcessInitOption", "strNameIn", "0");
    if (pair.value.empty()) return reporter.InvalidValue("ProcessInitOption", "strValueIn", "0");
    std::string name = ToLowerAscii(pair.name);
    HRESULT hr = S_OK;
    if (bool OperationOptions::* flag = FindOption(name)) {
        if (auto value = ParseOptionBoolean(pair.value))
            state.options.*flag = *value;
        else
            hr = reporter.UnknownOptionValue(pair.value);
    }
    // Unknown names and rejected boolean values reach this line too, so the table can hold a text
    // that changed no flag.
    state.optionTable.insert_or_assign(std::move(name), std::string(pair.value));
    return hr;
}

// Tracing that is enabled but was never opened cannot be switched off by a
// later source; that case answers E_UNEXPECTED with no error information.
HRESULT ApplyTraceSwitch(bool on, TraceSettings& trace) noexcept {
    if (on) {
        trace.enabled = true;
        return S_OK;
    }
    // Switching off what is already off succeeds whatever the state is, so "Trace=0" on default
    // settings does nothing.
    if (!trace.enabled) return S_OK;
    if (trace.state == TraceState::Closed) return E_UNEXPECTED;
    trace.state = TraceState::Closed;
    trace.enabled = false;
    return S_OK;
}

HRESULT ApplyDriverSetupPair(const Pair& pair, OptionState& state, IErrorReporter& reporter) {
    std::string key = ToLowerAscii(pair.name);
    HRESULT hr = S_OK;
    TraceSettings& trace = state.trace;
    // Parses the value before calling `apply`, so a text that is no boolean is reported and leaves
    // the trace settings as they were.
    auto boolean = [&](auto&& apply) {
        if (auto value = ParseOptionBoolean(pair.value))
            hr = apply(*value);
        else
            hr = reporter.UnknownOptionValue(pair.value);
    };
    if (key == "model") {
        state.model = pair.value;
    } else if (key == "trace") {
        boolean([&](bool on) { return ApplyTraceSwitch(on, trace); });
    } else if (key == "tracename") {
        trace.name = pair.value;
    } else if (key == "tracesizemax") {
        trace.sizeMax = ParseOptionInteger(pair.value);
    } else if (key == "tracearray") {
        boolean([&](bool on) {
            trace.arrays = on;
            return S_OK;
        });
    } else if (key == "tracearraysizemax") {
        trace.arraySizeMax = ParseOptionInteger(pair.value);
    } else if (key == "tracesaveinterval") {
        trace.saveInterval = ParseOptionInteger(pair.value);
    } else if (key == "tracetransform") {
        trace.transform = pair.value;
    }
    // Keys that match no branch are accepted without an error and can be read back through
    // DriverSetupValue. A pair whose value was rejected is recorded as well.
    state.driverSetupTable.insert_or_assign(std::move(key), std::string(pair.value));
    return hr;
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    // The search resumes behind the inserted text, so a replacement that contains `from` is not
    // replaced again. `from` must not be empty, because an empty text is found at every position
    // and the loop would not end.
    for (std::size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
    return text;
}

// Position of the '=' that opens the DriverSetup part, and where the part's
// keyword starts; nothing when the string has no DriverSetup part.
struct DriverSetupSplit {
    std::size_t keyword;
    std::size_t equals;
};

std::optional<DriverSetupSplit> FindDriverSetup(std::string_view optionString) {
    const std::string upper = ToUpperAscii(optionString);
    constexpr std::string_view kKeyword = "DRIVERSETUP";
    // Offsets found in the upper-cased copy are used on the original text, so the copy must keep
    // the length. This form is looked for first and wins even over an earlier "DriverSetup =" with
    // blanks.
    if (std::size_t pos = upper.find("DRIVERSETUP="); pos != std::string::npos)
        return DriverSetupSplit{pos, pos + kKeyword.size()};
    std::size_t pos = upper.find("DRIVERSETUP ");
    if (pos == std::string::npos) return std::nullopt;
    // Steps over the blanks before the '='. In "Simulate=1, DriverSetup = Model=X" the keyword
    // starts at 12 and the '=' is at 24, leaving "Simulate=1, " as the option part and " Model=X"
    // as the DriverSetup part.
    std::size_t j = pos + kKeyword.size();
    while (j < upper.size() && IsBlank(upper[j])) ++j;
    if (j < upper.size() && upper[j] == '=') return DriverSetupSplit{pos, j};
    return std::nullopt;
}

HRESULT ApplyDriverSetupText(std::string_view driverSetup, OptionState& state, IErrorReporter& reporter) {
    state.driverSetupTable.clear();
    state.driverSetup = driverSetup;
    // The scanner splits only at ',' and '=', so "NumPhases:3" has to become "NumPhases=3" to be
    // seen as a pair. The match is case-sensitive, and state.driverSetup keeps the text as given.
    // The copy is a named local because the pairs point into it.
    const std::string working = ReplaceAll(std::string(driverSetup), "NumPhases:", "NumPhases=");
    for (const Pair& pair : CollectPairs(working)) {
        HRESULT hr = ApplyDriverSetupPair(pair, state, reporter);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

}  // namespace

void OptionState::ResetForInitialize() noexcept {
    options = OperationOptions{};
    model.clear();
    optionTable.clear();
    driverSetupTable.clear();
}

std::string OptionState::OptionValue(std::string_view name) const {
    auto it = optionTable.find(ToLowerAscii(name));
    return it == optionTable.end() ? std::string() : it->second;
}

std::string OptionState::DriverSetupValue(std::string_view key) const {
    // Stored keys are lower-cased, hence the conversion here. A key that was given a blank value
    // answers the same empty text as an absent key.
    auto it = driverSetupTable.find(ToLowerAscii(key));
    return it == driverSetupTable.end() ? std::string() : it->second;
}

// Does no trimming; callers pass values that CollectPairs has trimmed. The empty result lets them
// tell an unreadable value from false.
std::optional<bool> ParseOptionBoolean(std::string_view value) noexcept {
    if (EqualsNoCase(value, "true") || EqualsNoCase(value, "VI_TRUE") || value == "1") return true;
    if (EqualsNoCase(value, "false") || EqualsNoCase(value, "VI_FALSE") || value == "0") return false;
    return std::nullopt;
}

std::int32_t ParseOptionInteger(std::string_view value) noexcept {
    std::size_t i = 0;
    while (i < value.size() && IsBlank(value[i])) ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
    std::int64_t magnitude = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (value[i] - '0');
        // Clamping after each digit keeps the 64-bit product from overflowing however long the
        // number is. The cap is 2147483648 rather than INT32_MAX so that "-2147483648" keeps its
        // exact value; the positive case is cut to 2147483647 below.
        if (magnitude > std::int64_t{INT32_MAX} + 1) magnitude = std::int64_t{INT32_MAX} + 1;
    }
    std::int64_t result = negative ? -magnitude : magnitude;
    if (result > INT32_MAX) result = INT32_MAX;
    return static_cast<std::int32_t>(result);
}

HRESULT ApplyDriverSetup(std::string_view driverSetup, OptionState& state, IErrorReporter& reporter) noexcept {
    try {
        return ApplyDriverSetupText(driverSetup, state, reporter);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT ApplyOptionString(std::string_view optionString, OptionState& state, IErrorReporter& reporter) noexcept {
    try {
        if (optionString.empty()) return S_OK;
        std::string_view optionPart = optionString;
        if (auto split = FindDriverSetup(optionString)) {
            // A failure here returns before any option pair is looked at, so the six flags keep
            // their values.
            HRESULT hr = ApplyDriverSetupText(optionString.substr(split->equals + 1), state, reporter);
            if (FAILED(hr)) return hr;
            optionPart = optionString.substr(0, split->keyword);
        }
        for (const Pair& pair : CollectPairs(optionPart)) {
            HRESULT hr = ApplyOptionPair(pair, state, reporter);
            if (FAILED(hr)) return hr;
        }
        return S_OK;
    } catch (const std::bad_alloc&) {
        // The function is noexcept, so a std::bad_alloc that left it would end the process. Pairs
        // applied before memory ran out stay in effect.
        return E_OUTOFMEMORY;
    }
}

}  // namespace kvx
