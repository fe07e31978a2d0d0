// Single-threaded behaviour of the IVI session registry.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ivi/ivisession.h"

namespace {

// Gives each test one live session. A test that disposes of it itself must set vi to 0, or
// TearDown would dispose of it again and report a failure.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(IviSession_New(&vi), VI_SUCCESS); }
    void TearDown() override {
        if (vi) {
            EXPECT_EQ(IviSession_Dispose(vi), VI_SUCCESS);
        }
        // The record of session 0 belongs to the thread, not to a session, so without this it
        // would carry over into the next test on the same thread.
        IviSession_ClearError(0);
    }
    ViSession vi = 0;
};

TEST(IviSession, HandlesAreNonzeroAndNeverReused) {
    std::set<ViSession> seen;
    // Each session is disposed of before the next is created, which gives the registry every
    // chance to hand out the same handle again.
    for (int i = 0; i < 50; ++i) {
        ViSession vi = 0;
        ASSERT_EQ(IviSession_New(&vi), VI_SUCCESS);
        EXPECT_NE(vi, 0u);
        EXPECT_TRUE(seen.insert(vi).second) << "handle " << vi << " handed out twice";
        ASSERT_EQ(IviSession_Dispose(vi), VI_SUCCESS);
    }
}

TEST(IviSession, NewRejectsNullPointer) { EXPECT_EQ(IviSession_New(nullptr), IVI_ERROR_NULL_POINTER); }

// Every call that needs a session refuses handles that name none: never
// allocated, and allocated but disposed.
TEST(IviSession, HandleNamingNoSessionIsRefusedEverywhere) {
    ViSession disposed = 0;
    ASSERT_EQ(IviSession_New(&disposed), VI_SUCCESS);
    ASSERT_EQ(IviSession_Dispose(disposed), VI_SUCCESS);

    void* data = nullptr;
    ViBoolean has = VI_FALSE;
    ViStatus code = 0;
    char text[8];
    // Each entry leaves only the handle open and passes otherwise acceptable arguments, so the
    // handle is the sole reason for a refusal. Lock appears twice because it takes a flag or null.
    const std::pair<const char*, std::function<ViStatus(ViSession)>> calls[] = {
        {"Dispose", [](ViSession v) { return IviSession_Dispose(v); }},
        {"SetDataPtr", [](ViSession v) { return IviSession_SetDataPtr(v, nullptr); }},
        {"GetDataPtr", [&](ViSession v) { return IviSession_GetDataPtr(v, &data); }},
        {"Lock", [&](ViSession v) { return IviSession_Lock(v, &has); }},
        {"Lock null flag", [](ViSession v) { return IviSession_Lock(v, nullptr); }},
        {"Unlock", [](ViSession v) { return IviSession_Unlock(v, nullptr); }},
        {"SetError", [](ViSession v) { return IviSession_SetError(v, -1, "x"); }},
        {"GetError", [&](ViSession v) { return IviSession_GetError(v, sizeof text, &code, text); }},
        {"ClearError", [](ViSession v) { return IviSession_ClearError(v); }},
    };
    for (ViSession bad : {disposed, disposed + 1000u, 0xFFFFFFFFu}) {
        for (const auto& [name, call] : calls)
            EXPECT_EQ(call(bad), IVI_ERROR_INVALID_SESSION_HANDLE) << name << " with handle " << bad;
    }
    // A refused Lock must not set the flag, or the caller would believe it holds a lock that it
    // never got.
    EXPECT_EQ(has, VI_FALSE);
    // Session 0 is the calling thread for the error record only.
    EXPECT_EQ(IviSession_GetDataPtr(0, &data), IVI_ERROR_INVALID_SESSION_HANDLE);
    // Zero is accepted by the error calls but names no session that could be locked, disposed of
    // or given data.
    EXPECT_EQ(IviSession_Lock(0, nullptr), IVI_ERROR_INVALID_SESSION_HANDLE);
    EXPECT_EQ(IviSession_Dispose(0), IVI_ERROR_INVALID_SESSION_HANDLE);
}

