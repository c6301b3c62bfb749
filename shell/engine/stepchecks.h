// The checks of the output and discrete time steps against the integrator step
// and the run length, and of the output offset against the stop time. On a
// failure the step is corrected in place and the matching exception raised.
#pragma once

namespace nuv {

enum class StepKind { Output, Discrete };

// s: proposed step (corrected in place); h: TimeStep; runLength: StopTime - StartTime.
// Throws EStepTooSmall, EStepTooLarge or EStepNotMultiple with the dialog's messages.
void CheckStep(StepKind kind, double& s, double h, double runLength);
inline void CheckOutputStep(double& s, double h, double runLength) {
  CheckStep(StepKind::Output, s, h, runLength);
}
inline void CheckDiscreteStep(double& s, double h, double runLength) {
  CheckStep(StepKind::Discrete, s, h, runLength);
}

// Throws Exception("Output offset is greater than simulation length. ") when
// offset > stopTime.
void CheckOutputOffset(double offset, double stopTime);

// A run needs a stop time at or after its start time: an earlier stop would
// make a run of no steps and an output file of headers only. Throws
// ERunTimeError naming both times.
void CheckRunTimes(double startTime, double stopTime);

}  // namespace nuv
