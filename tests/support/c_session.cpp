/*
 * Opens driver sessions through the C functions for the tests and reads back the error records
 * they leave. Each nonzero handle is recorded under a mutex, and the base TearDown closes whatever
 * was recorded, so a test can open sessions freely and close some itself.
 */
#include "c_session.h"

namespace kvx::test {
namespace {

ViStatus ReadError(ViSession vi, SessionErrorRecord& record) {
    ViChar buf[1024] = {};
    const ViStatus status = kvx_GetError(vi, &record.code, sizeof buf, buf);
    record.text = buf;
    return status;
}

}  // namespace

SessionErrorRecord ErrorOf(ViSession vi) {
    SessionErrorRecord r;
    EXPECT_EQ(ReadError(vi, r), VI_SUCCESS);
    return r;
}

std::string ErrorText(ViSession vi) {
    SessionErrorRecord r;
    // Ignores the status, unlike ErrorOf, so that building a message does not add a test failure.
    ReadError(vi, r);
    return r.text;
}

void ExpectSessionErrors(ViSession vi, const std::vector<SessionErrorCase>& cases) {
    for (const SessionErrorCase& c : cases) {
        EXPECT_EQ(c.call(vi), c.status) << c.what;
        const SessionErrorRecord e = ErrorOf(vi);
        EXPECT_EQ(e.code, c.status) << c.what;
        EXPECT_EQ(e.text, c.text) << c.what;
    }
}

void IvicTest::SetUp() { kvx_ClearError(VI_NULL); }

void IvicTest::TearDown() {
    std::lock_guard lock(mutex_);
    for (ViSession vi : open_) kvx_close(vi);  // one the test closed answers kInvalidSession
    open_.clear();
}

ViSession IvicTest::Opened(ViSession vi) {
    if (vi != 0) {
        std::lock_guard lock(mutex_);
        open_.push_back(vi);
    }
    return vi;
}

ViSession IvicTest::OpenLive() {
    ViSession vi = 0;
    EXPECT_EQ(kvx_InitWithOptions(const_cast<ViRsrc>(Resource()), VI_FALSE, VI_FALSE, "", &vi), VI_SUCCESS);
    return Opened(vi);
}

ViSession IvicTest::OpenSimulated() {
    ViSession vi = 0;
    EXPECT_EQ(kvx_InitWithOptions(const_cast<ViRsrc>("SimulatedKelvix"), VI_FALSE, VI_FALSE, "Simulate=true", &vi),
              VI_SUCCESS);
    EXPECT_NE(vi, 0u);
    return Opened(vi);
}

void IvicSimulatedTest::SetUp() {
    IvicTest::SetUp();
    vi = OpenSimulated();
}

void IvicSimulatedTest::TearDown() {
    // Has to come before the base TearDown, which also closes vi; in the reverse order this call
    // would get kInvalidSession.
    EXPECT_EQ(kvx_close(vi), VI_SUCCESS);
    IvicTest::TearDown();
}

}  // namespace kvx::test