// Handles of disposed sessions stay refused after many later sessions have
// been created (the registry may keep those in the same places), also for a
// thread that holds the locks of all the later sessions, and the later
// sessions are untouched by the refused calls.
TEST(IviSession, DisposedHandlesStayRefusedWhileLaterSessionsLive) {
    // All 100 sessions exist together before the first is disposed of, so they occupy 100
    // different places in the registry.
    std::vector<ViSession> disposed(100);
    for (ViSession& vi : disposed) {
        ASSERT_EQ(IviSession_New(&vi), VI_SUCCESS);
        // The data pointer and the error are left behind on purpose, so that anything carried over
        // into a later session would show.
        ASSERT_EQ(IviSession_SetDataPtr(vi, &disposed), VI_SUCCESS);
        ASSERT_EQ(IviSession_SetError(vi, -9, "disposed"), VI_SUCCESS);
    }
    for (ViSession vi : disposed) ASSERT_EQ(IviSession_Dispose(vi), VI_SUCCESS);
    // 400 new sessions are more than the 100 disposed ones, enough to fill every freed place if
    // the registry uses them again.
    std::vector<ViSession> live(400);
    std::set<ViSession> seen(disposed.begin(), disposed.end());
    void* data = nullptr;
    for (ViSession& vi : live) {
        ASSERT_EQ(IviSession_New(&vi), VI_SUCCESS);
        ASSERT_TRUE(seen.insert(vi).second) << "handle " << vi << " handed out twice";
        // Nothing of an earlier session carries over.
        ViStatus code = 1;
        // With size 0 the call returns the size needed, terminator included: 1 for an empty text.
        // The code starts as 1, so reading VI_SUCCESS shows that it was written.
        EXPECT_EQ(IviSession_GetError(vi, 0, &code, nullptr), 1);
        EXPECT_EQ(code, VI_SUCCESS);
        EXPECT_EQ(IviSession_GetDataPtr(vi, &data), VI_SUCCESS);
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(IviSession_Unlock(vi, nullptr), IVISESSION_ERROR_NOT_LOCKED);
        // Each session stores the address of its own element in live. That address stays valid
        // because the vector is not resized, and both loops must go over it by reference for it to
        // match.
        ASSERT_EQ(IviSession_SetDataPtr(vi, &vi), VI_SUCCESS);
        ASSERT_EQ(IviSession_SetError(vi, -1, "live"), VI_SUCCESS);
        // The lock stays held during the refused calls below. If an old handle reached a live
        // session in the same place, its Unlock would then succeed and give it away.
        ASSERT_EQ(IviSession_Lock(vi, nullptr), VI_SUCCESS);
    }
    // Each of these calls would leave a trace if it hit a live session: a changed lock count, a
    // null data pointer, the text "stale", an emptied record or a session that is gone.
    for (ViSession vi : disposed) {
        EXPECT_EQ(IviSession_Lock(vi, nullptr), IVI_ERROR_INVALID_SESSION_HANDLE) << vi;
        EXPECT_EQ(IviSession_Unlock(vi, nullptr), IVI_ERROR_INVALID_SESSION_HANDLE) << vi;
        EXPECT_EQ(IviSession_GetDataPtr(vi, &data), IVI_ERROR_INVALID_SESSION_HANDLE) << vi;
        EXPECT_EQ(IviSession_SetDataPtr(vi, nullptr), IVI_ERROR_INVALID_SESSION_HANDLE) << vi;
        EXPECT_EQ(IviSession_SetError(vi, -2, "stale"), IVI_ERROR_INVALID_SESSION_HANDLE) << vi;
        EXPECT_EQ(IviSession_ClearError(vi), IVI_ERROR_INVALID_SESSION_HANDLE) << vi;
        EXPECT_EQ(IviSession_Dispose(vi), IVI_ERROR_INVALID_SESSION_HANDLE) << vi;
    }
    for (ViSession& vi : live) {
        EXPECT_EQ(IviSession_GetDataPtr(vi, &data), VI_SUCCESS);
        EXPECT_EQ(data, &vi);
        ViStatus code = 0;
        char text[8] = {};
        EXPECT_EQ(IviSession_GetError(vi, sizeof text, &code, text), VI_SUCCESS);
        EXPECT_EQ(code, -1);
        EXPECT_STREQ(text, "live");
        // Locked exactly once, by the loop above.
        EXPECT_EQ(IviSession_Unlock(vi, nullptr), VI_SUCCESS);
        // The first Unlock shows that no old handle released the lock, and this one that no old
        // handle added to its count.
        EXPECT_EQ(IviSession_Unlock(vi, nullptr), IVISESSION_ERROR_NOT_LOCKED);
        EXPECT_EQ(IviSession_Dispose(vi), VI_SUCCESS);
    }
}

