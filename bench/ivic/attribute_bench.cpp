// Cost of an attribute access through the C accessors against the COM
// property it reaches, on one simulated session, in the same run: the
// trigger timer interval read and written with kvx_GetAttributeViReal64 /
// kvx_SetAttributeViReal64 and with IKelvixTrigger::get_/put_TimerInterval on
// the very driver object of the session. The two paths run in alternating
// slices of one loop so that the load of a shared machine falls on both
// alike; the counters carry the costs per call and the accessor's cost over
// the COM call (the table look-up and the C call frame).
#include <benchmark/benchmark.h>
#include <ivi/ivisession.h>
#include <kvx.h>
#include <kvxcom/comptr.hpp>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "Kelvix.h"
#include "simulated_session.h"

namespace {

using kvx::com::ComPtr;

using Session = kvx::bench::SimulatedSession<IKelvixTrigger>;

std::map<std::string, double> g_ratio, g_added;

template <class Com, class C>
void Interleave(benchmark::State& state, const char* name, Com com, C c) {
    using Clock = std::chrono::steady_clock;
    constexpr int kSlice = 256;
    Clock::duration comTime{}, cTime{};
    std::int64_t slices = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < kSlice; ++i) com(i);
        const auto t1 = Clock::now();
        for (int i = 0; i < kSlice; ++i) c(i);
        const auto t2 = Clock::now();
        comTime += t1 - t0;
        cTime += t2 - t1;
        ++slices;
    }
    const double calls = static_cast<double>(slices) * kSlice;
    const double comNs = std::chrono::duration<double, std::nano>(comTime).count() / calls;
    const double cNs = std::chrono::duration<double, std::nano>(cTime).count() / calls;
    state.counters["com_ns"] = comNs;
    state.counters["attribute_ns"] = cNs;
    state.counters["ratio"] = cNs / comNs;
    g_ratio[name] = cNs / comNs;
    g_added[name] = cNs - comNs;
}

void BM_TimerIntervalGet(benchmark::State& state) {
    Session s;
    if (!s.object) return state.SkipWithError("no session");
    double v = 0;
    Interleave(
        state, "get", [&](int) { s.object->get_TimerInterval(&v); },
        [&](int) { kvx_GetAttributeViReal64(s.vi, "", KVX_ATTR_TRIGGER_TIMER_INTERVAL, &v); });
    benchmark::DoNotOptimize(v);
}
BENCHMARK(BM_TimerIntervalGet);

void BM_TimerIntervalSet(benchmark::State& state) {
    Session s;
    if (!s.object) return state.SkipWithError("no session");
    Interleave(
        state, "set", [&](int i) { s.object->put_TimerInterval(0.001 * (i + 1)); },
        [&](int i) { kvx_SetAttributeViReal64(s.vi, "", KVX_ATTR_TRIGGER_TIMER_INTERVAL, 0.001 * (i + 1)); });
}
BENCHMARK(BM_TimerIntervalSet);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [name, ratio] : g_ratio)
        std::printf("attribute %s over the COM property it reaches: %.2f, %.1f ns added (target: at most 1.30 or "
                    "10 ns)\n",
                    name.c_str(), ratio, g_added[name]);
    return 0;
}
