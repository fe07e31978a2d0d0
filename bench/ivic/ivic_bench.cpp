// Cost of the C layer: kvx_reset on a simulated session against
// IIviDriverUtility::Reset called through COM on the same driver object, in
// the same run. The COM call is the floor; at the end the program prints the
// C path's cost over it (session lock, data pointer, the session's interface
// look-up, status conversion), from the CPU times (medians when run with
// --benchmark_repetitions). Two more runs time the platform calls that every
// C call has to make: the session registry's lock, data pointer and unlock,
// and the look-up of the object's interface among those the session keeps.
//
// The interleaved run is made twice: first in this process as it starts,
// with one thread, then after a second thread has existed. The C library
// takes cheaper, non-atomic paths for its mutexes while a process has never
// had a second thread; no program that uses sessions from several threads
// gets those, so the second run shows what such a program pays. It is
// registered last so that the runs before it keep the single-threaded
// conditions.
#include <benchmark/benchmark.h>
#include <ivi/ivisession.h>
#include <kvx.h>
#include <kvxcom/comptr.hpp>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <thread>

#include "Kelvix.h"
#include "simulated_session.h"

namespace {

using kvx::com::ComPtr;

// One simulated session shared by the benchmarks; its object is the floor.
using Session = kvx::bench::SimulatedSession<IIviDriverUtility>;

Session& Shared() {
    static Session s;
    return s;
}

void BM_ComReset(benchmark::State& state) {
    IIviDriverUtility* u = Shared().object.Get();
    if (u == nullptr) return state.SkipWithError("no session");
    for (auto _ : state)
        if (u->Reset() != S_OK) state.SkipWithError("Reset failed");
}
BENCHMARK(BM_ComReset);

void BM_CReset(benchmark::State& state) {
    const ViSession vi = Shared().vi;
    if (vi == 0) return state.SkipWithError("no session");
    for (auto _ : state)
        if (kvx_reset(vi) != 0) state.SkipWithError("kvx_reset failed");
}
BENCHMARK(BM_CReset);

void BM_SessionRegistryCalls(benchmark::State& state) {
    const ViSession vi = Shared().vi;
    if (vi == 0) return state.SkipWithError("no session");
    void* data = nullptr;
    for (auto _ : state) {
        IviSession_Lock(vi, nullptr);
        IviSession_GetDataPtr(vi, &data);
        IviSession_Unlock(vi, nullptr);
        benchmark::DoNotOptimize(data);
    }
}
BENCHMARK(BM_SessionRegistryCalls);

void BM_InterfaceLookup(benchmark::State& state) {
    const ViSession vi = Shared().vi;
    kvx_reset(vi);  // the session keeps the interface from here on
    const kvx::ivic::SessionLink* link = kvx::bench::LinkOf(vi);
    if (link == nullptr) return state.SkipWithError("no session");
    for (auto _ : state) benchmark::DoNotOptimize(link->Answer(IID_IIviDriverUtility));
}
BENCHMARK(BM_InterfaceLookup);

// Both paths in alternating slices of one loop, so that the load of a shared
// machine falls on both alike, with slices of the platform calls a C call
// makes (session registry, interface look-up) beside them. The counters carry
// the costs per call, the C layer's share over the COM call, and the part of
// that share that is the C layer's own work.
void Interleave(benchmark::State& state) {
    Session& s = Shared();
    void* data = nullptr;
    kvx_reset(s.vi);  // the session keeps the interface from here on
    const kvx::ivic::SessionLink* link = kvx::bench::LinkOf(s.vi);
    if (s.vi == 0 || !s.object || link == nullptr) return state.SkipWithError("no session");
    using Clock = std::chrono::steady_clock;
    constexpr int kSlice = 256;
    Clock::duration com{}, c{}, registry{}, lookup{};
    std::int64_t slices = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < kSlice; ++i) s.object->Reset();
        const auto t1 = Clock::now();
        for (int i = 0; i < kSlice; ++i) kvx_reset(s.vi);
        const auto t2 = Clock::now();
        for (int i = 0; i < kSlice; ++i) {
            IviSession_Lock(s.vi, nullptr);
            IviSession_GetDataPtr(s.vi, &data);
            IviSession_Unlock(s.vi, nullptr);
        }
        const auto t3 = Clock::now();
        for (int i = 0; i < kSlice; ++i) benchmark::DoNotOptimize(link->Answer(IID_IIviDriverUtility));
        const auto t4 = Clock::now();
        com += t1 - t0;
        c += t2 - t1;
        registry += t3 - t2;
        lookup += t4 - t3;
        ++slices;
    }
    const double calls = static_cast<double>(slices) * kSlice;
    const auto per = [&](Clock::duration d) { return std::chrono::duration<double, std::nano>(d).count() / calls; };
    state.counters["com_ns"] = per(com);
    state.counters["c_ns"] = per(c);
    state.counters["registry_ns"] = per(registry);
    state.counters["lookup_ns"] = per(lookup);
    state.counters["c_layer_over_com"] = (per(c) - per(com)) / per(com);
    state.counters["own_ns"] = per(c) - per(com) - per(registry) - per(lookup);
}

