// Speed of the NUVIV model (second revision) on the example forest:
//  - one evaluation of the derivatives routine;
//  - a 100-year daily run with daily output (the ten-year driver file repeated),
//    with the share of the run spent in the model's own routine (counter
//    "model share": bare evaluations of the same count over the run's time).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "models/nuviv/nuviv.h"
#include "runcontroller.h"
#include "session.h"

namespace {

const std::string kExampleDir = std::string(NUV_SOURCE_DIR) + "/examples/nuviv_r2";

nuv::ProgramInfo Program() {
  return nuv::ProgramInfo{"nuviv_r2", "bench", nuv::NewestVariant(), [] { return nuv::MakeNuvivR2Model(); }};
}

std::string TempFile(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("nuviv_bench_" + name)).string();
}

void LoadExample(nuv::Session& s) {
  s.ReadParams(kExampleDir + "/temperate_forest.par");
  s.drvFileName = kExampleDir + "/temperate_forest.drr";
}

// A summer day of the example's weather.
void SetSummerDrivers(nuv::ModelData& md) {
  const double summer[] = {20, 12, 24, 400, 0.002, 0.002, 0.00003, 5, 0.03, 0.008, 0, 1, 0, 0};
  for (int k = 1; k <= md.ModelDef.numdrivers; ++k) md.drive[k].value = summer[k - 1];
}

double BareEvaluationSeconds(nuv::Session& s, long n) {
  const nuv::statearray saved = s.md.stat;
  nuv::statearray stat = saved;
  nuv::processarray proc(s.md.caps.processes);
  nuv::DerivCall c{s.md.drive, s.md.par, stat, 180, 180, proc, false,
                   s.options.current, s.md.ModelDef, s.md.dayofyear};
  const auto t0 = std::chrono::steady_clock::now();
  for (long i = 0; i < n; ++i) {
    c.time = 1 + static_cast<double>(i % 3650);
    s.model->Derivs(c);
    benchmark::DoNotOptimize(proc[1].value);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_NuvivDerivs(benchmark::State& state) {
  nuv::Session s(Program());
  s.Define();
  LoadExample(s);
  SetSummerDrivers(s.md);
  const nuv::statearray start = s.md.stat;
  nuv::statearray stat = start;
  nuv::processarray proc(s.md.caps.processes);
  nuv::DerivCall c{s.md.drive, s.md.par, stat, 180, 180, proc, false,
                   s.options.current, s.md.ModelDef, s.md.dayofyear};
  for (auto _ : state) {
    s.model->Derivs(c);
    benchmark::DoNotOptimize(proc[1].value);
  }
}
BENCHMARK(BM_NuvivDerivs);

void BM_NuvivHundredYears(benchmark::State& state) {
  const int days = 36500;
  nuv::Session s(Program());
  s.Define();
  s.outFileName = TempFile("run.out");
  s.times.StartTime = 1;
  s.times.StopTime = days;
  nuv::TRunOptions& o = s.options.current;
  o.RepeatDrivers = true;  // the ten years of the example, ten times over
  o.RepeatDriveTime = 3650;
  o.NormalRun = false;
  double runSeconds = 0, bareSeconds = 0;
  long evaluations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    LoadExample(s);
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    const nuv::RunResult r = nuv::MakeRun(s, nullptr, 1);
    runSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!r.ok) {
      state.SkipWithError(r.message.c_str());
      break;
    }
    state.PauseTiming();
    evaluations = r.evaluations + r.steps + 1;
    LoadExample(s);
    SetSummerDrivers(s.md);
    bareSeconds += BareEvaluationSeconds(s, evaluations);
    state.ResumeTiming();
  }
  if (runSeconds > 0) state.counters["model share"] = bareSeconds / runSeconds;
  state.counters["evaluations"] = static_cast<double>(evaluations);
  std::filesystem::remove(s.outFileName);
}
BENCHMARK(BM_NuvivHundredYears)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
