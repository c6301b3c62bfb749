// The shell's own cost, measured on the small test model:
//  - the overhead of a run: a run's CPU time (all threads) divided by the time
//    of the same number of bare derivative evaluations (counter "overhead"; from
//    the run's elapsed time "overhead (elapsed)"), and the shell's own CPU time
//    per step (counter "shell ns/step");
//  - output formatting throughput (bytes/second of output rows).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "benchutil.h"
#include "numfmt.h"
#include "outputfile.h"
#include "presets.h"
#include "runcontroller.h"
#include "sinks.h"
#include "session.h"
#include "testmodel.h"

namespace {

using nuv::testing::TestModel;

nuv::ProgramInfo Program() {
  return nuv::ProgramInfo{"bench", "0", nuv::FullShell(), [] { return std::make_unique<TestModel>(); }};
}

std::string TempFile(const std::string& name) { return nuv::bench::TempFile("nuv_bench", name); }

void WriteDrivers(const std::string& file, int days) {
  std::ofstream out(file);
  out << "Time, Temperature, Carbon input, \nday, C, g C m-2 d-1, \n";
  for (int d = 1; d <= days; ++d) out << d << ", " << 10 + 10 * ((d % 365) / 365.0) << ", " << (d % 7) << "\n";
}

void BM_RunOverhead(benchmark::State& state) {
  const int days = static_cast<int>(state.range(0));
  nuv::Session s(Program());
  s.Define();
  nuv::testing::SetTestValues(s.md);
  s.drvFileName = TempFile("drivers.drr");
  s.outFileName = TempFile("run.out");
  WriteDrivers(s.drvFileName, days);
  s.times.StartTime = 1;
  s.times.StopTime = days;
  double runSeconds = 0, runElapsed = 0, bareSeconds = 0;
  int64_t steps = 0;
  for (auto _ : state) {
    nuv::testing::SetTestValues(s.md);
    const double t0 = nuv::bench::CpuSeconds();
    const auto w0 = std::chrono::steady_clock::now();
    const nuv::RunResult r = nuv::MakeFileRun(s, nullptr, 1);
    runSeconds += nuv::bench::CpuSeconds() - t0;
    runElapsed += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
    if (!r.ok) state.SkipWithError(r.message.c_str());
    steps += r.steps;
    state.PauseTiming();
    nuv::DerivCall c{s.md.drive, s.md.par, s.md.stat, 1, 1, s.md.proc, false,
                     s.options.current, s.md.ModelDef, s.md.dayofyear};
    // Evaluations of a run: the integrator's plus the run controller's.
    bareSeconds += nuv::bench::BareEvaluationSeconds(*s.model, c, static_cast<long>(r.evaluations + r.steps + 1), 1000);
    state.ResumeTiming();
  }
  // CPU time counts the output thread's formatting too; the elapsed time is
  // what the modeller waits for.
  state.counters["overhead"] = runSeconds / bareSeconds;
  state.counters["overhead (elapsed)"] = runElapsed / bareSeconds;
  // The shell's own time per run step: the run less its bare evaluations.
  if (steps > 0) state.counters["shell ns/step"] = 1e9 * (runSeconds - bareSeconds) / static_cast<double>(steps);
  std::filesystem::remove(s.drvFileName);
  std::filesystem::remove(s.outFileName);
}
BENCHMARK(BM_RunOverhead)->Arg(36500)->Unit(benchmark::kMillisecond);

void BM_OutputRows(benchmark::State& state) {
  // A row as wide as a NUVIV row: 14 drivers, 80 states, 165 processes.
  nuv::ModelData md(nuv::testing::kTestCapacities);
  md.ModelDef.numdrivers = 14;
  md.ModelDef.numstates = 80;
  md.ModelDef.numprocesses = 245;
  for (int k = 1; k <= 245; ++k) md.proc[k].value = 1.2345678901234e-3 * k;
  for (int k = 1; k <= 80; ++k) md.stat[k].value = -987.654321 * k;
  for (int k = 1; k <= 14; ++k) md.drive[k].value = 0.5 * k;
  nuv::OutputWriter w(nuv::OutputForm{25, false});
  const std::string file = TempFile("rows.out");
  w.Open(file, md, false);
  long rows = 0;
  for (auto _ : state) {
    w.WriteRow(static_cast<double>(++rows), md);
  }
  w.Close();
  state.SetBytesProcessed(rows * 26L * (1 + 14 + 80 + 165) + rows);
  std::filesystem::remove(file);
}
BENCHMARK(BM_OutputRows);

void BM_FormatE(benchmark::State& state) {
  // Fields of a row, as the output writer puts them one after the other, of
  // both signs and magnitudes from 1e-20 to 1e20.
  std::string buf(64 * (25 + 1) + nuv::kFieldRoom, ' ');
  double values[64];
  for (int i = 0; i < 64; ++i) values[i] = (i % 2 ? -1 : 1) * (1 + i / 7.0) * std::pow(10.0, (i * 13) % 41 - 20);
  for (auto _ : state) {
    nuv::PutFieldsE(buf.data(), values, 64, 25);
    benchmark::DoNotOptimize(buf.data());
    values[state.iterations() % 64] *= 1.0000001;
  }
  state.SetItemsProcessed(state.iterations() * 64);
  state.SetBytesProcessed(state.iterations() * 64 * 26);
}
BENCHMARK(BM_FormatE);

}  // namespace

BENCHMARK_MAIN();