TEST_F(SessionTest, DataPointerIsKeptPerSession) {
    ViSession other = 0;
    ASSERT_EQ(IviSession_New(&other), VI_SUCCESS);
    // Starts as junk, so the null below must come from the call.
    void* got = reinterpret_cast<void*>(1);
    EXPECT_EQ(IviSession_GetDataPtr(vi, &got), VI_SUCCESS);
    EXPECT_EQ(got, nullptr);  // a new session starts without a value

    int a = 0, b = 0;
    ASSERT_EQ(IviSession_SetDataPtr(vi, &a), VI_SUCCESS);
    // Both sessions are set before either is read, so a single shared slot would return the
    // address of b for both.
    ASSERT_EQ(IviSession_SetDataPtr(other, &b), VI_SUCCESS);
    EXPECT_EQ(IviSession_GetDataPtr(vi, &got), VI_SUCCESS);
    EXPECT_EQ(got, &a);
    EXPECT_EQ(IviSession_GetDataPtr(other, &got), VI_SUCCESS);
    EXPECT_EQ(got, &b);
    // A full pointer-sized value survives, not only its low 32 bits.
    void* wide = reinterpret_cast<void*>(~std::uintptr_t{0} - 7);
    // On a 64-bit build the value is 0xFFFFFFFFFFFFFFF8, and cutting it to 32 bits would lose the
    // upper half. It is only stored and compared, never dereferenced.
    ASSERT_EQ(IviSession_SetDataPtr(vi, wide), VI_SUCCESS);
    EXPECT_EQ(IviSession_GetDataPtr(vi, &got), VI_SUCCESS);
    EXPECT_EQ(got, wide);

    EXPECT_EQ(IviSession_GetDataPtr(vi, nullptr), IVI_ERROR_NULL_POINTER);
    EXPECT_EQ(IviSession_Dispose(other), VI_SUCCESS);
}

TEST_F(SessionTest, LockIsReentrantAndMustBeReleasedAsOften) {
    // An Unlock too many is refused and must not push the count below zero, or the two Locks that
    // follow would need fewer Unlocks than they do.
    EXPECT_EQ(IviSession_Unlock(vi, nullptr), IVISESSION_ERROR_NOT_LOCKED);
    ASSERT_EQ(IviSession_Lock(vi, nullptr), VI_SUCCESS);
    ASSERT_EQ(IviSession_Lock(vi, nullptr), VI_SUCCESS);
    EXPECT_EQ(IviSession_Unlock(vi, nullptr), VI_SUCCESS);
    EXPECT_EQ(IviSession_Unlock(vi, nullptr), VI_SUCCESS);
    // Two Locks were matched by two Unlocks, so the third finds nothing to release.
    EXPECT_EQ(IviSession_Unlock(vi, nullptr), IVISESSION_ERROR_NOT_LOCKED);
}

// The caller-has-lock flag makes nested helpers take and release the lock
// only once, however often they call Lock and Unlock with the same flag.
TEST_F(SessionTest, CallerHasLockFlagTakesAndReleasesOnce) {
    ViBoolean has = VI_FALSE;
    ASSERT_EQ(IviSession_Lock(vi, &has), VI_SUCCESS);
    EXPECT_EQ(has, VI_TRUE);
    // The flag is already true, so this call succeeds without touching the count.
    ASSERT_EQ(IviSession_Lock(vi, &has), VI_SUCCESS);  // no second count
    EXPECT_EQ(has, VI_TRUE);
    // Releases the lock and clears the flag, although Lock was called twice.
    ASSERT_EQ(IviSession_Unlock(vi, &has), VI_SUCCESS);
    EXPECT_EQ(has, VI_FALSE);
    // With a false flag Unlock succeeds and does nothing, whereas with a null flag it would report
    // that the lock is not held.
    ASSERT_EQ(IviSession_Unlock(vi, &has), VI_SUCCESS);  // nothing to release
    EXPECT_EQ(has, VI_FALSE);
    // One Lock with the flag was counted: the lock is free again.
    EXPECT_EQ(IviSession_Unlock(vi, nullptr), IVISESSION_ERROR_NOT_LOCKED);
}

TEST_F(SessionTest, DisposeByTheLockHolderSucceeds) {
    // The lock is held twice to show that Dispose needs no matching Unlocks first and does not
    // wait for its own thread.
    ASSERT_EQ(IviSession_Lock(vi, nullptr), VI_SUCCESS);
    ASSERT_EQ(IviSession_Lock(vi, nullptr), VI_SUCCESS);
    EXPECT_EQ(IviSession_Dispose(vi), VI_SUCCESS);
    // The handle is checked before the lock, so the answer is an invalid handle and not a missing
    // lock.
    EXPECT_EQ(IviSession_Unlock(vi, nullptr), IVI_ERROR_INVALID_SESSION_HANDLE);
    // The session is gone, so TearDown must not dispose of it again.
    vi = 0;
}

