#pragma once
// Fixture of the tests that reach the driver through its C functions: C
// sessions opened live on the test's own emulated instrument or simulated,
// each closed at the end of the test, readers of the session and thread
// error records, and the statuses the tests name.

#include <gtest/gtest.h>
#include <kvx.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "registration/module_exports.h"
#include "support/emulated_instrument.h"

namespace kvx::test {

struct SessionErrorRecord {
    ViStatus code = 0;
    std::string text;
};

// Reads (and so clears) the error record of vi, or of the thread for vi 0;
// reading it must succeed.
SessionErrorRecord ErrorOf(ViSession vi);
// Only the text of that record, for a message or a comparison.
std::string ErrorText(ViSession vi);

// A C call on a session and the error it must end with.
struct SessionErrorCase {
    const char* what;
    std::function<ViStatus(ViSession)> call;
    ViStatus status;
    std::string text;  // of the session's error record
};
// Each call returns its status and leaves that status and text in vi's record.
void ExpectSessionErrors(ViSession vi, const std::vector<SessionErrorCase>& cases);

// A private registry, so no configuration store is found and resource names
// are used as they are, and a thread error record cleared at the start: it
// outlives a test.
class IvicTest : public ::testing::Test, protected EmulatedInstrument {
protected:
    void SetUp() override;
    void TearDown() override;

    // Sessions closed at the end of the test unless the test closed them.
    ViSession OpenLive();
    ViSession OpenSimulated();

    PrivateRegistry registry;

private:
    ViSession Opened(ViSession vi);

    std::mutex mutex_;  // sessions may be opened on other threads
    std::vector<ViSession> open_;
};

// One simulated C session per test in vi; closing it at the end must succeed.
class IvicSimulatedTest : public IvicTest {
protected:
    void SetUp() override;
    void TearDown() override;

    ViSession vi = 0;
};

inline constexpr ViStatus kInvalidSession = KVX_ERROR_INVALID_SESSION_HANDLE;
inline constexpr ViStatus kNullPointer = KVX_ERROR_NULL_POINTER;
inline constexpr ViStatus kWrappedDriverError = KVX_ERROR_WRAPPED_DRIVER_ERROR;
inline constexpr ViStatus kInvalidValue = KVX_ERROR_INVALID_VALUE;
inline constexpr ViStatus kMethodNotSupported = KVX_ERROR_METHOD_NOT_SUPPORTED;
inline constexpr ViStatus kUnmapped = KVX_ERROR_UNMAPPED;
// Repeated-capability selectors.
inline constexpr ViStatus kInvalidRange = KVX_ERROR_INVALID_RANGE_IN_SELECTOR;
inline constexpr ViStatus kBadlyFormedSelector = KVX_ERROR_BADLY_FORMED_SELECTOR;
inline constexpr ViStatus kUnknownInstance = KVX_ERROR_UNKNOWN_PHYSICAL_IDENTIFIER;

}  // namespace kvx::test
