/*
 * Wraps the emulator's C functions for one resource name, so that settings, injected failures and
 * the log are those of that instrument. Sent splits the text that Log fetches. The setters assert
 * inside void methods: a refused key or function name fails the test but returns only from the
 * setter, and the caller runs on.
 */
#include "emulated_instrument.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kvx::test {

std::string ResourceOfRunningTest() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string host = "kvx";
    // Outside a running test the host stays "kvx". A test "A/B.C/0" gives
    // "TCPIP::kvx-A_B-C_0::INSTR".
    if (info != nullptr) host += std::string("-") + info->test_suite_name() + "-" + info->name();
    // Host names take letters, digits, '.', '-' and '_'; parameterised tests
    // bring '/'. A descriptor has at most 256 characters.
    for (char& c : host)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') c = '_';
    // With the 7 characters before and the 7 after it, the descriptor has at most 214.
    if (host.size() > 200) host.resize(200);
    return "TCPIP::" + host + "::INSTR";
}

EmulatedInstrument::EmulatedInstrument() : EmulatedInstrument(ResourceOfRunningTest()) {}

EmulatedInstrument::EmulatedInstrument(std::string resource) : resource_(std::move(resource)) { kvxhw_emu_reset(); }

EmulatedInstrument::~EmulatedInstrument() { kvxhw_emu_reset(); }

void EmulatedInstrument::Emulate(const char* key, const std::string& value) const {
    ASSERT_EQ(kvxhw_emu_set(Resource(), key, value.c_str()), 0) << key << "=" << value;
}

void EmulatedInstrument::Fail(const char* function, ViStatus status, int count) const {
    ASSERT_EQ(kvxhw_emu_fail(Resource(), function, status, count), 0) << function;
}

void EmulatedInstrument::FailAfter(const char* function, int skip, ViStatus status) const {
    ASSERT_EQ(kvxhw_emu_fail_after(Resource(), function, skip, status, 1), 0) << function;
}

int EmulatedInstrument::Calls(const char* function) const { return kvxhw_emu_call_count(Resource(), function); }

std::string EmulatedInstrument::Log() const {
    // The first call only asks for the size, which counts the terminating NUL that the last resize
    // drops.
    const int n = kvxhw_emu_call_log(Resource(), nullptr, 0);
    if (n <= 0) return {};
    std::string text(static_cast<std::size_t>(n), '\0');
    kvxhw_emu_call_log(Resource(), text.data(), n);
    text.resize(static_cast<std::size_t>(n) - 1);
    return text;
}

std::vector<std::string> EmulatedInstrument::Sent(const std::string& function) const {
    std::vector<std::string> out;
    std::istringstream lines(Log());
    for (std::string line; std::getline(lines, line);) {
        // The space in the prefix keeps longer names out: "kvxhw_get_arm_source" does not match
        // "kvxhw_get_arm_sourceEx 1". A call without arguments gives an empty string.
        if (line == function) out.emplace_back();
        else if (line.rfind(function + " ", 0) == 0) out.push_back(line.substr(function.size() + 1));
    }
    return out;
}

void EmulatedInstrument::ClearLog() const { kvxhw_emu_clear_log(Resource()); }

}  // namespace kvx::test
