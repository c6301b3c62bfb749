// Speed of the NUVIV model (second revision) on the example forest:
//  - one evaluation of the derivatives routine;
//  - a 100-year daily run with daily output (the ten-year driver file repeated),
//    with the share of the run spent in the model's own routine (counter
//    "model share": bare evaluations of the same count over the run's time).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "benchutil.h"
#include "models/nuviv/nuviv.h"
#include "session.h"

namespace {

using namespace nuv::bench;

const std::string kExampleDir = std::string(NUV_SOURCE_DIR) + "/examples/nuviv_r2";

nuv::ProgramInfo Program() {
  return nuv::ProgramInfo{"nuviv_r2", "bench", nuv::NewestVariant(), [] { return nuv::MakeNuvivR2Model(); }};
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

void BM_NuvivHundredYears(benchmark::State& state) {
  const int days = 36500;
  nuv::Session s(Program());
  s.Define();
  s.outFileName = TempFile("nuviv_bench", "run.out");
  s.times.StartTime = 1;
  s.times.StopTime = days;
  nuv::TRunOptions& o = s.options.current;
  o.RepeatDrivers = true;  // the ten years of the example, ten times over
  o.RepeatDriveTime = 3650;
  o.NormalRun = false;
  TimeRunsWithModelShare(state, s, kExampleDir, SetSummerDrivers);
  std::filesystem::remove(s.outFileName);
}
BENCHMARK(BM_NuvivHundredYears)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
