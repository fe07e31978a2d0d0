// A fetch of 10000 scans of 48 channels with CJC values through the C
// function kvx_FetchEx, against two floors measured in the same run: the
// same read done by calling the instrument library directly, and a memcpy of
// the bytes the fetch hands out. The driver's own time is the fetch minus
// the direct read (layout, array creation, copies into the caller's
// buffers); it is quoted as a multiple of the memcpy. The driver's extra
// peak heap during one fetch is quoted as a multiple of the output size.
//
// Every iteration first fills the instrument's FIFO outside the timed
// region (an acquisition run to its end under the emulator's virtual clock),
// so both reads only take scans out of the FIFO.
#include <benchmark/benchmark.h>
#include <kvx.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <ivi/ivisession.h>
#include <kvxcom/comptr.hpp>

#include "Kelvix.h"
#include "emulator/kvxhw_emu.h"
#include "bench/ivic/simulated_session.h"
#include "heap_meter.h"
#include "kvxhw.h"

namespace {

constexpr int kScans = 10000;
constexpr int kChannels = 48;
constexpr int kCjc = 12;
constexpr int kWidth = kChannels + kCjc;
constexpr const char* kResource = "TCPIP0::fetch-bench::INSTR";
constexpr std::size_t kOutputBytes = sizeof(double) * (2 * std::size_t{kScans} + std::size_t{kScans} * kWidth);

// The emulated instrument with all 48 channels scanned fast, CJC values on,
// one driver session and one library session to run the acquisitions.
struct Bench {
    ViSession vi = 0;
    ViSession lib = 0;

