// Runs of the model for a fit: each runner owns a session of its own, made from
// one snapshot of the modeller's settings, and gives the model's values at the
// observation times for a vector of free parameter values.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "freeparams.h"
#include "observations.h"
#include "session.h"

namespace nuv::fit {

// Makes a session ready to run: model defined, tables filled, driver file named,
// times and run options set. Called once per runner, possibly on several threads.
using SessionFactory = std::function<std::unique_ptr<Session>()>;

// A factory of sessions made from a copy of what the session holds now (its
// model state and run set-up); later changes to the session do not reach them.
SessionFactory SnapshotOf(const Session& s);

struct RunValues {
  bool ok = false;
  std::string message;                // why the run failed
  std::vector<double> simulated;      // per observation point
  std::vector<double> unreached;      // observation times the run wrote no row for
  bool stopped = false;               // stopped on request within the run: no values
  // With whole series asked for: per observed series the run's times and values.
  std::vector<std::vector<std::pair<double, double>>> series;
};

class ModelRunner {
 public:
  // Once `stopping` answers true, a run under way ends within a step and
  // comes back stopped.
  ModelRunner(const SessionFactory& make, const std::vector<FreeParameter>& free, const Observations& obs,
              uint64_t seed, std::function<bool()> stopping = {});
  ~ModelRunner();
  ModelRunner(const ModelRunner&) = delete;
  ModelRunner& operator=(const ModelRunner&) = delete;

  // One run from the snapshot's tables with the free parameters at `values`.
  // Every output step is written, so that each observation time has its row.
  RunValues Run(const std::vector<double>& values, bool wholeSeries = false);

  Session& session() { return *s_; }

 private:
  std::unique_ptr<Session> s_;
  const std::vector<FreeParameter>& free_;
  const Observations& obs_;
  uint64_t seed_;
  std::function<bool()> stopping_;
  paramarray par_;
  statearray stat_;
  RunTimes times_;
  TRunOptions options_;
  std::vector<double> times_of_;   // distinct observation times, ascending
  std::vector<size_t> firstPoint_; // per distinct time: its first point (+ one end entry)
};

// Runs every task (a vector of free parameter values) on the runners, one
// thread per runner, each taking the next task when it is done; the results
// come back in the order of the tasks.
std::vector<RunValues> RunAll(std::vector<std::unique_ptr<ModelRunner>>& runners,
                              const std::vector<std::vector<double>>& tasks);

}  // namespace nuv::fit
