// The session registry used from several threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <future>
#include <set>
#include <thread>
#include <vector>

#include "ivi/ivisession.h"

namespace {

TEST(IviSessionConcurrency, ConcurrentNewGivesDistinctHandles) {
    constexpr int kThreads = 4, kPerThread = 200;
    std::vector<std::vector<ViSession>> got(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                ViSession vi = 0;
                if (IviSession_New(&vi) == VI_SUCCESS) got[t].push_back(vi);
                if (i % 2) IviSession_Dispose(vi);  // disposal must not free a handle for reuse
            }
        });
    for (auto& th : threads) th.join();
    std::set<ViSession> all;
    for (const auto& list : got)
        for (ViSession vi : list) {
            EXPECT_NE(vi, 0u);
            all.insert(vi);
        }
    EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kPerThread));
    for (std::size_t t = 0; t < got.size(); ++t)
        for (std::size_t i = 0; i < got[t].size(); i += 2) EXPECT_EQ(IviSession_Dispose(got[t][i]), VI_SUCCESS);
}

class LockedSession : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(IviSession_New(&vi), VI_SUCCESS); }
    void TearDown() override { IviSession_Dispose(vi); }
    ViSession vi = 0;
};

// The lock gives mutual exclusion: a non-atomic counter incremented only
// under it ends exact, and re-entry inside the held lock does not deadlock.
TEST_F(LockedSession, LockSerialisesThreads) {
    constexpr int kThreads = 4, kRounds = 2000;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                ViBoolean has = VI_FALSE;
                ASSERT_EQ(IviSession_Lock(vi, &has), VI_SUCCESS);
                ASSERT_EQ(IviSession_Lock(vi, nullptr), VI_SUCCESS);
                ++counter;
                ASSERT_EQ(IviSession_Unlock(vi, nullptr), VI_SUCCESS);
                ASSERT_EQ(IviSession_Unlock(vi, &has), VI_SUCCESS);
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(counter, long{kThreads} * kRounds);
}

// Two threads that take the lock again as soon as they release it both get
// turns: both go on until each has held the lock many times, which never
// ends if a waiting thread can be passed over for good.
TEST_F(LockedSession, ThreadsTakingTheLockWithoutPauseBothGetTurns) {
    constexpr long kTurns = 200;
    std::atomic<long> held[2] = {0, 0};
    long counter = 0;
    const auto run = [&](int me) {
        while (held[0].load(std::memory_order_relaxed) < kTurns || held[1].load(std::memory_order_relaxed) < kTurns) {
            ASSERT_EQ(IviSession_Lock(vi, nullptr), VI_SUCCESS);
            ++counter;
            held[me].fetch_add(1, std::memory_order_relaxed);
            ASSERT_EQ(IviSession_Unlock(vi, nullptr), VI_SUCCESS);
        }
    };
    std::thread a(run, 0), b(run, 1);
    a.join();
    b.join();
    EXPECT_EQ(counter, held[0].load() + held[1].load());
    EXPECT_GE(held[0].load(), kTurns);
    EXPECT_GE(held[1].load(), kTurns);
}

TEST_F(LockedSession, OnlyTheOwnerCanUnlock) {
    ASSERT_EQ(IviSession_Lock(vi, nullptr), VI_SUCCESS);
    auto other = std::async(std::launch::async, [&] { return IviSession_Unlock(vi, nullptr); });
    EXPECT_EQ(other.get(), IVISESSION_ERROR_NOT_LOCKED);
    EXPECT_EQ(IviSession_Unlock(vi, nullptr), VI_SUCCESS);
}

// Dispose waits for the thread that holds the lock; a thread waiting for
// the lock is told the session is going away instead of hanging or winning
// a lock on a dead session.
TEST_F(LockedSession, DisposeWaitsForTheHolderAndReleasesWaiters) {
    ASSERT_EQ(IviSession_Lock(vi, nullptr), VI_SUCCESS);
    auto waiter = std::async(std::launch::async, [&] { return IviSession_Lock(vi, nullptr); });
    std::atomic<bool> disposed{false};
    auto disposer = std::async(std::launch::async, [&] {
        const ViStatus s = IviSession_Dispose(vi);
        disposed = true;
        return s;
    });
    // The waiter blocks on the lock held here and can only return once the
    // disposer has started.
    EXPECT_EQ(waiter.get(), IVI_ERROR_INVALID_SESSION_HANDLE);
    EXPECT_FALSE(disposed.load()) << "disposed while another thread held the lock";
    ASSERT_EQ(IviSession_Lock(vi, nullptr), VI_SUCCESS);  // the holder may still nest
    ASSERT_EQ(IviSession_Unlock(vi, nullptr), VI_SUCCESS);
    ASSERT_EQ(IviSession_Unlock(vi, nullptr), VI_SUCCESS);
    EXPECT_EQ(disposer.get(), VI_SUCCESS);
    void* data = nullptr;
    EXPECT_EQ(IviSession_GetDataPtr(vi, &data), IVI_ERROR_INVALID_SESSION_HANDLE);
    vi = 0;
}

