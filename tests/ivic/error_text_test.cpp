// Every failing status a C function returns comes with a text that
// kvx_GetError finds: in the session's record, or in the calling thread's
// when the handle names no session.
#include <functional>
#include <string>
#include <vector>

#include "support/c_session.h"

namespace kvx::test {
namespace {

class ErrorTextTest : public IvicTest {};

using Call = std::function<ViStatus(ViSession)>;

struct NamedCall {
    const char* what;
    Call call;
};

// Functions of every kind: the session utilities, a plain call, an input
// array, an output array, a selection walk, the attribute accessors, close.
std::vector<NamedCall> CallsOnAnyHandle() {
    static ViInt32 list[] = {1};
    static ViInt32 buffer[4], actual, value;
    static ViSession session;
    static ViBoolean has;
    return {
        {"kvx_reset", [](ViSession vi) { return kvx_reset(vi); }},
        {"kvx_ConfigureChannels", [](ViSession vi) { return kvx_ConfigureChannels(vi, 1, list); }},
        {"kvx_QueryChannels", [](ViSession vi) { return kvx_QueryChannels(vi, 4, buffer, &actual); }},
        {"kvx_IviLxiSync_ConfigureArmSource",
         [](ViSession vi) { return kvx_IviLxiSync_ConfigureArmSource(vi, "LAN0", VI_TRUE, 0); }},
        {"kvx_GetAttributeViInt32",
         [](ViSession vi) { return kvx_GetAttributeViInt32(vi, "", KVX_ATTR_SCAN_COUNT, &value); }},
        {"kvx_GetAttributeViSession",
         [](ViSession vi) { return kvx_GetAttributeViSession(vi, "", KVX_ATTR_SCAN_COUNT, &session); }},
        {"kvx_SetAttributeViSession",
         [](ViSession vi) { return kvx_SetAttributeViSession(vi, "", KVX_ATTR_SCAN_COUNT, 1); }},
        {"kvx_LockSession", [](ViSession vi) { return kvx_LockSession(vi, &has); }},
        {"kvx_UnlockSession", [](ViSession vi) { return kvx_UnlockSession(vi, nullptr); }},
        {"kvx_close", [](ViSession vi) { return kvx_close(vi); }},
    };
}

// A handle that names no session: zero, closed, or never handed out.
TEST_F(ErrorTextTest, AnInvalidHandleIsDescribedToTheCallingThread) {
    const ViSession closed = OpenSimulated();
    ASSERT_EQ(kvx_close(closed), VI_SUCCESS);
    for (const ViSession vi : {ViSession{0}, closed, ViSession{0x7FFFFFFFu}}) {
        std::vector<NamedCall> calls = CallsOnAnyHandle();
        if (vi != 0) {  // for 0 these two are about the thread's own record
            calls.push_back({"kvx_GetError", [](ViSession v) {
                                 ViStatus code;
                                 ViChar text[64];
                                 return kvx_GetError(v, &code, sizeof text, text);
                             }});
            calls.push_back({"kvx_ClearError", [](ViSession v) { return kvx_ClearError(v); }});
        }
        for (const NamedCall& c : calls) {
            SCOPED_TRACE(testing::Message() << c.what << " on handle " << vi);
            ASSERT_EQ(kvx_ClearError(VI_NULL), VI_SUCCESS);
            EXPECT_EQ(c.call(vi), kInvalidSession);
            const SessionErrorRecord e = ErrorOf(VI_NULL);
            EXPECT_EQ(e.code, kInvalidSession);
            EXPECT_EQ(e.text, "Invalid session handle.");
        }
    }
}

// The pointer tests come before the session is looked up; their text must
// not be lost on a handle that has no record of its own.
TEST_F(ErrorTextTest, ANullPointerOnAnInvalidHandleIsDescribedToTheCallingThread) {
    ViInt32 buffer[4];
    EXPECT_EQ(kvx_QueryChannels(0x7FFFFFFFu, 4, buffer, nullptr), kNullPointer);
    const SessionErrorRecord e = ErrorOf(VI_NULL);
    EXPECT_EQ(e.code, kNullPointer);
    EXPECT_EQ(e.text, "Parameter RetValActualSize is VI_NULL.");
}

struct SessionCase {
    const char* what;
    Call call;
    ViStatus status;
    std::string text;  // empty: any text but the empty one
};

TEST_F(ErrorTextTest, FailuresOfAValidSessionAreDescribedInItsRecord) {
    const ViSession vi = OpenLive();
    ViInt32 d[8], n = 0;
    ViBoolean e[8], timer = 0, immediate = 0;
    ViReal64 seconds = 0, fraction = 0;
    const SessionCase cases[] = {
        // The driver refuses a null list without describing it.
        {"null input array", [](ViSession v) { return kvx_ConfigureChannels(v, 3, nullptr); }, kUnmapped, ""},
        // The call succeeds; the copy into a missing buffer cannot.
        {"null output array", [&](ViSession v) { return kvx_QueryChannels(v, 8, nullptr, &n); }, kUnmapped,
         "Parameter RetVal is VI_NULL."},
        {"null array of a source query",
         [&](ViSession v) {
             return kvx_QueryTriggerSources(v, 8, d, &n, 8, e, &n, 8, nullptr, &n, 8, e, &n, 8, d, &n, 8, e, &n,
                                            &timer, &immediate);
         },
         kUnmapped, "Parameter DigitalIODetections is VI_NULL."},
        {"a library failure",
         [&](ViSession v) {
             Fail("kvxhw_get_system_time");
             return kvx_IviLxiSync_GetSystemTime(v, &seconds, &fraction);
         },
         KVX_ERROR_WRAPPED_DRIVER_ERROR, ""},
        {"unlock without the lock", [](ViSession v) { return kvx_UnlockSession(v, nullptr); },
         KVX_ERROR_SESSION_NOT_LOCKED, "The session is not locked by the calling thread."},
    };
    for (const SessionCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(vi), c.status);
        const SessionErrorRecord r = ErrorOf(vi);
        EXPECT_EQ(r.code, c.status);
        if (c.text.empty())
            EXPECT_FALSE(r.text.empty());
        else
            EXPECT_EQ(r.text, c.text);
    }
    EXPECT_EQ(ErrorOf(VI_NULL).code, VI_SUCCESS) << "the thread's record is not involved";
    EXPECT_EQ(kvx_close(vi), VI_SUCCESS);
}

TEST_F(ErrorTextTest, TheSessionLockFailureHasAGeneralText) {
    ViChar text[256] = "untouched";
    EXPECT_EQ(kvx_error_message(VI_NULL, KVX_ERROR_SESSION_NOT_LOCKED, text), VI_SUCCESS);
    EXPECT_STREQ(text, "The session is not locked by the calling thread.");
}

}  // namespace
}  // namespace kvx::test