    Bench() {
        kvxhw_emu_reset();
        kvxhw_emu_set(kResource, "clock", "virtual");
        kvxhw_emu_set(kResource, "scan_rate_hz", "100000");
        if (kvx_InitWithOptions(const_cast<ViRsrc>(kResource), VI_FALSE, VI_FALSE, "", &vi) != VI_SUCCESS ||
            kvxhw_init(kResource, 0, 0, &lib) != 0 ||
            kvx_ConfigureFIFOConfiguration(vi, VI_TRUE, VI_FALSE, KVX_VAL_TEMPERATURE_UNITS_CELSIUS, VI_TRUE) != 0 ||
            kvxhw_set_trigger_count(lib, kScans) != 0) {
            std::fprintf(stderr, "fetch bench: the emulated instrument could not be set up\n");
            std::abort();
        }
    }
    ~Bench() {
        kvxhw_close(lib);
        kvx_close(vi);
        kvxhw_emu_reset();
    }
    // One acquisition run to its end: every scan is in the FIFO.
    bool Fill() {
        kvxhw_emu_advance(kResource, 0.01);
        if (kvxhw_init_imm(lib) != 0) return false;
        kvxhw_emu_advance(kResource, kScans * 1e-5 + 0.001);
        ViInt32 count = 0;
        return kvxhw_get_fifo_count(lib, &count) == 0 && count == kScans;
    }
};

struct Output {
    std::vector<double> seconds = std::vector<double>(kScans, 1.0);
    std::vector<double> fractions = std::vector<double>(kScans, 1.0);
    std::vector<double> samples = std::vector<double>(std::size_t{kScans} * kWidth, 1.0);
};

ViStatus FetchEx(ViSession vi, Output& o, ViInt32* scans) {
    ViInt32 nSec = 0, nFrac = 0, nSamples = 0, actual = 0;
    return kvx_FetchEx(vi, 0, kScans, kScans, o.seconds.data(), &nSec, kScans, o.fractions.data(), &nFrac,
                       kScans * kWidth, o.samples.data(), &nSamples, &actual, scans);
}

std::map<std::string, double> g_memory;

// The thread's CPU time of every measured call, besides the benchmark's own
// figures: the machine is shared, so the least time a call took shows what
// the code costs and the mean what it typically costs under that load.
struct CallTimes {
    double least = 1e30, total = 0;
    long calls = 0;
    void Add(double us) {
        least = std::min(least, us);
        total += us;
        ++calls;
    }
    double Mean() const { return calls > 0 ? total / static_cast<double>(calls) : 0; }
};
std::map<std::string, CallTimes> g_times;

double CpuMicroseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// Runs `call` once, adding its CPU time to the benchmark's record.
template <class Call>
void Timed(const char* name, Call call) {
    double start = CpuMicroseconds();
    call();
    g_times[name].Add(CpuMicroseconds() - start);
}

void BM_Memcpy_OutputBytes(benchmark::State& state) {
    std::vector<char> from(kOutputBytes), to(kOutputBytes);
    for (auto _ : state) {
        state.PauseTiming();
        std::memset(from.data(), static_cast<int>(state.iterations() & 0x7F), from.size());
        state.ResumeTiming();
        Timed("memcpy", [&] { std::memcpy(to.data(), from.data(), kOutputBytes); });
        benchmark::DoNotOptimize(to.data());
    }
    state.SetBytesProcessed(state.iterations() * kOutputBytes);
}

// The same copy with its source pushed out of the caches first, as the
// fetch's data is when it works through some 15 MB per call.
void BM_Memcpy_OutputBytes_Evicted(benchmark::State& state) {
    std::vector<char> from(kOutputBytes), to(kOutputBytes), other(4 * kOutputBytes);
    for (auto _ : state) {
        state.PauseTiming();
        std::memset(from.data(), static_cast<int>(state.iterations() & 0x7F), from.size());
        std::memset(other.data(), static_cast<int>(state.iterations() & 0x7F), other.size());
        state.ResumeTiming();
        Timed("memcpy evicted", [&] { std::memcpy(to.data(), from.data(), kOutputBytes); });
        benchmark::DoNotOptimize(to.data());
    }
    state.SetBytesProcessed(state.iterations() * kOutputBytes);
}

void BM_LibraryReadFifoEx(benchmark::State& state) {
    Bench b;
    std::vector<double> seconds(kScans), fractions(kScans), readings(std::size_t{kScans} * kChannels),
        cjc(std::size_t{kScans} * kCjc);
    for (auto _ : state) {
        state.PauseTiming();
        if (!b.Fill()) state.SkipWithError("the FIFO could not be filled");
        state.ResumeTiming();
        ViInt32 scans = 0, nReadings = 0, nCjc = 0;
        Timed("library", [&] {
            kvxhw_read_fifoEx(b.lib, kScans, seconds.data(), fractions.data(), &scans, kScans * kChannels,
                              readings.data(), &nReadings, kScans * kCjc, cjc.data(), &nCjc, 0);
        });
        benchmark::DoNotOptimize(readings.data());
        if (scans != kScans) state.SkipWithError("short read");
    }
}

void BM_DriverFetchEx(benchmark::State& state) {
    Bench b;
    Output out;
    for (auto _ : state) {
        state.PauseTiming();
        if (!b.Fill()) state.SkipWithError("the FIFO could not be filled");
        state.ResumeTiming();
        ViInt32 scans = 0;
        ViStatus status = VI_SUCCESS;
        Timed("fetch", [&] { status = FetchEx(b.vi, out, &scans); });
        if (status != VI_SUCCESS || scans != kScans) state.SkipWithError("fetch failed");
        benchmark::DoNotOptimize(out.samples.data());
    }
    // One more fetch, untimed, for the heap it takes beyond what was held before it.
    b.Fill();
    std::int64_t before = kvx::bench::HeapBytesNow();
    kvx::bench::RestartHeapPeak();
    ViInt32 scans = 0;
    FetchEx(b.vi, out, &scans);
    g_memory["extra_peak_bytes"] = static_cast<double>(kvx::bench::HeapBytesPeak() - before);
    state.counters["extra_peak_MB"] = g_memory["extra_peak_bytes"] / 1e6;
}

// The same fetch by a COM client of the session's driver object: the driver
// hands out three new automation arrays, so the whole output is new heap.
void BM_ComFetchEx(benchmark::State& state) {
    Bench b;
    const kvx::com::ComPtr<IKelvixMeasurement2> measurement = kvx::bench::ObjectOf<IKelvixMeasurement2>(b.vi);
    if (!measurement) return state.SkipWithError("no driver object");
    const auto fetch = [&] {
        SAFEARRAY *seconds = nullptr, *fractions = nullptr, *samples = nullptr;
        LONG actual = 0, scans = 0;
        const HRESULT hr = measurement->FetchEx(0, kScans, &seconds, &fractions, &samples, &actual, &scans);
        for (SAFEARRAY* a : {seconds, fractions, samples})
            if (a != nullptr) SafeArrayDestroy(a);
        return hr == S_OK && scans == kScans;
    };
    for (auto _ : state) {
        state.PauseTiming();
        if (!b.Fill()) state.SkipWithError("the FIFO could not be filled");
        state.ResumeTiming();
        bool ok = false;
        Timed("com fetch", [&] { ok = fetch(); });
        if (!ok) state.SkipWithError("fetch failed");
    }
    b.Fill();
    std::int64_t before = kvx::bench::HeapBytesNow();
    kvx::bench::RestartHeapPeak();
    fetch();
    g_memory["com_extra_peak_bytes"] = static_cast<double>(kvx::bench::HeapBytesPeak() - before);
    state.counters["extra_peak_MB"] = g_memory["com_extra_peak_bytes"] / 1e6;
}

BENCHMARK(BM_Memcpy_OutputBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Memcpy_OutputBytes_Evicted)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibraryReadFifoEx)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DriverFetchEx)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComFetchEx)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's CPU time per iteration (the fastest repetition,
// when repeated) while printing as usual: on a shared machine the wall time
// also counts the time the process waited for a core.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            double t = r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
            auto [it, fresh] = seconds_.emplace(r.run_name.function_name, t);
            if (!fresh && t < it->second) it->second = t;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    bool Has(const char* name) const { return seconds_.count(name) != 0; }
    double Seconds(const char* name) const { return seconds_.at(name); }

