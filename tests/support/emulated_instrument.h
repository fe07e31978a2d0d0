#pragma once
// The emulated instrument of one test. Making one and letting it go both
// forget every emulated instrument of the process, so a test starts on a
// power-on instrument with an empty call log and leaves nothing behind. The
// resource is named after the running test unless one is given.

#include <string>
#include <vector>

#include "emulator/kvxhw_emu.h"

namespace kvx::test {

// "TCPIP::kvx-<suite>-<test>::INSTR" for the running test.
std::string ResourceOfRunningTest();

class EmulatedInstrument {
public:
    EmulatedInstrument();
    explicit EmulatedInstrument(std::string resource);
    ~EmulatedInstrument();
    EmulatedInstrument(const EmulatedInstrument&) = delete;
    EmulatedInstrument& operator=(const EmulatedInstrument&) = delete;

    const char* Resource() const { return resource_.c_str(); }

    // Sets a property of the instrument (emulator/README.md lists the keys).
    void Emulate(const char* key, const std::string& value) const;
    // The next `count` calls of `function` fail with `status` and change nothing.
    void Fail(const char* function, ViStatus status = KVXHW_ERROR_INVALID_VALUE, int count = 1) const;
    // Only the call of `function` after `skip` others fails, with `status`.
    void FailAfter(const char* function, int skip, ViStatus status) const;

    // Calls of `function` ("*" for all) since the log was last cleared.
    int Calls(const char* function) const;
    // The call log, one call a line ("name arg arg...\n").
    std::string Log() const;
    // Arguments of every logged call of `function`, oldest first.
    std::vector<std::string> Sent(const std::string& function) const;
    void ClearLog() const;

private:
    std::string resource_;
};

}  // namespace kvx::test
