// Costs of the emulated instrument against floors measured in the same run:
// a 10000-scan x 48-channel FIFO read against memcpy of the same bytes, and
// the synthesis of one reading (scan generation per reading).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "kvxhw.h"
#include "kvxhw_emu.h"

namespace {

constexpr int kScans = 10000;
constexpr int kChannels = 48;
const char* kResource = "TCPIP0::bench::INSTR";

// An instrument with all 48 channels in the scan list, under the virtual
// clock, set up for one acquisition of `scans` immediate triggers.
ViSession Prepare(int scans, const char* filter_hz = "4", bool fixed = false) {
  kvxhw_emu_reset();
  kvxhw_emu_set(kResource, "clock", "virtual");
  kvxhw_emu_set(kResource, "scan_rate_hz", "100000");
  if (fixed) {
    for (int ch = 0; ch < kChannels; ++ch) {
      kvxhw_emu_set(kResource, ("temperature." + std::to_string(ch)).c_str(), "150");
    }
    kvxhw_emu_set(kResource, "cjc_temperature", "25");
  }
  ViSession vi = 0;
  kvxhw_init(kResource, 0, 0, &vi);
  std::vector<ViInt32> all(kChannels);
  for (int ch = 0; ch < kChannels; ++ch) all[ch] = ch;
  kvxhw_set_filt_freq(vi, all.data(), kChannels, std::stod(filter_hz));
  kvxhw_set_trigger_count(vi, scans);
  return vi;
}

// Runs an acquisition to completion: every scan is synthesised into the FIFO.
void Acquire(ViSession vi, int scans) {
  kvxhw_init_imm(vi);
  kvxhw_emu_advance(kResource, scans * 1e-5 + 0.001);
  ViInt32 count = 0;
  kvxhw_get_fifo_count(vi, &count);
  if (count != scans) std::abort();
}

void BM_ReadFifo_10000x48(benchmark::State& state) {
  ViSession vi = Prepare(kScans);
  std::vector<double> sec(kScans), frac(kScans), readings(static_cast<size_t>(kScans) * kChannels);
  for (auto _ : state) {
    state.PauseTiming();
    Acquire(vi, kScans);
    state.ResumeTiming();
    ViInt32 scans = 0, n = 0;
    kvxhw_read_fifo(vi, kScans, sec.data(), frac.data(), &scans, kScans * kChannels, readings.data(), &n, 0);
    benchmark::DoNotOptimize(readings.data());
    if (scans != kScans) state.SkipWithError("short read");
  }
  state.SetBytesProcessed(state.iterations() * (sizeof(double) * (readings.size() + 2 * kScans)));
  kvxhw_emu_reset();
}
BENCHMARK(BM_ReadFifo_10000x48)->Unit(benchmark::kMicrosecond);

// The floor: the same bytes copied with memcpy, from a buffer written just
// before, as the FIFO's scans are.
void BM_Memcpy_10000x48(benchmark::State& state) {
  size_t values = static_cast<size_t>(kScans) * kChannels + 2 * kScans;
  std::vector<double> from(values, 1.0), to(values);
  for (auto _ : state) {
    state.PauseTiming();
    for (size_t i = 0; i < values; ++i) from[i] = static_cast<double>(i);
    state.ResumeTiming();
    std::memcpy(to.data(), from.data(), values * sizeof(double));
    benchmark::DoNotOptimize(to.data());
  }
  state.SetBytesProcessed(state.iterations() * values * sizeof(double));
}
BENCHMARK(BM_Memcpy_10000x48)->Unit(benchmark::kMicrosecond);

// The same copy after other work has pushed the source out of the caches,
// as the synthesis of the scans does before a read: the other end of the
// range a read's copy can fall in.
void BM_Memcpy_10000x48_Evicted(benchmark::State& state) {
  size_t values = static_cast<size_t>(kScans) * kChannels + 2 * kScans;
  std::vector<double> from(values, 1.0), to(values), other(4 * values);
  for (auto _ : state) {
    state.PauseTiming();
    for (size_t i = 0; i < values; ++i) from[i] = static_cast<double>(i);
    for (size_t i = 0; i < other.size(); ++i) other[i] = static_cast<double>(i);
    state.ResumeTiming();
    std::memcpy(to.data(), from.data(), values * sizeof(double));
    benchmark::DoNotOptimize(to.data());
  }
  state.SetBytesProcessed(state.iterations() * values * sizeof(double));
}
BENCHMARK(BM_Memcpy_10000x48_Evicted)->Unit(benchmark::kMicrosecond);

// Synthesis: generating 2000 scans of 48 channels into the FIFO, per reading.
void Synthesis(benchmark::State& state, const char* filter_hz, bool fixed) {
  constexpr int kSynthScans = 2000;
  ViSession vi = Prepare(kSynthScans, filter_hz, fixed);
  for (auto _ : state) {
    state.PauseTiming();
    kvxhw_reset_fifo(vi);
    kvxhw_emu_advance(kResource, 0.1);
    kvxhw_init_imm(vi);
    state.ResumeTiming();
    // The clock moves past the whole acquisition; its scans are made now.
    kvxhw_emu_advance(kResource, kSynthScans * 1e-5 + 0.001);
    ViInt32 count = 0;
    kvxhw_get_fifo_count(vi, &count);
    if (count != kSynthScans) state.SkipWithError("scans missing");
  }
  // Seconds per reading.
  state.counters["per_reading"] = benchmark::Counter(static_cast<double>(kSynthScans) * kChannels,
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
  kvxhw_emu_reset();
}
void BM_Synthesis_Drift4Hz(benchmark::State& s) { Synthesis(s, "4", false); }
void BM_Synthesis_Drift1kHz(benchmark::State& s) { Synthesis(s, "1000", false); }
void BM_Synthesis_FixedTemperature(benchmark::State& s) { Synthesis(s, "4", true); }
BENCHMARK(BM_Synthesis_Drift4Hz)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Synthesis_Drift1kHz)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Synthesis_FixedTemperature)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
