#pragma once
// Fixture of the IVI-C tests: a private registry (so no configuration store
// is found and resource names are used as they are), a fresh emulator, and
// readers of the session error record.

#include <gtest/gtest.h>
#include <kvx.h>

#include <string>

#include "emulator/kvxhw_emu.h"
#include "registration/module_exports.h"

namespace kvx::test {

struct SessionErrorRecord {
    ViStatus code = 0;
    std::string text;
};

// Reads (and so clears) the error record of vi, or of the thread for vi 0.
inline SessionErrorRecord ErrorOf(ViSession vi) {
    SessionErrorRecord r;
    ViChar buf[1024] = {};
    EXPECT_EQ(kvx_GetError(vi, &r.code, sizeof buf, buf), VI_SUCCESS);
    r.text = buf;
    return r;
}

class IvicTest : public ::testing::Test {
protected:
    // The thread's error record outlives a test; each starts without one.
    void SetUp() override {
        kvxhw_emu_reset();
        kvx_ClearError(VI_NULL);
    }
    void TearDown() override { kvxhw_emu_reset(); }

    static ViSession OpenSimulated() {
        ViSession vi = 0;
        EXPECT_EQ(kvx_InitWithOptions(const_cast<ViChar*>("SimulatedKelvix"), VI_FALSE, VI_FALSE, "Simulate=true", &vi),
                  VI_SUCCESS);
        EXPECT_NE(vi, 0u);
        return vi;
    }
    static ViSession OpenLive() {
        ViSession vi = 0;
        EXPECT_EQ(kvx_init(const_cast<ViChar*>(kLiveResource), VI_FALSE, VI_FALSE, &vi), VI_SUCCESS);
        return vi;
    }
    static int LibraryCalls(const char* function) { return kvxhw_emu_call_count(kLiveResource, function); }

    static constexpr const char* kLiveResource = "TCPIP::kelvix-ivic-test::INSTR";
    PrivateRegistry registry;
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
