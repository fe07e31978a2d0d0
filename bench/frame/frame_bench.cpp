// The entry frame's cost: a simulated property get through the COM interface
// (untraced and traced) and a call refused before initialisation, against the floor of one bare
// std::recursive_mutex lock/unlock pair, also measured interleaved with the
// get (its "ratio" counter is the one to quote). The "allocs" counter is the
// number of operator new calls per iteration.
#include <benchmark/benchmark.h>
#include <kvxcom/comptr.hpp>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string>

#include "Kelvix.h"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

// Counting replacements of the global allocation functions; malloc and free
// pair up here, which the compiler cannot see across the replacement.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using kvx::com::BStr;
using kvx::com::ComPtr;

ComPtr<IIviDriver> NewDriver(bool simulated, const char* options = "Simulate=true") {
    ComPtr<IIviDriver> d;
    CoCreateInstance(CLSID_Kelvix, nullptr, CLSCTX_INPROC_SERVER, IID_IIviDriver, reinterpret_cast<void**>(d.GetAddressOf()));
    if (d && simulated) {
        BStr res = BStr::FromUtf8("Bench"), opt = BStr::FromUtf8(options);
        d->Initialize(res.Get(), VARIANT_FALSE, VARIANT_FALSE, opt.Get());
    }
    return d;
}

ComPtr<IKelvixArm> ArmOf(const ComPtr<IIviDriver>& d) {
    ComPtr<IKelvixArm> arm;
    d->QueryInterface(IID_IKelvixArm, reinterpret_cast<void**>(arm.GetAddressOf()));
    return arm;
}

void CountAllocations(benchmark::State& state, long before) {
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(g_allocations.load() - before),
                                                  benchmark::Counter::kAvgIterations);
}

void BM_BareRecursiveMutexPair(benchmark::State& state) {
    std::recursive_mutex m;
    for (auto _ : state) {
        m.lock();
        benchmark::ClobberMemory();
        m.unlock();
    }
}
BENCHMARK(BM_BareRecursiveMutexPair);

void BM_SimulatedPropertyGet(benchmark::State& state) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ComPtr<IIviDriver> d = NewDriver(true);
    ComPtr<IKelvixArm> arm = ArmOf(d);
    arm->put_ArmCount(3);
    LONG v = 0;
    long before = g_allocations.load();
    for (auto _ : state) {
        if (arm->get_ArmCount(&v) != S_OK) state.SkipWithError("get_ArmCount failed");
        benchmark::DoNotOptimize(v);
    }
    CountAllocations(state, before);
    arm.Reset();
    d.Reset();
    CoUninitialize();
}
BENCHMARK(BM_SimulatedPropertyGet);

// The floor and the get in alternating slices of one loop, so that a change
// of the machine's speed between two benchmarks (a shared VM has them) falls
// on both alike; "ratio" is the get's time over the pair's.
void BM_InterleavedGetOverMutexPair(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ComPtr<IIviDriver> d = NewDriver(true);
    ComPtr<IKelvixArm> arm = ArmOf(d);
    arm->put_ArmCount(3);
    std::recursive_mutex m;
    LONG v = 0;
    constexpr int kSlice = 256;
    Clock::duration pair{}, get{};
    std::int64_t slices = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < kSlice; ++i) {
            m.lock();
            benchmark::ClobberMemory();
            m.unlock();
        }
        const auto t1 = Clock::now();
        for (int i = 0; i < kSlice; ++i) {
            arm->get_ArmCount(&v);
            benchmark::DoNotOptimize(v);
        }
        const auto t2 = Clock::now();
        pair += t1 - t0;
        get += t2 - t1;
        ++slices;
    }
    const double calls = static_cast<double>(slices) * kSlice;
    const double pairNs = std::chrono::duration<double, std::nano>(pair).count() / calls;
    const double getNs = std::chrono::duration<double, std::nano>(get).count() / calls;
    state.counters["pair_ns"] = pairNs;
    state.counters["get_ns"] = getNs;
    state.counters["ratio"] = getNs / pairNs;
    arm.Reset();
    d.Reset();
    CoUninitialize();
}
BENCHMARK(BM_InterleavedGetOverMutexPair);

// The same get with tracing on: one Method record per call into a trace file
// (saved at most once a minute), with no size limit to stop it.
void BM_TracedSimulatedPropertyGet(benchmark::State& state) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    char dir[] = "/tmp/kvx-frame-bench-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        state.SkipWithError("no temporary directory");
        return;
    }
    std::string options = std::string("Simulate=true, DriverSetup=Trace=true, TraceSizeMax=2000000000, TraceName=") +
                          dir + "/bench";
    ComPtr<IIviDriver> d = NewDriver(true, options.c_str());
    ComPtr<IKelvixArm> arm = ArmOf(d);
    arm->put_ArmCount(3);
    LONG v = 0;
    for (auto _ : state) {
        if (arm->get_ArmCount(&v) != S_OK) state.SkipWithError("get_ArmCount failed");
        benchmark::DoNotOptimize(v);
    }
    d->Close();
    arm.Reset();
    d.Reset();
    std::remove((std::string(dir) + "/bench.xml").c_str());
    rmdir(dir);
    CoUninitialize();
}
BENCHMARK(BM_TracedSimulatedPropertyGet);

void BM_RefusedCall(benchmark::State& state) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ComPtr<IIviDriver> d = NewDriver(false);
    ComPtr<IKelvixArm> arm = ArmOf(d);
    LONG v = 0;
    for (auto _ : state) {
        if (arm->get_ArmCount(&v) == S_OK) state.SkipWithError("call was not refused");
        benchmark::DoNotOptimize(v);
    }
    arm.Reset();
    d.Reset();
    SetErrorInfo(0, nullptr);
    CoUninitialize();
}
BENCHMARK(BM_RefusedCall);

}  // namespace

BENCHMARK_MAIN();
