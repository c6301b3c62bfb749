// Scaffolding shared by the benchmarks: temporary files, the example files of a
// program, timing bare evaluations of a derivatives routine, and the runs that
// report which share of their time the model's own routine takes.
#pragma once

#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <algorithm>
#include <filesystem>
#include <vector>
#include <string>

#include "rowsink.h"
#include "runcontroller.h"
#include "sinks.h"
#include "session.h"

namespace nuv::bench {

// A file in the temporary folder, named after its benchmark.
inline std::string TempFile(const std::string& prefix, const std::string& name) {
  return (std::filesystem::temp_directory_path() / (prefix + "_" + name)).string();
}

// CPU time of the whole process (every thread), in seconds. Ratios of CPU times
// hold up on a machine that others load, where wall-clock times do not.
inline double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// Reads the example forest's parameters and names its driver file.
inline void LoadExample(Session& s, const std::string& exampleDir) {
  s.ReadParams(exampleDir + "/temperate_forest.par");
  s.drvFileName = exampleDir + "/temperate_forest.drr";
}

// Time of n evaluations of the model on call c, its time running through days
// 1..cycle over and over, on the tables the call holds.
inline double BareEvaluationSeconds(Model& model, DerivCall& c, long n, int cycle) {
  const double t0 = CpuSeconds();
  for (long i = 0; i < n; ++i) {
    c.time = 1 + static_cast<double>(i % cycle);
    model.Derivs(c);
    benchmark::DoNotOptimize(c.proc[1].value);
  }
  return CpuSeconds() - t0;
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

// The tables of every output row of a run: time, drivers and states, as the
// model saw them at the start of each day.
class RecordedDays : public RowSink {
 public:
  void Row(double time, const ModelData& md) override {
    nd_ = md.ModelDef.numdrivers;
    ns_ = md.ModelDef.numstates;
    rows_.push_back(time);
    for (int k = 1; k <= nd_; ++k) rows_.push_back(md.drive[k].value);
    for (int k = 1; k <= ns_; ++k) rows_.push_back(md.stat[k].value);
  }
  long days() const { return static_cast<long>(rows_.size()) / (1 + nd_ + ns_); }
  // Puts day d's tables into the call.
  void Load(long d, DerivCall& c) const {
    const double* r = rows_.data() + d * (1 + nd_ + ns_);
    c.time = c.drivertime = r[0];
    for (int k = 1; k <= nd_; ++k) c.drive[k].value = r[k];
    for (int k = 1; k <= ns_; ++k) c.stat[k].value = r[nd_ + k];
  }

 private:
  int nd_ = 0, ns_ = 0;
  std::vector<double> rows_;
};

// Time of n evaluations of the model spread evenly over the recorded days,
// each day's tables put into the call before its share: the model's own cost
// on the states and drivers of the run. The time of putting the tables in is
// measured apart and taken off.
inline double BareEvaluationSeconds(Model& model, DerivCall& c, const RecordedDays& days, long n) {
  const long perDay = std::max(1L, n / std::max(1L, days.days()));
  auto pass = [&](bool evaluate) {
    const double t0 = CpuSeconds();
    for (long i = 0; i < n; ++i) {
      if (i % perDay == 0) days.Load((i / perDay) % days.days(), c);
      if (evaluate) model.Derivs(c);
      benchmark::DoNotOptimize(c.proc[1].value);
    }
    return CpuSeconds() - t0;
  };
  return pass(true) - pass(false);
}

// One run of the session per iteration, each from the freshly loaded example.
// Counter "model share": as many bare evaluations as the run made (the
// integrator's and the run controller's), on the tables of the run's own days
// (recorded from a daily run beforehand), over the run's time; the rest is the
// integrator, the wrapper's table copies, the driver reader and the output file.
inline void TimeRunsWithModelShare(benchmark::State& state, Session& s, const std::string& exampleDir) {
  RecordedDays days;
  {
    LoadExample(s, exampleDir);
    TRunOptions& o = s.options.current;
    const bool endOnly = o.OutEndOfRunOnly;
    o.OutEndOfRunOnly = false;
    MakeFileRun(s, nullptr, 1, {&days});
    o.OutEndOfRunOnly = endOnly;
  }
  double runSeconds = 0, bareSeconds = 0;
  long evaluations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    LoadExample(s, exampleDir);
    state.ResumeTiming();
    const double t0 = CpuSeconds();
    const RunResult r = MakeFileRun(s, nullptr, 1);
    runSeconds += CpuSeconds() - t0;
    if (!r.ok) {
      state.SkipWithError(r.message.c_str());
      break;
    }
    state.PauseTiming();
    evaluations = static_cast<long>(r.evaluations + r.steps + 1);
    LoadExample(s, exampleDir);
    DetachedCall d(s);
    bareSeconds += BareEvaluationSeconds(*s.model, d.c, days, evaluations);
    state.ResumeTiming();
  }
  if (runSeconds > 0) state.counters["model share"] = bareSeconds / runSeconds;
  state.counters["evaluations"] = static_cast<double>(evaluations);
}

// Per iteration one run with daily rows and the same run writing only its end
// row, each from the freshly loaded example. Counter "daily/end-only": the
// ratio of their elapsed times, the cost of the daily output to the modeller
// waiting for the run (the rows are formatted and written on a thread of their
// own, beside the integration); "daily/end-only cpu": the ratio of their CPU
// times, all threads counted.
inline void TimeDailyOverEndOnly(benchmark::State& state, Session& s, const std::string& exampleDir) {
  double cpu[2] = {0, 0}, wall[2] = {0, 0};
  for (auto _ : state) {
    for (int endOnly : {0, 1}) {
      state.PauseTiming();
      LoadExample(s, exampleDir);
      s.options.current.OutEndOfRunOnly = endOnly == 1;
      state.ResumeTiming();
      const double c0 = CpuSeconds();
      const auto w0 = std::chrono::steady_clock::now();
      const RunResult r = MakeFileRun(s, nullptr, 1);
      wall[endOnly] += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
      cpu[endOnly] += CpuSeconds() - c0;
      if (!r.ok) {
        state.SkipWithError(r.message.c_str());
        return;
      }
    }
  }
  if (wall[1] > 0) state.counters["daily/end-only"] = wall[0] / wall[1];
  if (cpu[1] > 0) state.counters["daily/end-only cpu"] = cpu[0] / cpu[1];
}

}  // namespace nuv::bench
