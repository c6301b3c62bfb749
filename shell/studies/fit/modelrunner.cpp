/*
 * Runs the model again and again in one session, turning vectors of free values into simulated
 * values at the observation points. The constructor keeps copies of the session's parameters,
 * state, times and options, and Run puts them back before setting the free values, so that runs do
 * not build on one another. Points sharing a time are grouped once, and Run spreads each collected
 * row over its group. RunAll hands tasks to several runners, each on its own thread with its own
 * session.
 */
#include "modelrunner.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <thread>

#include "runcontroller.h"
#include "sinks.h"

namespace nuv::fit {

namespace {

// The tolerance is relative above 1 and absolute below: 1e-6 at time 1000, 1e-9 at 0.5.
bool SameTime(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b)); }

}  // namespace

// Copies of the returned factory share one constant state and set-up; each call builds a new
// session from them.
SessionFactory SnapshotOf(const Session& s) {
  auto state = std::make_shared<const ModelState>(s.state());
  auto setup = std::make_shared<RunSetup>(s.setup());
  setup->parFileName.clear();
  return [state, setup] { return std::make_unique<Session>(*state, *setup); };
}

// `free` and `obs` are kept by reference and must outlive the runner. The copies are read from s_,
// which therefore has to be declared before them.
ModelRunner::ModelRunner(const SessionFactory& make, const std::vector<FreeParameter>& free,
                         const Observations& obs, uint64_t seed, std::function<bool()> stopping)
    : s_(make()), free_(free), obs_(obs), seed_(seed), stopping_(std::move(stopping)), par_(s_->md.par),
      stat_(s_->md.stat),
      times_(s_->times), options_(s_->options.current) {
  s_->outFileName.clear();
  // Every step gets its row, whatever output rule the modeller chose.
  const TRunOptions& def = s_->options.defaults;
  options_.OutputTimeStep = options_.TimeStep;
  options_.OutputOffset = def.OutputOffset;
  options_.OutEndOfRunOnly = false;
  options_.OutputAnnual = false;
  options_.AppendOutput = false;
  // Needs points sorted by time. Times 1, 1, 2 give times_of_ {1, 2} and firstPoint_ {0, 2, 3};
  // the closing 3 ends the last group.
  for (size_t i = 0; i < obs_.points.size(); ++i)
    if (times_of_.empty() || !SameTime(obs_.points[i].time, times_of_.back())) {
      times_of_.push_back(obs_.points[i].time);
      firstPoint_.push_back(i);
    }
  firstPoint_.push_back(obs_.points.size());
}

ModelRunner::~ModelRunner() = default;

namespace {

// Ends the run within a step once the fit is asked to stop.
class StopWhenAsked : public RunReporter {
 public:
  explicit StopWhenAsked(const std::function<bool()>& stopping) : stopping_(stopping) {}
  bool CancelRequested(Session&) override { return stopping_(); }

 private:
  const std::function<bool()>& stopping_;
};

}  // namespace

RunValues ModelRunner::Run(const std::vector<double>& values, bool wholeSeries) {
  Session& s = *s_;
  s.md.par = par_;
  s.md.stat = stat_;
  s.times = times_;
  s.options.current = options_;
  s.CancelRun = false;
  for (size_t j = 0; j < free_.size(); ++j) s.md.par[free_[j].index].value = values[j];

  // The observed columns at the observation times, the first row of a time
  // counting, as the output file would give them.
  std::vector<int> columns;
  for (const ObservedSeries& series : obs_.series) columns.push_back(series.column);
  ColumnsAtTimesSink rows(s.outputForm, columns, times_of_, ColumnsAtTimesSink::Repeat::KeepFirst);
  rows.KeepEveryRow(wholeSeries);
  RunValues v;
  StopWhenAsked asked(stopping_);
  // An empty `stopping` gets no reporter, as calling it would throw.
  const RunResult r = MakeRun(s, stopping_ ? &asked : nullptr, seed_, {&rows});
  if (r.cancelled) {
    v.stopped = true;
    v.message = "stopped";
    return v;
  }
  v.ok = r.ok;
  v.message = r.message;
  if (wholeSeries) {
    v.series.resize(obs_.series.size());
    const std::vector<double>& every = rows.everyRow();
    // Rows lie end to end, each a time followed by one value per series: with two series, row 1
    // starts at entry 3.
    const size_t stride = columns.size() + 1;
    for (size_t i = 0; i + stride <= every.size(); i += stride)
      for (size_t k = 0; k < v.series.size(); ++k) v.series[k].push_back({every[i], every[i + 1 + k]});
  }
  // With the whole series asked for, a failed run goes on to fill the points it reached, while ok
  // stays false.
  if (!r.ok && !wholeSeries) return v;

  v.simulated.assign(obs_.points.size(), std::nan(""));
  for (size_t u = 0; u < times_of_.size(); ++u) {
    if (!rows.reached(u)) continue;
    for (size_t i = firstPoint_[u]; i < firstPoint_[u + 1]; ++i) {
      const size_t k = static_cast<size_t>(obs_.points[i].series);
      const double x = rows.values(u)[k];
      // Only the first such value sets the message, and an earlier failure's message is kept.
      if (!std::isfinite(x) && v.ok) {
        v.ok = false;
        v.message = "The run gave " + obs_.series[k].label + " a value that is not a number at time " +
                    std::to_string(times_of_[u]);
      }
      v.simulated[i] = x;
    }
  }
  if (!v.ok) return v;
  for (size_t u = 0; u < times_of_.size(); ++u)
    if (!rows.reached(u)) v.unreached.push_back(times_of_[u]);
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
  // The atomic counter gives each index to one thread, and results is sized beforehand, so the
  // writes need no lock.
  auto work = [&](ModelRunner& r) {
    for (size_t i = next++; i < tasks.size(); i = next++) results[i] = r.Run(tasks[i]);
  };
  std::vector<std::thread> threads;
  for (size_t k = 1; k < runners.size(); ++k) threads.emplace_back(work, std::ref(*runners[k]));
  // The calling thread drives runner 0, so at least one runner is required.
  work(*runners[0]);
  for (std::thread& t : threads) t.join();
  return results;
}

}  // namespace nuv::fit
