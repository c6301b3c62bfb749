// Speed of the NUV2005 daily model on the example forest:
//  - one evaluation of the derivatives routine;
//  - a 100-year daily run with daily output (the twenty-year driver file
//    repeated), with the share of the run spent in the model's own routine
//    (counter "model share": as many bare evaluations as the run made, over the
//    run's time; the rest is the integrator, the wrapper's table copies, the
//    driver reader and the output file); the same run writing only its last
//    row shows what the daily output costs.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "benchutil.h"
#include "nuv2005d/equations.h"
#include "presets.h"
#include "session.h"

namespace {

using namespace nuv::bench;

const std::string kExampleDir = std::string(NUV_SOURCE_DIR) + "/examples/nuv2005d";

nuv::ProgramInfo Program() {
  return nuv::ProgramInfo{"nuv2005d", "bench", nuv::CompactShell(), [] { return nuv::MakeNuv2005dModel(); }};
}

// A summer day of the example's weather, on day 180 with a full canopy.
void SetSummerDay(nuv::ModelData& md) {
  const double summer[] = {390, 25, 15, 20, 0.001, 0.0015, 0.005, 0.0003,
                           0.0001, 0.0005, 0.005, 0.0002, 140, 1.5, 0.6};
  for (int k = 1; k <= md.ModelDef.numdrivers; ++k) md.drive[k].value = summer[k - 1];
  md.stat[nuv::nuv2005d::st::Jday].value = 180;
  md.stat[nuv::nuv2005d::st::Dday].value = 1500;
}

void BM_Nuv2005dDerivs(benchmark::State& state) {
  nuv::Session s(Program());
  s.Define();
  LoadExample(s, kExampleDir);
  SetSummerDay(s.md);
  TimeOneEvaluation(state, s);
}
BENCHMARK(BM_Nuv2005dDerivs);

// A session set for 100 years of daily steps, the twenty years of the example's
// drivers repeated five times over.
void SetHundredYears(nuv::Session& s) {
  s.Define();
  s.outFileName = TempFile("nuv2005d_bench", "run.out");
  s.times.StartTime = 1;
  s.times.StopTime = 36500;
  nuv::TRunOptions& o = s.options.current;
  o.RepeatDrivers = true;
  o.RepeatDriveTime = 7300;
  o.NormalRun = false;
}

// state.range(0): 1 for daily output, 0 for the end-of-run row only (the
// difference is the cost of formatting and writing 36,500 rows).
void BM_Nuv2005dHundredYears(benchmark::State& state) {
  nuv::Session s(Program());
  SetHundredYears(s);
  s.options.current.OutEndOfRunOnly = state.range(0) == 0;
  TimeRunsWithModelShare(state, s, kExampleDir);
  std::filesystem::remove(s.outFileName);
}
BENCHMARK(BM_Nuv2005dHundredYears)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Nuv2005dDailyOverEndOnly(benchmark::State& state) {
  nuv::Session s(Program());
  SetHundredYears(s);
  TimeDailyOverEndOnly(state, s, kExampleDir);
  std::filesystem::remove(s.outFileName);
}
BENCHMARK(BM_Nuv2005dDailyOverEndOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
