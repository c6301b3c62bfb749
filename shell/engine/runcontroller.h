// One run of the model from StartTime to StopTime: the initial evaluation, the
// integration step by step, the evaluation after every step with its discrete
// flag, the output rules, the special runs (repeat drivers, reset, hold, steady
// state), progress and cancel, and the end steps on every path.
#pragma once

#include <cstdint>
#include <string>

#include "runreporter.h"
#include "session.h"

namespace nuv {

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
RunResult MakeRun(Session& s, RunReporter* reporter, uint64_t seed);

// The clock's seed for a run's random generator.
uint64_t ClockSeed();

// Steady-state and reset period tests, exposed for tests: whether the rule acts
// after the step that starts at runTime.
bool ResetDue(double runTime, double h, int32_t R);
bool SteadyCheckDue(double runTime, double h, int32_t T);

}  // namespace nuv
