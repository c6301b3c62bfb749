// Batch throughput of nuv2005d on 1 and 2 worker threads: the same design of
// runs (one simulated year each of the example forest) per iteration. The
// counter "runs_per_s" of the two cases gives the speed-up of a second core;
// peak memory stays flat however many runs a batch makes, since each run's
// output is written, read once for its summary row and dropped.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "experiments/batch.h"
#include "nuv2005d/nuv2005d.h"
#include "presets.h"

namespace {

namespace fs = std::filesystem;

nuv::ProgramInfo Program() {
  return nuv::ProgramInfo{"nuv2005d", "bench", nuv::CompactShell(), [] { return nuv::MakeNuv2005dModel(); }};
}

void BM_Batch(benchmark::State& state) {
  const int jobs = static_cast<int>(state.range(0));
  const long runs = 16;
  nuv::exp::Design d;
  d.parameters = {"Bamax"};
  for (long i = 0; i < runs; ++i) {
    d.runs.push_back(i + 1);
    d.values.push_back({500.0 + 10.0 * static_cast<double>(i)});
  }
  const std::string ex = std::string(NUV_SOURCE_DIR) + "/examples/nuv2005d";
  const fs::path out = fs::temp_directory_path() / ("nuv_batch_bench_" + std::to_string(jobs));
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(out);
    state.ResumeTiming();
    nuv::exp::BatchSettings s;
    s.program = Program();
    s.par = ex + "/temperate_forest.par";
    s.drr = ex + "/temperate_forest.drr";
    s.outdir = out.string();
    s.configure = [](nuv::Session& session) { session.times.StopTime = 365; };
    s.jobs = jobs;
    const nuv::exp::BatchResult r = nuv::exp::RunBatch(d, s);
    if (r.ok != runs) state.SkipWithError("a run failed");
  }
  fs::remove_all(out);
  state.counters["runs_per_s"] =
      benchmark::Counter(static_cast<double>(runs) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Batch)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

BENCHMARK_MAIN();
