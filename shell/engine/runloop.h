// The skeleton every run loop shares, and the small rules that act after each
// step. A run loop (the full one with the options dialog's settings, or the
// simple one with a time step only) says how a step is integrated and how the run time moves on; the rules
// (output, reset, steady state, progress) are step observers it lists. The
// skeleton runs them in a fixed order:
//
//   while the loop is running:
//     Step          integrate from RunTime to RunTime + h, evaluate the model
//     AfterStep     each observer, in the order listed (RunTime is the step's start)
//     Advance       move RunTime on
//     AfterAdvance  each observer (progress)
//     leave when the reporter asks for a cancel
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rowsink.h"
#include "runreporter.h"
#include "session.h"

namespace nuv {

struct RunResult {
  bool ok = true;           // false: the run failed
  bool cancelled = false;
  std::string message;      // the failure's message
  int64_t steps = 0;
  int64_t rows = 0;
  int64_t evaluations = 0;  // derivative evaluations by the integrator
};

// What one run carries from step to step. The counters belong to the run, not
// to the user's settings: every run starts them afresh.
struct RunState {
  RunState(Session& session, RunReporter& rep, RunResult& res) : s(session), reporter(rep), result(res) {}

  Session& s;
  RunReporter& reporter;
  RunResult& result;
  std::vector<RowSink*> sinks;  // every row goes to each, in order

  double h = 1;                 // the run step
  int64_t stepCounter = 1;      // n of the next RunTime = StartTime + n·h
  int64_t stepsSinceOutput = 0; // steps since the last interval row
  double driverTime = 0;        // the time at which this step reads its drivers
  bool restart = false;         // the driver reader starts from its first row at the next step
  bool steady = false;          // a steady-state check found the states steady
  double doneTime = 0;          // the time the run has reached, for its progress
  std::string failurePlace;     // where a floating-point failure happened, for its message

  // Writes one row with the tables' present values to every sink.
  void WriteRow(double time);
};

class StepObserver {
 public:
  virtual ~StepObserver() = default;
  // After the step's evaluation; RunTime is still the step's start.
  virtual void AfterStep(RunState&) {}
  // After the run time has moved on to the next step.
  virtual void AfterAdvance(RunState&) {}
};

class StepLoop {
 public:
  virtual ~StepLoop() = default;
  virtual bool Running(const RunState&) const = 0;
  virtual void Step(RunState&) = 0;
  virtual void Advance(RunState&) = 0;
};

// Runs the loop to its end or to a cancel (RunResult::cancelled).
void RunSteps(RunState& r, StepLoop& loop, const std::vector<StepObserver*>& observers);

// The rules of the full run loop, in the order they act after a step.

// Writes rows by the output rule: end of run only, yearly, or every k steps
// from the output offset on.
class OutputRule : public StepObserver {
 public:
  explicit OutputRule(const RunState& r);
  void AfterStep(RunState& r) override;

 private:
  double k_;  // steps per interval row
  double n_;  // steps per time unit
};

// Restores the reset-marked states every ResetStateTime time units.
class ResetRule : public StepObserver {
 public:
  void AfterStep(RunState& r) override;
};

// Every SSTime time units compares the states with the previous check and ends
// the run (or, with end-of-run output, lets it make one more step) when every
// positive state changed by at most SSCriteria.
class SteadyStateRule : public StepObserver {
 public:
  explicit SteadyStateRule(const Session& s) : previous_(s.md.stat) {}
  void AfterStep(RunState& r) override;

 private:
  statearray previous_;
};

// Reports the share of the run done, StartTime to StopTime, capped at 100.
class ProgressReport : public StepObserver {
 public:
  void AfterAdvance(RunState& r) override;
};

// Writes a row after every step at the time the step reached (the multi-species
// program's only output rule).
class EveryStepOutput : public StepObserver {
 public:
  void AfterStep(RunState& r) override { r.WriteRow(r.doneTime); }
};

// Restores the reset-marked states from the run's SavedStates.
void RestoreResetStates(Session& s);

// Steady-state and reset period tests: whether the rule acts after the step
// that starts at runTime.
bool ResetDue(double runTime, double h, int32_t R);
bool SteadyCheckDue(double runTime, double h, int32_t T);

}  // namespace nuv
