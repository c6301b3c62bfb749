/*
 * Runs a model again and again with trial parameter values and picks out its results at the
 * observation times. SnapshotOf copies a session's settings into a factory, from which each runner
 * builds a session of its own with its own temporary file. Run restores the starting state, makes
 * the run, then reads the file back and matches rows to observations by time. RunAll spreads a
 * list of trials over several runners, one thread to each.
 */
#include "modelrunner.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <thread>

#include "runcontroller.h"

namespace nuv::fit {

namespace {

// A temporary output file of one runner, removed with it.
std::string TempOutputName() {
  // The process id keeps processes apart and the atomic counter keeps runners within one process
  // apart, even when they are built on different threads.
  static std::atomic<unsigned> counter{0};
  const auto name = "nuvfit-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".out";
  return (std::filesystem::temp_directory_path() / name).string();
}

// The tolerance grows with the time: 1e-9 up to time 1, but 5e-6 at time 5000.
bool SameTime(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b)); }

struct Snapshot {
  ProgramInfo program;
  int species = 0;
  paramarray par;
  statearray stat;
  std::string drvFileName;
  RunTimes times;
  RunOptionsSet options;
  double totalResidual = 0;
};

}  // namespace

SessionFactory SnapshotOf(const Session& s) {
  auto snap = std::make_shared<Snapshot>(Snapshot{s.program, s.model->SpeciesCount(), s.md.par, s.md.stat,
                                                  s.drvFileName, s.times, s.options, s.TotalResidual});
  // Captures the snapshot and not the session, so later assignments to the session's fields do not
  // alter what the factory sets.
  return [snap]() {
    auto n = std::make_unique<Session>(snap->program);
    if (snap->species > 0) n->model->SetSpeciesCount(snap->species);
    // The captured values are assigned after Define, so they replace whatever it puts into these
    // fields.
    n->Define();
    n->md.par = snap->par;
    n->md.stat = snap->stat;
    n->drvFileName = snap->drvFileName;
    n->parFileName.clear();
    n->times = snap->times;
    n->options = snap->options;
    n->TotalResidual = snap->totalResidual;
    return n;
  };
}

ModelRunner::ModelRunner(const SessionFactory& make, const std::vector<FreeParameter>& free,
                         const Observations& obs, uint64_t seed)
    : s_(make()), free_(free), obs_(obs), seed_(seed), par_(s_->md.par), stat_(s_->md.stat),
      times_(s_->times), options_(s_->options.current) {
  s_->outFileName = TempOutputName();
  // Every step gets its row, whatever output rule the modeller chose.
  const TRunOptions& def = s_->options.defaults;
  options_.OutputTimeStep = options_.TimeStep;
  options_.OutputOffset = def.OutputOffset;
  options_.OutEndOfRunOnly = false;
  options_.OutputAnnual = false;
  options_.AppendOutput = false;
  // Groups neighbouring points of equal time, which relies on the points being sorted by time.
  // Times 1, 1, 2 give the distinct times 1, 2 and the first indices 0, 2.
  for (size_t i = 0; i < obs_.points.size(); ++i)
    if (times_of_.empty() || !SameTime(obs_.points[i].time, times_of_.back())) {
      times_of_.push_back(obs_.points[i].time);
      firstPoint_.push_back(i);
    }
  // The closing entry gives the last group its end, so group u is always firstPoint_[u] up to
  // firstPoint_[u + 1].
  firstPoint_.push_back(obs_.points.size());
}

ModelRunner::~ModelRunner() {
  // With an error code, remove does not throw from the destructor if the file was never written.
  std::error_code ec;
  std::filesystem::remove(s_->outFileName, ec);
}

RunValues ModelRunner::Run(const std::vector<double>& values, bool wholeSeries) {
  Session& s = *s_;
  // Everything is put back first, so values left by the previous trial do not leak into this one.
  s.md.par = par_;
  s.md.stat = stat_;
  s.times = times_;
  s.options.current = options_;
  s.CancelRun = false;
  // values must hold one entry for each free parameter, in the same order.
  for (size_t j = 0; j < free_.size(); ++j) s.md.par[free_[j].index].value = values[j];

  RunValues v;
  const RunResult r = MakeRun(s, nullptr, seed_);
  v.ok = r.ok;
  v.message = r.message;
  if (wholeSeries) v.series.resize(obs_.series.size());
  // With wholeSeries, a failed run is still read, so the rows it managed to write are returned
  // along with its failure.
  if (!r.ok && !wholeSeries) return v;

  std::vector<bool> seen(times_of_.size(), false);
  v.simulated.assign(obs_.points.size(), std::nan(""));
  try {
    OutputReader reader;
    reader.Open(s.outFileName);
    std::vector<double> row(static_cast<size_t>(OutputFieldCount(s.outputForm, s.md.ModelDef)));
    while (reader.ReadRow(static_cast<int>(row.size()), row.data())) {
      const double t = row[0];
      for (size_t k = 0; k < v.series.size(); ++k)
        v.series[k].push_back({t, row[static_cast<size_t>(obs_.series[k].column)]});
      // The search starts a tolerance below t; a row at 10.000000001 would otherwise miss the
      // observation at 10.
      const auto it = std::lower_bound(times_of_.begin(), times_of_.end(), t - 1e-9 * std::max(1.0, std::fabs(t)));
      if (it == times_of_.end() || !SameTime(t, *it)) continue;
      const size_t u = static_cast<size_t>(it - times_of_.begin());
      // The first row matching a time counts; later ones add to the whole series only.
      if (seen[u]) continue;
      seen[u] = true;
      for (size_t i = firstPoint_[u]; i < firstPoint_[u + 1]; ++i) {
        const double x = row[static_cast<size_t>(obs_.series[static_cast<size_t>(obs_.points[i].series)].column)];
        if (!std::isfinite(x) && v.ok) {
          v.ok = false;
          v.message = "The run gave " + obs_.series[static_cast<size_t>(obs_.points[i].series)].label +
                      " a value that is not a number at time " + std::to_string(t);
        }
        v.simulated[i] = x;
      }
    }
  } catch (const std::exception& e) {
    // A message from the run itself takes precedence over a reading error.
    if (v.ok) {
      v.ok = false;
      v.message = e.what();
    }
  }
  if (!v.ok) return v;
  for (size_t u = 0; u < times_of_.size(); ++u)
    if (!seen[u]) v.unreached.push_back(times_of_[u]);
  if (!v.unreached.empty()) {
    v.ok = false;
    v.message = "The run wrote no row for some observation times";
  }
  return v;
}

std::vector<RunValues> RunAll(std::vector<std::unique_ptr<ModelRunner>>& runners,
                              const std::vector<std::vector<double>>& tasks) {
  std::vector<RunValues> results(tasks.size());
  std::atomic<size_t> next{0};
  auto work = [&](ModelRunner& r) {
    // Each index is handed out once, so no two threads write the same result, and results keep the
    // order of the tasks.
    for (size_t i = next++; i < tasks.size(); i = next++) results[i] = r.Run(tasks[i]);
  };
  std::vector<std::thread> threads;
  for (size_t k = 1; k < runners.size(); ++k) threads.emplace_back(work, std::ref(*runners[k]));
  // The calling thread works with the first runner, so the list must not be empty.
  work(*runners[0]);
  for (std::thread& t : threads) t.join();
  return results;
}

}  // namespace nuv::fit
