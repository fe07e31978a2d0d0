// What a test program pays to open and close a session: kvx_InitWithOptions
// followed by kvx_close, simulated and live against the emulated instrument.
// The floor beside them is the creation and release of a bare driver object
// through COM, which every session needs; the rest is the session's own
// work (options, instance objects, the library session, registration).
#include <benchmark/benchmark.h>
#include <kvx.h>
#include <kvxcom/comptr.hpp>

#include "Kelvix.h"
#include "emulator/kvxhw_emu.h"

namespace {

void BM_NewDriverObject(benchmark::State& state) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    for (auto _ : state) {
        kvx::com::ComPtr<IUnknown> object;
        if (FAILED(CoCreateInstance(CLSID_Kelvix, nullptr, CLSCTX_ALL, IID_IUnknown,
                                    reinterpret_cast<void**>(object.GetAddressOf()))))
            return state.SkipWithError("no driver object");
        benchmark::DoNotOptimize(object.Get());
    }
    CoUninitialize();
}
BENCHMARK(BM_NewDriverObject)->Unit(benchmark::kMicrosecond);

void OpenAndClose(benchmark::State& state, const char* resource, const char* options) {
    for (auto _ : state) {
        ViSession vi = 0;
        if (kvx_InitWithOptions(resource, VI_FALSE, VI_FALSE, options, &vi) != VI_SUCCESS)
            return state.SkipWithError("kvx_InitWithOptions failed");
        if (kvx_close(vi) != VI_SUCCESS) return state.SkipWithError("kvx_close failed");
    }
}

void BM_SessionSimulated(benchmark::State& state) { OpenAndClose(state, "BenchKelvix", "Simulate=true"); }
BENCHMARK(BM_SessionSimulated)->Unit(benchmark::kMicrosecond);

void BM_SessionLive(benchmark::State& state) {
    kvxhw_emu_set("TCPIP::bench-session::INSTR", "clock", "virtual");
    OpenAndClose(state, "TCPIP::bench-session::INSTR", "Simulate=false");
}
BENCHMARK(BM_SessionLive)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