TEST_F(SessionTest, ErrorRecordsAreSeparatePerSessionAndForTheThread) {
    ViSession other = 0;
    ASSERT_EQ(IviSession_New(&other), VI_SUCCESS);
    ASSERT_EQ(IviSession_SetError(vi, -10, "first"), VI_SUCCESS);
    ASSERT_EQ(IviSession_SetError(vi, -11, "second"), VI_SUCCESS);  // the last one counts
    ASSERT_EQ(IviSession_SetError(0, -20, "thread"), VI_SUCCESS);

    // What GetError should report for one session; session 0 stands for the calling thread.
    struct Expect {
        ViSession session;
        ViStatus code;
        const char* text;
    };
    // The session "other" was given no error, so it must still read as code 0 with an empty text.
    // The code and the buffer start with other values to show that both are written.
    for (const Expect& e : {Expect{vi, -11, "second"}, Expect{other, 0, ""}, Expect{0, -20, "thread"}}) {
        ViStatus code = 1;
        char text[32] = "junk";
        EXPECT_EQ(IviSession_GetError(e.session, sizeof text, &code, text), VI_SUCCESS);
        EXPECT_EQ(code, e.code) << e.text;
        EXPECT_STREQ(text, e.text);
    }
    // A null description is stored as the empty text; ClearError empties.
    ASSERT_EQ(IviSession_SetError(other, -5, nullptr), VI_SUCCESS);
    ViStatus code = 0;
    // Asking with size 0 only reports the size needed and leaves the record in place, so the code
    // is still there until ClearError removes it.
    EXPECT_EQ(IviSession_GetError(other, 0, &code, nullptr), 1);
    EXPECT_EQ(code, -5);
    ASSERT_EQ(IviSession_ClearError(other), VI_SUCCESS);
    EXPECT_EQ(IviSession_GetError(other, 0, &code, nullptr), 1);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(IviSession_Dispose(other), VI_SUCCESS);
}

// Bounded copy of the description, for a text of length 10 (size needed 11).
TEST_F(SessionTest, GetErrorCopiesWithinTheBufferAndReportsTheSizeNeeded) {
    // One call and its outcome. The result is 0 when the whole text was copied and 11 when it was
    // not. Size 10 takes nine characters and the terminator, "012345678"; size 1 takes the
    // terminator alone. Size 0 or a null buffer only asks for the size, and a negative size means
    // the copy has no bound.
    struct Case {
        ViInt32 size;
        bool nullBuffer;
        ViStatus result;
        const char* written;  // nullptr: buffer untouched
        // Whether the call empties the record. A copy does so even when it is cut short, so the
        // rest of the text cannot be fetched later; asking for the size does not.
        bool cleared;
    } const cases[] = {
        {0, false, 11, nullptr, false},       {20, true, 11, nullptr, false},
        {1, false, 11, "", true},             {10, false, 11, "012345678", true},
        {11, false, 0, "0123456789", true},   {40, false, 0, "0123456789", true},
        {-1, false, 0, "0123456789", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << (c.nullBuffer ? " null buffer" : ""));
        // Set again for each case, because the case before may have emptied the record.
        ASSERT_EQ(IviSession_SetError(vi, -3, "0123456789"), VI_SUCCESS);
        char buffer[40];
        // The filler tells an untouched buffer, which still starts with '#', from one that
        // received an empty text.
        std::memset(buffer, '#', sizeof buffer);
        ViStatus code = 0;
        EXPECT_EQ(IviSession_GetError(vi, c.size, &code, c.nullBuffer ? nullptr : buffer), c.result);
        // The code is reported in every case, also when no text is copied.
        EXPECT_EQ(code, -3);
        if (c.written)
            EXPECT_STREQ(buffer, c.written);
        else
            EXPECT_EQ(buffer[0], '#');
        // Asks for the size again to see what is left: 1 means that the record is empty, 11 that
        // the full text is still there.
        EXPECT_EQ(IviSession_GetError(vi, 0, &code, nullptr), c.cleared ? 1 : 11);
    }
    // The code pointer may be null.
    ASSERT_EQ(IviSession_SetError(vi, -3, "abc"), VI_SUCCESS);
    char buffer[8];
    EXPECT_EQ(IviSession_GetError(vi, sizeof buffer, nullptr, buffer), VI_SUCCESS);
    EXPECT_STREQ(buffer, "abc");
}

}  // namespace
