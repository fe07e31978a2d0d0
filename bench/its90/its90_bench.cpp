// Cost per call of the thermocouple conversions, next to two floors measured
// in the same run: an 8-byte memcpy and a plain Horner evaluation of one
// degree-9 polynomial. Inputs are spread over each type's range so that table
// lookups and segment choices vary as they do in a scan.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "its90.h"

namespace {

using kvx::emu::its90::EmfMillivolts;
using kvx::emu::its90::MeasuredTemperatureC;
using kvx::emu::its90::Range;
using kvx::emu::its90::TemperatureC;
using kvx::emu::its90::TemperatureRange;
using kvx::emu::its90::Type;

constexpr size_t kInputs = 1024;  // power of two: index with a mask
constexpr size_t kMask = kInputs - 1;

std::vector<double> Uniform(double low, double high, unsigned seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> pick(low, high);
  std::vector<double> values(kInputs);
  for (double& v : values) v = pick(random);
  return values;
}

Type TypeArg(const benchmark::State& state) { return static_cast<Type>(state.range(0)); }

std::vector<double> Temperatures(Type type) {
  const Range range = TemperatureRange(type);
  return Uniform(type == Type::B ? 25.0 : range.low_c, range.high_c, 1);
}

void BM_Floor_Memcpy8(benchmark::State& state) {
  const std::vector<double> in = Uniform(0.0, 1.0, 1);
  size_t i = 0;
  for (auto _ : state) {
    double out;
    std::memcpy(&out, &in[i++ & kMask], sizeof out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_Floor_Memcpy8);

// Degree 9: the type K reference function below 0 deg C.
constexpr double kDegree9[10] = {0.0,           3.9450128025e-02,  2.3622373598e-05,  -3.2858906784e-07,
                                 -4.9904828777e-09, -6.7509059173e-11, -5.7410327428e-13, -3.1088872894e-15,
                                 -1.0451609365e-17, -1.9889266878e-20};

double Horner9(double t) {
  double e = kDegree9[9];
  for (int i = 8; i >= 0; --i) e = e * t + kDegree9[i];
  return e;
}

void BM_Floor_Horner9(benchmark::State& state) {
  const std::vector<double> in = Uniform(-270.0, 0.0, 1);
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(Horner9(in[i++ & kMask]));
}
BENCHMARK(BM_Floor_Horner9);

void BM_EmfMillivolts(benchmark::State& state) {
  const Type type = TypeArg(state);
  const std::vector<double> in = Temperatures(type);
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(EmfMillivolts(type, in[i++ & kMask]));
}

void BM_TemperatureC(benchmark::State& state) {
  const Type type = TypeArg(state);
  std::vector<double> in = Temperatures(type);
  for (double& v : in) v = EmfMillivolts(type, v);
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(TemperatureC(type, in[i++ & kMask]));
}

// One reading of a right-typed input. With user_cjc the compensation
// temperature differs from the terminal block's, so all three forward
// evaluations are needed; without it the cold-junction terms cancel.
void BM_MeasuredTemperatureC(benchmark::State& state) {
  const Type type = TypeArg(state);
  const bool user_cjc = state.range(1) != 0;
  const std::vector<double> junction = Temperatures(type);
  const std::vector<double> terminals = Uniform(15.0, 35.0, 2);
  size_t i = 0;
  for (auto _ : state) {
    const size_t k = i++ & kMask;
    const double compensation = user_cjc ? 25.0 : terminals[k];
    benchmark::DoNotOptimize(MeasuredTemperatureC(type, type, junction[k], terminals[k], compensation));
  }
}

// Latency rather than throughput: each input waits for the previous result.
void BM_Floor_Horner9_Chained(benchmark::State& state) {
  const std::vector<double> in = Uniform(-270.0, 0.0, 1);
  size_t i = 0;
  double carry = 0.0;
  for (auto _ : state) carry = Horner9(in[i++ & kMask] + carry * 0.0);
  benchmark::DoNotOptimize(carry);
}
BENCHMARK(BM_Floor_Horner9_Chained);

void BM_MeasuredTemperatureC_Chained(benchmark::State& state) {
  const Type type = TypeArg(state);
  const std::vector<double> junction = Temperatures(type);
  size_t i = 0;
  double carry = 0.0;
  for (auto _ : state) carry = MeasuredTemperatureC(type, type, junction[i++ & kMask] + carry * 0.0, 25.0, 25.0);
  benchmark::DoNotOptimize(carry);
}

void AllTypes(benchmark::internal::Benchmark* b) {
  for (int type = 0; type <= static_cast<int>(Type::T); ++type) b->Arg(type);
  b->ArgName("type");
}

BENCHMARK(BM_EmfMillivolts)->Apply(AllTypes);
BENCHMARK(BM_TemperatureC)->Apply(AllTypes);
BENCHMARK(BM_MeasuredTemperatureC)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {0, 1}})->ArgNames({"type", "user_cjc"});
BENCHMARK(BM_MeasuredTemperatureC_Chained)->Arg(static_cast<int>(Type::K))->ArgName("type");

}  // namespace

BENCHMARK_MAIN();
