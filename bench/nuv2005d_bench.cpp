// Speed of the NUV2005 daily model on the example forest:
//  - one evaluation of the derivatives routine;
//  - a 100-year daily run with daily output (the twenty-year driver file
//    repeated), with the share of the run spent in the model's own routine
//    (counter "model share": as many bare evaluations as the run made, over the
//    run's time; the rest is the integrator, the wrapper's table copies, the
//    driver reader and the output file); the same run writing only its last
//    row shows what the daily output costs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "models/nuv2005d/equations.h"
#include "runcontroller.h"
#include "session.h"

namespace {

const std::string kExampleDir = std::string(NUV_SOURCE_DIR) + "/examples/nuv2005d";

nuv::ProgramInfo Program() {
  return nuv::ProgramInfo{"nuv2005d", "bench", nuv::Nuv2005dVariant(), [] { return nuv::MakeNuv2005dModel(); }};
}

std::string TempFile(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("nuv2005d_bench_" + name)).string();
}

void LoadExample(nuv::Session& s) {
  s.ReadParams(kExampleDir + "/temperate_forest.par");
  s.drvFileName = kExampleDir + "/temperate_forest.drr";
}

// A summer day of the example's weather, on day 180 with a full canopy.
void SetSummerDay(nuv::ModelData& md) {
  const double summer[] = {390, 25, 15, 20, 0.001, 0.0015, 0.005, 0.0003,
                           0.0001, 0.0005, 0.005, 0.0002, 140, 1.5, 0.6};
  for (int k = 1; k <= md.ModelDef.numdrivers; ++k) md.drive[k].value = summer[k - 1];
  md.stat[nuv::nuv2005d::st::Jday].value = 180;
  md.stat[nuv::nuv2005d::st::Dday].value = 1500;
}

double BareEvaluationSeconds(nuv::Session& s, long n) {
  nuv::statearray stat = s.md.stat;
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

void BM_Nuv2005dDerivs(benchmark::State& state) {
  nuv::Session s(Program());
  s.Define();
  LoadExample(s);
  SetSummerDay(s.md);
  nuv::statearray stat = s.md.stat;
  nuv::processarray proc(s.md.caps.processes);
  nuv::DerivCall c{s.md.drive, s.md.par, stat, 180, 180, proc, false,
                   s.options.current, s.md.ModelDef, s.md.dayofyear};
  for (auto _ : state) {
    s.model->Derivs(c);
    benchmark::DoNotOptimize(proc[1].value);
  }
}
BENCHMARK(BM_Nuv2005dDerivs);

// state.range(0): 1 for daily output, 0 for the end-of-run row only (the
// difference is the cost of formatting and writing 36,500 rows).
void BM_Nuv2005dHundredYears(benchmark::State& state) {
  const int days = 36500;
  nuv::Session s(Program());
  s.Define();
  s.outFileName = TempFile("run.out");
  s.times.StartTime = 1;
  s.times.StopTime = days;
  nuv::TRunOptions& o = s.options.current;
  o.RepeatDrivers = true;  // the twenty years of the example, five times over
  o.RepeatDriveTime = 7300;
  o.NormalRun = false;
  o.OutEndOfRunOnly = state.range(0) == 0;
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
    evaluations = r.evaluations + r.steps + 1;  // the wrapper's and the run controller's
    LoadExample(s);
    SetSummerDay(s.md);
    bareSeconds += BareEvaluationSeconds(s, evaluations);
    state.ResumeTiming();
  }
  if (runSeconds > 0) state.counters["model share"] = bareSeconds / runSeconds;
  state.counters["evaluations"] = static_cast<double>(evaluations);
  std::filesystem::remove(s.outFileName);
}
BENCHMARK(BM_Nuv2005dHundredYears)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
