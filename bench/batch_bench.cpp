// Batch throughput of nuv2005d on 1 and 2 worker threads: the same design of
// runs (one simulated year each of the example forest) per iteration. The
// counter "runs_per_s" of the two cases gives the speed-up of a second core;
// "over arithmetic" compares the batch with the bare runs of the same model
// years made one after another in this process from one loaded session
// (no summary, no sink), divided over the workers: the cost of the batch
// beyond the model's arithmetic. Peak memory stays flat however many runs a
// batch makes, since no run keeps more than its summary row.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "experiments/batch.h"
#include "experiments/ranges.h"
#include "nuv2005d/nuv2005d.h"
#include "presets.h"
#include "runcontroller.h"

namespace {

namespace fs = std::filesystem;

nuv::ProgramInfo Program() {
  return nuv::ProgramInfo{"nuv2005d", "bench", nuv::CompactShell(), [] { return nuv::MakeNuv2005dModel(); }};
}

// Seconds of `runs` one-year runs of the example, each from a copy of one
// loaded session, the same parameter changes as the batch's design.
double BareRunSeconds(const std::string& ex, long runs) {
  nuv::Session base(Program());
  base.Define();
  base.ReadParams(ex + "/temperate_forest.par");
  base.drvFileName = ex + "/temperate_forest.drr";
  base.times.StopTime = 365;
  const int k = nuv::exp::FindParameter(base.md, "Bamax");
  const auto t0 = std::chrono::steady_clock::now();
  for (long i = 0; i < runs; ++i) {
    nuv::Session s(base.state(), base.setup());
    s.md.par[k].value = 500.0 + 10.0 * static_cast<double>(i);
    benchmark::DoNotOptimize(nuv::MakeRun(s, nullptr, 1, {}).ok);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_Batch(benchmark::State& state) {
  const int jobs = static_cast<int>(state.range(0));
  const long runs = 32;
  nuv::exp::Design d;
  d.parameters = {"Bamax"};
  for (long i = 0; i < runs; ++i) {
    d.runs.push_back(i + 1);
    d.values.push_back({500.0 + 10.0 * static_cast<double>(i)});
  }
  const std::string ex = std::string(NUV_SOURCE_DIR) + "/examples/nuv2005d";
  const fs::path out = fs::temp_directory_path() / ("nuv_batch_bench_" + std::to_string(jobs));
  double batchSeconds = 0, bareSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(out);
    bareSeconds += BareRunSeconds(ex, runs) / jobs;
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    nuv::exp::BatchSettings s;
    s.program = Program();
    s.par = ex + "/temperate_forest.par";
    s.drr = ex + "/temperate_forest.drr";
    s.outdir = out.string();
    s.configure = [](nuv::Session& session) { session.times.StopTime = 365; };
    s.columns = {"Bc", "Bn", "Dn"};
    s.jobs = jobs;
    const nuv::exp::BatchResult r = nuv::exp::RunBatch(d, s);
    batchSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (r.ok != runs) state.SkipWithError("a run failed");
  }
  if (bareSeconds > 0) state.counters["over arithmetic"] = batchSeconds / bareSeconds;
  fs::remove_all(out);
  state.counters["runs_per_s"] =
      benchmark::Counter(static_cast<double>(runs) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Batch)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

BENCHMARK_MAIN();
