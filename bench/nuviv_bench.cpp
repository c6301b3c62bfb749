// Speed of the NUVIV model (second revision) on the example forest:
//  - one evaluation of the derivatives routine;
//  - a 100-year daily run with daily output (the ten-year driver file repeated),
//    with the share of the run spent in the model's own routine (counter
//    "model share": bare evaluations of the same count over the run's time).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "benchutil.h"
#include "nuviv/nuviv.h"
#include "presets.h"
#include "session.h"

namespace {

using namespace nuv::bench;

const std::string kExampleDir = std::string(NUV_SOURCE_DIR) + "/examples/nuviv_r2";

nuv::ProgramInfo Program() {
  return nuv::ProgramInfo{"nuviv_r2", "bench", nuv::FullShell(), [] { return nuv::MakeNuvivR2Model(); }};
}

// A summer day of the example's weather.
void SetSummerDrivers(nuv::ModelData& md) {
  const double summer[] = {20, 12, 24, 400, 0.002, 0.002, 0.00003, 5, 0.03, 0.008, 0, 1, 0, 0};
  for (int k = 1; k <= md.ModelDef.numdrivers; ++k) md.drive[k].value = summer[k - 1];
}

void BM_NuvivDerivs(benchmark::State& state) {
  nuv::Session s(Program());
  s.Define();
  LoadExample(s, kExampleDir);
  SetSummerDrivers(s.md);
  TimeOneEvaluation(state, s);
}
BENCHMARK(BM_NuvivDerivs);

// A session set for 100 years of daily steps, the ten years of the example's
// drivers repeated ten times over.
void SetHundredYears(nuv::Session& s) {
  s.Define();
  s.outFileName = TempFile("nuviv_bench", "run.out");
  s.times.StartTime = 1;
  s.times.StopTime = 36500;
  nuv::TRunOptions& o = s.options.current;
  o.RepeatDrivers = true;
  o.RepeatDriveTime = 3650;
  o.NormalRun = false;
}

// state.range(0): 1 for daily output, 0 for the end-of-run row only.
void BM_NuvivHundredYears(benchmark::State& state) {
  nuv::Session s(Program());
  SetHundredYears(s);
  s.options.current.OutEndOfRunOnly = state.range(0) == 0;
  TimeRunsWithModelShare(state, s, kExampleDir);
  std::filesystem::remove(s.outFileName);
}
BENCHMARK(BM_NuvivHundredYears)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_NuvivDailyOverEndOnly(benchmark::State& state) {
  nuv::Session s(Program());
  SetHundredYears(s);
  TimeDailyOverEndOnly(state, s, kExampleDir);
  std::filesystem::remove(s.outFileName);
}
BENCHMARK(BM_NuvivDailyOverEndOnly)->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace

BENCHMARK_MAIN();
