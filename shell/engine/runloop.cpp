/*
 * Drives a run step by step and applies the rules that act around each step. RunSteps alternates
 * the loop's Step and Advance with the observers' two hooks, and they all work on one RunState: a
 * rule can move StopTime, mark the run steady or restart the output counter, and later calls see
 * the change. The order of the observer list therefore matters.
 */
#include "runloop.h"

#include <algorithm>
#include <cmath>

#include "fpcheck.h"

namespace nuv {

namespace {

// Nearest whole number, a half going to the even neighbour.
inline double Round(double v) { return std::nearbyint(v); }

// Fraction of the period that the run time lies past its last whole multiple,
// tolerant of a run time a hair below the multiple.
double PeriodFraction(double runTime, double period) {
  // The small allowance lets 9.9999999999 over 10 count as one whole period, so the result can be
  // a hair below zero instead of almost 1.
  const double m = CheckedDivide(runTime, period);
  return m - std::floor(m + 1e-9);
}

}  // namespace

void RunState::WriteRow(double time) {
  for (RowSink* sink : sinks) sink->Row(time, s.md);
  ++result.rows;
}

void RunSteps(RunState& r, StepLoop& loop, const std::vector<StepObserver*>& observers) {
  while (loop.Running(r)) {
    loop.Step(r);
    for (StepObserver* o : observers) o->AfterStep(r);
    ++r.result.steps;
    loop.Advance(r);
    for (StepObserver* o : observers) o->AfterAdvance(r);
    // Asked last, so the step just made is already counted and its progress reported when a cancel
    // ends the loop.
    if (r.reporter.CancelRequested(r.s)) {
      r.result.cancelled = true;
      return;
    }
  }
}

// Both ratios are fixed here, so r.h must be set before the rule is built. Rounding makes k_
// whole, which the equality test against the step counter needs: h 0.25 and OutputTimeStep 1 give
// 4.
OutputRule::OutputRule(const RunState& r)
    : k_(Round(r.s.options.current.OutputTimeStep / r.h)), n_(Round(1 / r.h)) {}

void OutputRule::AfterStep(RunState& r) {
  const TRunOptions& o = r.s.options.current;
  const double runTime = r.s.times.RunTime;
  const double h = r.h;
  ++r.stepsSinceOutput;
  if (o.OutEndOfRunOnly) {
    if (runTime >= r.s.times.StopTime) r.WriteRow(runTime);
  } else if (o.OutputAnnual && r.s.variant.yearlyOutput) {
    if (r.s.md.dayofyear == o.OutputDayOfYear) r.WriteRow(runTime);
  } else if (runTime < o.OutputOffset) {
    // Steps before the offset must not count towards the first interval.
    r.stepsSinceOutput = 0;
  } else if (runTime == o.OutputOffset || static_cast<double>(r.stepsSinceOutput) == k_) {
    // Rows of several steps per time unit carry the time unit's start.
    r.WriteRow(n_ == 1 || h == o.OutputTimeStep ? runTime : runTime - (n_ - 1) * h);
    r.stepsSinceOutput = 0;
  }
}

void RestoreResetStates(Session& s) {
  const int ns = s.md.ModelDef.numstates;
  for (int k = 1; k <= ns; ++k)
    if (s.md.stat[k].reset) s.md.stat[k].value = s.SavedStates[k].value;
}

void ResetRule::AfterStep(RunState& r) {
  const TRunOptions& o = r.s.options.current;
  if (o.ResetStates && ResetDue(r.s.times.RunTime, r.h, o.ResetStateTime)) RestoreResetStates(r.s);
}

void SteadyStateRule::AfterStep(RunState& r) {
  const TRunOptions& o = r.s.options.current;
  RunTimes& t = r.s.times;
  if (!o.RunToSS || !SteadyCheckDue(t.RunTime, r.h, o.SSTime)) return;
  const statearray& stat = r.s.md.stat;
  bool steady = true;
  for (int j = 1; j <= r.s.md.ModelDef.numstates; ++j) {
    const double v = stat[j].value;
    // The change is relative to the new value: 98 before and 100 now give 0.02. Zero and negative
    // states count as unchanged, which also avoids dividing by zero.
    const double d = v > 0 ? std::fabs(previous_[j].value - v) / v : 0;
    if (d > o.SSCriteria) steady = false;
  }
  // Replaced at every check, steady or not, so the next one compares with this check and not with
  // the run's start.
  previous_ = stat;
  if (steady && o.OutEndOfRunOnly) {
    // One more step, so that the run writes its end-of-run row, then stop.
    t.StopTime = t.RunTime + r.h;
    return;
  }
  r.steady = steady;
}

void ProgressReport::AfterAdvance(RunState& r) {
  const RunTimes& t = r.s.times;
  // Whole time units, cut down to a whole percent: 2 of 3 gives 66. A span that rounds to 0
  // reports 100 instead of dividing by it.
  const int64_t span = static_cast<int64_t>(Round(t.StopTime - t.StartTime));
  const int64_t done = static_cast<int64_t>(Round(r.doneTime - t.StartTime));
  r.reporter.Progress(r.s, span == 0 ? 100 : static_cast<int>(std::clamp<int64_t>(done * 100 / span, 0, 100)));
}

// True for a step that starts on a multiple of R or less than one step after it. With h 0.25 and R
// 10, a start at 10 gives 0 and passes, while 10.25 gives 0.025 and does not.
bool ResetDue(double runTime, double h, int32_t R) {
  return PeriodFraction(runTime, R) < h / R - 1e-9;
}

bool SteadyCheckDue(double runTime, double h, int32_t T) {
  const double f = PeriodFraction(runTime, T);
  return f < std::min(h, static_cast<double>(T)) / T - 1e-9;
}

}  // namespace nuv
