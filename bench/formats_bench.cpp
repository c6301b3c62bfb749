// What writing a run's rows to NetCDF (and CSV) costs: nuviv_r2 over 100 years
// (the example's ten years of drivers repeated) with a row a day written to a
// NetCDF-4 file, against the same run writing only its last row to the .out
// file. Counters "daily nc/end-only" (elapsed) and "daily nc/end-only cpu"
// (CPU time, every thread counted); the same for CSV.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "benchutil.h"
#include "csvsink.h"
#include "nuviv/nuviv.h"
#include "presets.h"
#include "netcdfsink.h"
#include "session.h"
#include "sinks.h"

namespace {

using namespace nuv::bench;

const std::string kExampleDir = std::string(NUV_SOURCE_DIR) + "/examples/nuviv_r2";

nuv::ProgramInfo Program() {
  return nuv::ProgramInfo{"nuviv_r2", "bench", nuv::FullShell(), [] { return nuv::MakeNuvivR2Model(); }};
}

void SetHundredYears(nuv::Session& s) {
  s.Define();
  s.times.StartTime = 1;
  s.times.StopTime = 36500;
  nuv::TRunOptions& o = s.options.current;
  o.RepeatDrivers = true;
  o.RepeatDriveTime = 3650;
  o.NormalRun = false;
}

enum class Daily { NetCdf, Csv };

// One run: elapsed and CPU seconds added to wall and cpu.
bool TimedRun(benchmark::State& state, nuv::Session& s, nuv::RowSink& sink, double& wall, double& cpu) {
  const double c0 = CpuSeconds();
  const auto w0 = std::chrono::steady_clock::now();
  const nuv::RunResult r = nuv::MakeRun(s, nullptr, 1, {&sink});
  wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
  cpu += CpuSeconds() - c0;
  if (!r.ok) state.SkipWithError(r.message.c_str());
  return r.ok;
}

void TimeDailyFileOverEndOnly(benchmark::State& state, Daily daily) {
  nuv::Session s(Program());
  SetHundredYears(s);
  const std::string endOnlyFile = TempFile("formats_bench", "end.out");
  const std::string dailyFile = TempFile("formats_bench", daily == Daily::NetCdf ? "daily.nc" : "daily.csv");
  double wall[2] = {0, 0}, cpu[2] = {0, 0};
  for (auto _ : state) {
    state.PauseTiming();
    LoadExample(s, kExampleDir);
    s.options.current.OutEndOfRunOnly = false;
    s.outFileName = dailyFile;
    nuv::RunDescription d;
    d.program = "nuviv_r2 bench";
    std::unique_ptr<nuv::RowSink> sink;
    if (daily == Daily::NetCdf)
      sink = std::make_unique<nuv::NetCdfSink>(dailyFile, s.outputForm, d);
    else
      sink = std::make_unique<nuv::CsvSink>(dailyFile, s.outputForm, d);
    state.ResumeTiming();
    if (!TimedRun(state, s, *sink, wall[0], cpu[0])) return;

    state.PauseTiming();
    LoadExample(s, kExampleDir);
    s.options.current.OutEndOfRunOnly = true;
    s.outFileName = endOnlyFile;
    nuv::OutputFileSink out(s);
    state.ResumeTiming();
    if (!TimedRun(state, s, out, wall[1], cpu[1])) return;
  }
  const std::string what = daily == Daily::NetCdf ? "daily nc" : "daily csv";
  if (wall[1] > 0) state.counters[what + "/end-only"] = wall[0] / wall[1];
  if (cpu[1] > 0) state.counters[what + "/end-only cpu"] = cpu[0] / cpu[1];
  std::error_code ec;
  state.counters["file MB"] = static_cast<double>(std::filesystem::file_size(dailyFile, ec)) / 1e6;
  std::filesystem::remove(dailyFile, ec);
  std::filesystem::remove(nuv::CsvUnitsFileName(dailyFile), ec);
  std::filesystem::remove(endOnlyFile, ec);
}

void BM_NetCdfDailyOverEndOnly(benchmark::State& state) { TimeDailyFileOverEndOnly(state, Daily::NetCdf); }
BENCHMARK(BM_NetCdfDailyOverEndOnly)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_CsvDailyOverEndOnly(benchmark::State& state) { TimeDailyFileOverEndOnly(state, Daily::Csv); }
BENCHMARK(BM_CsvDailyOverEndOnly)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
