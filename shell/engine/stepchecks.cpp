/*
 * Validates a run's steps, output offset and times by throwing at the first broken rule; CheckStep
 * tests the lower bound, the upper bound and divisibility in that order.
 */
#include "stepchecks.h"

#include <cmath>

#include "numfmt.h"
#include "stypes.h"

namespace nuv {

void CheckStep(StepKind kind, double& s, double h, double runLength) {
  const bool out = kind == StepKind::Output;
  // The new step is stored before the throw, so the caller's variable already holds it when the
  // exception arrives.
  if (s < h) {
    s = h;
    throw EStepTooSmall(out ? "Output time step is less than integrator time step. Output time step increased to time step. "
                            : "Discrete time step is less than integrator time step. Discrete time step increased to time step. ");
  }
  if (s > runLength) {
    s = runLength;
    throw EStepTooLarge(out ? "Output time step is greater than run length. Output time step decreased to run length. "
                            : "Discrete time step is greater than run length. Discrete time step decreased to run length. ");
  }
  // The tolerance absorbs division error: 0.3 / 0.1 gives 2.9999999999999996 and passes, while
  // 0.25 / 0.1 gives 2.5 and resets the step to 0.1.
  if (std::fabs(s / h - std::nearbyint(s / h)) > 1e-8) {
    s = h;
    throw EStepNotMultiple(out ? "Output time step must be a multiple of integrator time step. Output time step changed to current integrator time_step. "
                               : "Discrete time step must be a multiple of integrator time step. Discrete time step changed to current integrator time step. ");
  }
}

void CheckOutputOffset(double offset, double stopTime) {
  if (offset > stopTime) throw Exception("Output offset is greater than simulation length. ");
}

void CheckRunTimes(double startTime, double stopTime) {
  if (stopTime < startTime)
    throw ERunTimeError("Stop Time " + FloatToStr(stopTime) + " is before Start Time " +
                        FloatToStr(startTime) + ". Please enter a later Stop Time.");
}

}  // namespace nuv