void BM_Interleaved(benchmark::State& state) { Interleave(state); }
BENCHMARK(BM_Interleaved);

void BM_InterleavedThreadedProcess(benchmark::State& state) {
    // The process counts as multi-threaded from the first thread it creates
    // on, whether or not that thread still runs.
    static const bool threaded = [] {
        std::thread([] {}).join();
        return true;
    }();
    benchmark::DoNotOptimize(threaded);
    Interleave(state);
}
BENCHMARK(BM_InterleavedThreadedProcess);

// Prints the ratios once the benchmarks have run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            if (r.run_type == Run::RT_Iteration && r.repetitions <= 1)
                ns_[r.run_name.function_name] = r.GetAdjustedCPUTime();
            else if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                ns_[r.run_name.function_name] = r.GetAdjustedCPUTime();
            else
                continue;
            if (r.counters.count("c_layer_over_com") != 0) interleaved_[r.run_name.function_name] = r.counters;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const double com = Ns("BM_ComReset"), c = Ns("BM_CReset");
        if (com <= 0 || c <= 0) return;
        std::printf("kvx_reset %.1f ns, COM Reset %.1f ns (CPU): ratio %.2f, %.1f ns added (target: at most 1.30 or "
                    "10 ns)\n",
                    c, com, c / com, c - com);
        const double registry = Ns("BM_SessionRegistryCalls"), lookup = Ns("BM_InterfaceLookup");
        if (registry > 0 && lookup > 0)
            std::printf("of the C layer's %.1f ns: session registry calls %.1f ns, interface look-up %.1f ns, the rest %.1f ns\n",
                        c - com, registry, lookup, c - com - registry - lookup);
        PrintInterleaved("BM_Interleaved", "interleaved");
        PrintInterleaved("BM_InterleavedThreadedProcess", "interleaved, multi-threaded process");
    }

private:
    double Ns(const std::string& name) const {
        const auto it = ns_.find(name);
        return it == ns_.end() ? 0.0 : it->second;
    }

private:
    void PrintInterleaved(const std::string& run, const char* label) const {
        const auto it = interleaved_.find(run);
        if (it == interleaved_.end()) return;
        const benchmark::UserCounters& c = it->second;
        const auto counter = [&](const char* name) {
            const auto found = c.find(name);
            return found == c.end() ? 0.0 : static_cast<double>(found->second);
        };
        std::printf("%s: kvx_reset %.1f ns, COM Reset %.1f ns; ratio %.2f, %.1f ns added; of that session registry "
                    "%.1f ns, interface look-up %.1f ns, own work %.1f ns\n",
                    label, counter("c_ns"), counter("com_ns"), counter("c_ns") / counter("com_ns"),
                    counter("c_ns") - counter("com_ns"), counter("registry_ns"), counter("lookup_ns"),
                    counter("own_ns"));
    }

    std::map<std::string, double> ns_;
    std::map<std::string, benchmark::UserCounters> interleaved_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
