// The attribute accessors from several threads at once: the table's first
// fill racing with lookups, one session whose channels are written and read
// by different threads, and sessions of their own per thread on separate
// instruments. Each thread must read back exactly what it wrote.
#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "support/c_session.h"

namespace kvx::test {
namespace {

constexpr int kThreads = 4;
constexpr int kRounds = 200;

// Runs body(t) on kThreads threads released together.
template <class Body>
void RunTogether(Body body) {
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < kThreads) std::this_thread::yield();
            body(t);
        });
    for (std::thread& th : threads) th.join();
}

class AttributeConcurrencyTest : public IvicTest {};

TEST_F(AttributeConcurrencyTest, ThreadsShareOneSessionAndTheTable) {
    ViSession vi = OpenSimulated();
    std::atomic<int> wrong{0};
    RunTogether([&](int t) {
        // The first calls of the process race to fill the table.
        ViBoolean simulate = VI_FALSE;
        if (kvx_GetAttributeViBoolean(vi, "", KVX_ATTR_SIMULATE, &simulate) != VI_SUCCESS || simulate != VI_TRUE)
            ++wrong;
        ViInt32 dummy = 0;
        if (kvx_GetAttributeViInt32(vi, "", 1150044, &dummy) != KVX_ERROR_INVALID_ATTRIBUTE) ++wrong;
        // Each thread owns one channel of the shared session.
        const std::string channel = "Channel" + std::to_string(t);
        for (int i = 0; i < kRounds; ++i) {
            const ViReal64 written = t * 1000.0 + i;
            ViReal64 read = -1;
            if (kvx_SetAttributeViReal64(vi, channel.c_str(), KVX_ATTR_CHANNEL_RANGE, written) != VI_SUCCESS ||
                kvx_GetAttributeViReal64(vi, channel.c_str(), KVX_ATTR_CHANNEL_RANGE, &read) != VI_SUCCESS ||
                read != written)
                ++wrong;
        }
    });
    EXPECT_EQ(wrong.load(), 0);
    kvx_close(vi);
}

TEST_F(AttributeConcurrencyTest, SessionsOfTheirOwnKeepTheirOwnSettings) {
    std::atomic<int> wrong{0};
    RunTogether([&](int t) {
        const std::string resource = "TCPIP::attribute-thread-" + std::to_string(t) + "::INSTR";
        ViSession vi = 0;
        if (kvx_init(const_cast<ViChar*>(resource.c_str()), VI_FALSE, VI_FALSE, &vi) != VI_SUCCESS) {
            ++wrong;
            return;
        }
        for (int i = 0; i < kRounds; ++i) {
            const ViInt32 count = t * 1000 + i + 1;
            const ViReal64 interval = 0.001 * (t + 1) + 0.000001 * i;
            ViInt32 readCount = 0;
            ViReal64 readInterval = 0;
            if (kvx_SetAttributeViInt32(vi, "", KVX_ATTR_LXISYNC_TRIGGER_COUNT, count) != VI_SUCCESS ||
                kvx_SetAttributeViReal64(vi, "", KVX_ATTR_TRIGGER_TIMER_INTERVAL, interval) != VI_SUCCESS ||
                kvx_GetAttributeViInt32(vi, "", KVX_ATTR_LXISYNC_TRIGGER_COUNT, &readCount) != VI_SUCCESS ||
                kvx_GetAttributeViReal64(vi, "", KVX_ATTR_TRIGGER_TIMER_INTERVAL, &readInterval) != VI_SUCCESS ||
                readCount != count || std::abs(readInterval - interval) > 1e-9)
                ++wrong;
        }
        kvx_close(vi);
    });
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace kvx::test
