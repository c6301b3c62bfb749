// Fitting nuv2005d's example forest (one year, two free parameters) to
// observations of its own run: the runs per second of the search, and the
// Jacobian's runs spread over one and over two threads.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "fit.h"
#include "nuv2005d/nuv2005d.h"
#include "presets.h"

namespace nuv::fit {
namespace {

const std::string kExample = NUV_SOURCE_DIR "/examples/nuv2005d";

SessionFactory Forest() {
  Session s({"nuv2005d", "bench", CompactShell(), [] { return MakeNuv2005dModel(); }});
  s.Define();
  s.ReadParams(kExample + "/temperate_forest.par");
  s.drvFileName = kExample + "/temperate_forest.drr";
  s.times.StopTime = 365;
  return SnapshotOf(s);
}

// Biomass C and N every 10 days, from a run with ggc = 0.5 and ma = 0.0025.
struct Problem {
  Problem() : make(Forest()) {
    auto s = make();
    const auto cols = OutputColumns(s->md, s->outputForm);
    for (const char* c : {"C: Biomass", "N: Biomass"}) obs.series.push_back({c, FindOutputColumn(cols, c), 1, 0});
    for (int t = 10; t <= 360; t += 10)
      for (int k = 0; k < 2; ++k) obs.points.push_back({k, static_cast<double>(t), 0, ""});
    free = ResolveFree(s->md, {{"ggc", 0.2, 1}, {"ma", 0.001, 0.01}});
    ModelRunner truth(make, free, obs, 1);
    const RunValues v = truth.Run({0.5, 0.0025});
    for (size_t i = 0; i < obs.points.size(); ++i) obs.points[i].value = v.simulated[i];
    SetWeights(obs, true);
  }
  SessionFactory make;
  Observations obs;
  std::vector<FreeParameter> free;
};

Problem& TheProblem() {
  static Problem p;
  return p;
}

// A whole fit on one thread; the counter is the search's runs per second.
void BM_FitRunsPerSecond(benchmark::State& state) {
  Problem& p = TheProblem();
  FitSettings settings;
  settings.maxRuns = 40;
  long runs = 0;
  for (auto _ : state) {
    const FitResult r = Fit(p.make, p.free, p.obs, settings);
    runs += r.runs;
  }
  state.counters["runs_per_s"] = benchmark::Counter(static_cast<double>(runs), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FitRunsPerSecond)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The Jacobian's runs of a four-parameter fit (eight runs) on 1 or 2 threads,
// each thread with a session of its own. The speed-up is the ratio of the two times.
void BM_JacobianRuns(benchmark::State& state) {
  Problem& p = TheProblem();
  auto s = p.make();
  const auto free = ResolveFree(s->md, {{"ggc", 0.2, 1}, {"ma", 0.001, 0.01}, {"ra", 1e-4, 1e-2}, {"kc", 100, 1000}});
  std::vector<std::unique_ptr<ModelRunner>> runners;
  for (int k = 0; k < state.range(0); ++k) runners.push_back(std::make_unique<ModelRunner>(p.make, free, p.obs, 1));
  std::vector<std::vector<double>> tasks;
  for (size_t j = 0; j < free.size(); ++j)
    for (double f : {0.999, 1.001}) {
      std::vector<double> x;
      for (const FreeParameter& q : free) x.push_back(q.start);
      x[j] *= f;
      tasks.push_back(x);
    }
  for (auto _ : state) benchmark::DoNotOptimize(RunAll(runners, tasks));
  state.counters["runs_per_s"] =
      benchmark::Counter(static_cast<double>(tasks.size() * state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_JacobianRuns)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace
}  // namespace nuv::fit

BENCHMARK_MAIN();
