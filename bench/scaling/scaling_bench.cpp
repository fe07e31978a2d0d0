// How calls on independent sessions scale across threads: each workload runs
// for a fixed time on one thread, then on two threads at once (each on its
// own session, or both on one), three rounds in turn, and the ratio of the
// best counts is printed beside the floors measured in the same run: plain
// computation (what the machine gives two threads at all) and
// kvx_LockSession/kvx_UnlockSession pairs (the session registry alone).
//
//   kvx_scaling_bench [SECONDS_PER_RUN [FILTER]]   (default 1 second; FILTER
//                                                  runs only the workloads whose
//                                                  name contains it)
#include <kvx.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "emulator/kvxhw_emu.h"

namespace {

using Clock = std::chrono::steady_clock;

double g_seconds = 1.0;
const char* g_filter = "";

// A C session opened for the run; closed at the end.
struct Session {
    ViSession vi = 0;
    explicit Session(const std::string& resource, bool simulate) {
        const std::string options = simulate ? "Simulate=true" : "Simulate=false";
        if (kvx_InitWithOptions(resource.c_str(), VI_FALSE, VI_FALSE, options.c_str(), &vi) != VI_SUCCESS) {
            std::fprintf(stderr, "cannot open %s\n", resource.c_str());
            std::exit(1);
        }
    }
    ~Session() { kvx_close(vi); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
};

// One call of a workload on a session; returns the calls it counts for.
using Work = std::function<std::int64_t(ViSession)>;

// Calls made by `threads` threads running work on sessions[i % n] for the run's time.
std::int64_t Run(const std::vector<ViSession>& sessions, int threads, const Work& work) {
    std::atomic<bool> go{false}, stop{false};
    std::vector<std::int64_t> counts(static_cast<std::size_t>(threads) * 16, 0);  // one cache line apart
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            const ViSession vi = sessions[static_cast<std::size_t>(t) % sessions.size()];
            while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
            std::int64_t n = 0;
            while (!stop.load(std::memory_order_relaxed)) n += work(vi);
            counts[static_cast<std::size_t>(t) * 16] = n;
        });
    }
    go.store(true, std::memory_order_release);
    std::this_thread::sleep_for(std::chrono::duration<double>(g_seconds));
    stop.store(true);
    for (std::thread& th : pool) th.join();
    std::int64_t total = 0;
    for (int t = 0; t < threads; ++t) total += counts[static_cast<std::size_t>(t) * 16];
    return total;
}

void Report(const char* name, const std::vector<ViSession>& one, const std::vector<ViSession>& two,
            const Work& work) {
    if (std::strstr(name, g_filter) == nullptr) return;
    // Three rounds, one thread then two, each counted at its best: a burst
    // of a neighbour on a shared machine lowers single runs, not all three.
    std::int64_t single = 0, pair = 0;
    for (int round = 0; round < 3; ++round) {
        single = std::max(single, Run(one, 1, work));
        pair = std::max(pair, Run(two, 2, work));
    }
    std::printf("%-44s %12.0f/s one thread %12.0f/s two threads  ratio %.2f\n", name,
                static_cast<double>(single) / g_seconds, static_cast<double>(pair) / g_seconds,
                static_cast<double>(pair) / static_cast<double>(single));
    std::fflush(stdout);
}

std::int64_t Compute(ViSession) {
    static thread_local std::uint64_t x = 88172645463325252ull;
    for (int i = 0; i < 64; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
    }
    if (x == 0) std::abort();
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) g_seconds = std::atof(argv[1]);
    if (!(g_seconds > 0)) g_seconds = 1.0;
    if (argc > 2) g_filter = argv[2];
    Session a("ScalingA", true), b("ScalingB", true);
    const std::vector<ViSession> one{a.vi}, own{a.vi, b.vi}, shared{a.vi};

    std::printf("floors\n");
    Report("computation", one, own, Compute);
    Report("kvx_LockSession + kvx_UnlockSession", one, own, [](ViSession vi) {
        kvx_LockSession(vi, nullptr);
        kvx_UnlockSession(vi, nullptr);
        return std::int64_t{1};
    });

    std::printf("simulated, each thread on its own session\n");
    Report("attribute read (trigger timer interval)", one, own, [](ViSession vi) {
        ViReal64 v = 0;
        kvx_GetAttributeViReal64(vi, "", KVX_ATTR_TRIGGER_TIMER_INTERVAL, &v);
        return std::int64_t{1};
    });
    Report("kvx_reset", one, own, [](ViSession vi) {
        kvx_reset(vi);
        return std::int64_t{1};
    });

    std::printf("simulated, both threads on one session\n");
    Report("attribute read on one session", one, shared, [](ViSession vi) {
        ViReal64 v = 0;
        kvx_GetAttributeViReal64(vi, "", KVX_ATTR_TRIGGER_TIMER_INTERVAL, &v);
        return std::int64_t{1};
    });

    // Live timed acquisitions from the emulated instrument under its virtual
    // clock: 20 scans of 8 channels, fetched as they are read.
    std::printf("emulated instrument, each thread on its own session (20-scan acquisitions)\n");
    for (const char* r : {"TCPIP::scaling-a::INSTR", "TCPIP::scaling-b::INSTR"}) kvxhw_emu_set(r, "clock", "virtual");
    Session la("TCPIP::scaling-a::INSTR", false), lb("TCPIP::scaling-b::INSTR", false);
    for (ViSession vi : {la.vi, lb.vi}) {
        ViInt32 channels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        kvx_ConfigureChannels(vi, 8, channels);
        kvx_SetAttributeViInt32(vi, "", KVX_ATTR_LXISYNC_TRIGGER_COUNT, 20);
    }
    Report("initiate + fetch 20 scans", {la.vi}, {la.vi, lb.vi}, [](ViSession vi) {
        ViReal64 samples[160], seconds[20], fractions[20];
        ViInt32 n1 = 0, n2 = 0, n3 = 0, actual = 0, valid = 0;
        kvx_MeasurementAbort(vi);
        if (const ViStatus st = kvx_MeasurementInitiate(vi); st != VI_SUCCESS) {
            ViChar text[512];
            ViStatus code = 0;
            kvx_GetError(vi, &code, sizeof text, text);
            std::fprintf(stderr, "initiate: %s\n", text);
            std::abort();
        }
        const ViStatus st =
            kvx_FetchEx(vi, 5000, 20, 20, seconds, &n1, 20, fractions, &n2, 160, samples, &n3, &actual, &valid);
        if (st != VI_SUCCESS || valid != 20) {
            std::fprintf(stderr, "fetch: status %d, %d scans\n", static_cast<int>(st), static_cast<int>(valid));
            std::abort();
        }
        return std::int64_t{1};
    });
    return 0;
}