private:
    std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (!reporter.Has("BM_Memcpy_OutputBytes") || !reporter.Has("BM_LibraryReadFifoEx") ||
        !reporter.Has("BM_DriverFetchEx"))
        return 0;  // a filter left out a part of the comparison
    const double memcpyTime = reporter.Seconds("BM_Memcpy_OutputBytes") * 1e6;
    const double driverTime =
        (reporter.Seconds("BM_DriverFetchEx") - reporter.Seconds("BM_LibraryReadFifoEx")) * 1e6;
    const CallTimes &hot = g_times["memcpy"], &cold = g_times["memcpy evicted"], &library = g_times["library"],
                    &fetch = g_times["fetch"];
    auto line = [](const char* what, double driver, double floor) {
        std::printf("  %-40s %7.1f us / %6.1f us = %.2f\n", what, driver, floor, driver / floor);
    };
    std::printf("\noutput of one fetch: %zu bytes (%d scans x (%d readings + %d CJC values) + 2 x %d start times)\n",
                kOutputBytes, kScans, kChannels, kCjc, kScans);
    std::printf("driver's own time = kvx_FetchEx - direct library read, over a memcpy of the output (limit 3):\n");
    line("benchmark time, fastest repetition", driverTime, memcpyTime);
    line("CPU time per call, mean", fetch.Mean() - library.Mean(), hot.Mean());
    line("CPU time per call, least", fetch.least - library.least, hot.least);
    if (cold.calls > 0) {
        line("mean, memcpy from evicted source", fetch.Mean() - library.Mean(), cold.Mean());
        line("least, memcpy from evicted source", fetch.least - library.least, cold.least);
    }
    std::printf("driver's extra peak heap during one fetch: %.0f bytes = %.2f x the output size (limit 3)\n",
                g_memory["extra_peak_bytes"], g_memory["extra_peak_bytes"] / static_cast<double>(kOutputBytes));
    if (reporter.Has("BM_ComFetchEx")) {
        const CallTimes& com = g_times["com fetch"];
        std::printf("COM FetchEx (new arrays handed out), own time over a memcpy of the output:\n");
        line("CPU time per call, least", com.least - library.least, hot.least);
        std::printf("COM FetchEx peak heap during one fetch, the arrays handed out included: %.0f bytes = %.2f x "
                    "the output size\n",
                    g_memory["com_extra_peak_bytes"],
                    g_memory["com_extra_peak_bytes"] / static_cast<double>(kOutputBytes));
    }
    return 0;
}