// Sessions come and go on one thread while others keep calling with the
// handles they last saw, so calls race with Dispose and meet handles whose
// session has just gone. Every call either works on the very session it
// names or is refused as an invalid handle: a lock once taken is released
// by its Unlock, a data pointer read is the one of the session named, and
// no call leaves a later session locked.
TEST(IviSessionConcurrency, CallsRacingWithDisposeSeeTheirSessionOrNone) {
    constexpr int kWorkers = 3, kSessions = 3000;
    const auto mark = [](ViSession vi) { return reinterpret_cast<void*>(std::uintptr_t{vi} * 2 + 1); };
    std::atomic<ViSession> current{0};
    std::atomic<bool> stop{false};
    std::atomic<int> faults{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&] {
            while (!stop.load()) {
                const ViSession vi = current.load();
                if (vi == 0) continue;
                void* data = nullptr;
                ViStatus st = IviSession_Lock(vi, nullptr);
                if (st == VI_SUCCESS) {
                    // Dispose waits for this lock, so the session stays.
                    if (IviSession_GetDataPtr(vi, &data) != VI_SUCCESS || data != mark(vi)) ++faults;
                    if (IviSession_SetError(vi, -1, "held") != VI_SUCCESS) ++faults;
                    if (IviSession_Unlock(vi, nullptr) != VI_SUCCESS) ++faults;
                } else if (st != IVI_ERROR_INVALID_SESSION_HANDLE) {
                    ++faults;
                }
                st = IviSession_GetDataPtr(vi, &data);
                if (st == VI_SUCCESS ? data != mark(vi) : st != IVI_ERROR_INVALID_SESSION_HANDLE) ++faults;
                ViStatus code = 0;
                char text[8];
                st = IviSession_GetError(vi, sizeof text, &code, text);
                if (st != VI_SUCCESS && st != IVI_ERROR_INVALID_SESSION_HANDLE) ++faults;
            }
        });
    std::vector<ViSession> handles;
    for (int i = 0; i < kSessions; ++i) {
        ViSession vi = 0;
        ASSERT_EQ(IviSession_New(&vi), VI_SUCCESS);
        ASSERT_EQ(IviSession_SetDataPtr(vi, mark(vi)), VI_SUCCESS);
        current.store(vi);
        std::this_thread::yield();
        EXPECT_EQ(IviSession_Dispose(vi), VI_SUCCESS);
        handles.push_back(vi);
    }
    stop.store(true);
    for (auto& th : workers) th.join();
    EXPECT_EQ(faults.load(), 0);
    EXPECT_EQ(std::set<ViSession>(handles.begin(), handles.end()).size(), handles.size());

    // The places of the disposed sessions serve new ones normally.
    std::vector<ViSession> later(64);
    for (ViSession& vi : later) {
        ASSERT_EQ(IviSession_New(&vi), VI_SUCCESS);
        EXPECT_EQ(IviSession_Unlock(vi, nullptr), IVISESSION_ERROR_NOT_LOCKED);
        auto other = std::async(std::launch::async, [vi] {
            const ViStatus locked = IviSession_Lock(vi, nullptr);
            return locked == VI_SUCCESS ? IviSession_Unlock(vi, nullptr) : locked;
        });
        EXPECT_EQ(other.get(), VI_SUCCESS);
    }
    for (ViSession vi : later) EXPECT_EQ(IviSession_Dispose(vi), VI_SUCCESS);
}

TEST(IviSessionConcurrency, ThreadErrorRecordsAreSeparate) {
    constexpr int kThreads = 4;
    std::vector<std::thread> threads;
    std::atomic<int> mismatches{0};
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            const std::string mine = "thread " + std::to_string(t);
            for (int i = 0; i < 500; ++i) {
                IviSession_SetError(0, -(t + 1), mine.c_str());
                ViStatus code = 0;
                char text[32] = {};
                IviSession_GetError(0, sizeof text, &code, text);
                if (code != -(t + 1) || mine != text) ++mismatches;
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST_F(LockedSession, SessionErrorAndDataAreSharedAcrossThreads) {
    int value = 0;
    auto writer = std::async(std::launch::async, [&] {
        IviSession_SetDataPtr(vi, &value);
        return IviSession_SetError(vi, -7, "from another thread");
    });
    ASSERT_EQ(writer.get(), VI_SUCCESS);
    void* got = nullptr;
    ASSERT_EQ(IviSession_GetDataPtr(vi, &got), VI_SUCCESS);
    EXPECT_EQ(got, &value);
    ViStatus code = 0;
    char text[32];
    ASSERT_EQ(IviSession_GetError(vi, sizeof text, &code, text), VI_SUCCESS);
    EXPECT_EQ(code, -7);
    EXPECT_STREQ(text, "from another thread");
}

}  // namespace
