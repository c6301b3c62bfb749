// Scaffolding shared by the benchmarks: temporary files, the example files of a
// program, timing bare evaluations of a derivatives routine, and the runs that
// report which share of their time the model's own routine takes.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "runcontroller.h"
#include "session.h"

namespace nuv::bench {

// A file in the temporary folder, named after its benchmark.
inline std::string TempFile(const std::string& prefix, const std::string& name) {
  return (std::filesystem::temp_directory_path() / (prefix + "_" + name)).string();
}

// Reads the example forest's parameters and names its driver file.
inline void LoadExample(Session& s, const std::string& exampleDir) {
  s.ReadParams(exampleDir + "/temperate_forest.par");
  s.drvFileName = exampleDir + "/temperate_forest.drr";
}

// Time of n evaluations of the model on call c, its time running through days
// 1..cycle over and over.
inline double BareEvaluationSeconds(Model& model, DerivCall& c, long n, int cycle) {
  const auto t0 = std::chrono::steady_clock::now();
  for (long i = 0; i < n; ++i) {
    c.time = 1 + static_cast<double>(i % cycle);
    model.Derivs(c);
    benchmark::DoNotOptimize(c.proc[1].value);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A derivatives call on day 180 on a copy of the session's states and a process
// table of its own, so that evaluating it leaves the session's tables alone.
struct DetachedCall {
  explicit DetachedCall(Session& s)
      : stat(s.md.stat),
        proc(s.md.caps.processes),
        c{s.md.drive, s.md.par, stat, 180, 180, proc, false, s.options.current, s.md.ModelDef, s.md.dayofyear} {}

  statearray stat;
  processarray proc;
  DerivCall c;
};

// One evaluation of the session's model per iteration, on its current tables.
inline void TimeOneEvaluation(benchmark::State& state, Session& s) {
  DetachedCall d(s);
  for (auto _ : state) {
    s.model->Derivs(d.c);
    benchmark::DoNotOptimize(d.proc[1].value);
  }
}

// One run of the session per iteration, each from the freshly loaded example.
// Counter "model share": as many bare evaluations as the run made (the
// integrator's and the run controller's), on the tables `setDay` prepares from
// the example, over the run's time; the rest is the integrator, the wrapper's
// table copies, the driver reader and the output file.
inline void TimeRunsWithModelShare(benchmark::State& state, Session& s, const std::string& exampleDir,
                                   void (*setDay)(ModelData&)) {
  double runSeconds = 0, bareSeconds = 0;
  long evaluations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    LoadExample(s, exampleDir);
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    const RunResult r = MakeRun(s, nullptr, 1);
    runSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!r.ok) {
      state.SkipWithError(r.message.c_str());
      break;
    }
    state.PauseTiming();
    evaluations = r.evaluations + r.steps + 1;
    LoadExample(s, exampleDir);
    setDay(s.md);
    DetachedCall d(s);
    bareSeconds += BareEvaluationSeconds(*s.model, d.c, evaluations, 3650);
    state.ResumeTiming();
  }
  if (runSeconds > 0) state.counters["model share"] = bareSeconds / runSeconds;
  state.counters["evaluations"] = static_cast<double>(evaluations);
}

}  // namespace nuv::bench
