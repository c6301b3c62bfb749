// One run of the model from StartTime to StopTime: the initial evaluation, the
// integration step by step, the evaluation after every step with its discrete
// flag, the output rules, the special runs (repeat drivers, reset, hold, steady
// state), progress and cancel, and the end steps on every path.
#pragma once

#include <cstdint>
#include <string>

#include "session.h"

namespace nuv {

// How a run reports to whoever started it. Every hook is called on the run's thread.
class RunObserver {
 public:
  virtual ~RunObserver() = default;
  // Before anything else: show the progress window, disable the windows.
  virtual void RunStarting(Session&) {}
  // After every step with the progress bar position 0..100; then pending window
  // messages may be processed (the Cancel button sets Session::CancelRun).
  virtual void Progress(Session&, int /*percent*/) {}
  // After the core's end steps (files closed, output available, reset-marked
  // states restored). `failure` is empty after a normal end or a cancel.
  virtual void RunEnded(Session&, const std::string& /*failure*/, bool /*cancelled*/) {}
};

struct RunResult {
  bool ok = true;           // false: the run failed
  bool cancelled = false;
  std::string message;      // the failure's message
  long steps = 0;
  long rows = 0;
  long evaluations = 0;     // derivative evaluations by the integrator
};

// Makes one run on the session. Never throws: a failure ends the run through the
// end steps and comes back in the result (and to RunEnded).
RunResult MakeRun(Session& s, RunObserver* observer, uint64_t seed);

// The clock's seed for a run's random generator.
uint64_t ClockSeed();

// Steady-state and reset period tests, exposed for tests: whether the rule acts
// after the step that starts at runTime.
bool ResetDue(double runTime, double h, int32_t R);
bool SteadyCheckDue(double runTime, double h, int32_t T);

}  // namespace nuv
