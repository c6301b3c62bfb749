// The run settings' checks, shared by the options dialog and the command line:
// an output or discrete step must lie between the integrator step and the run
// length and be a whole multiple of the integrator step; the output offset may
// not lie beyond the stop time. No windowing here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace nuv {

inline constexpr const char* kOutputStepTooSmall =
    "Output time step is less than integrator time step. Output time step increased to time step. ";
inline constexpr const char* kOutputStepTooLarge =
    "Output time step is greater than run length. Output time step decreased to run length. ";
inline constexpr const char* kOutputStepNotMultiple =
    "Output time step must be a multiple of integrator time step. Output time step changed to "
    "current integrator time_step. ";
inline constexpr const char* kDiscreteStepTooSmall =
    "Discrete time step is less than integrator time step. Discrete time step increased to time "
    "step. ";
inline constexpr const char* kDiscreteStepTooLarge =
    "Discrete time step is greater than run length. Discrete time step decreased to run length. ";
inline constexpr const char* kDiscreteStepNotMultiple =
    "Discrete time step must be a multiple of integrator time step. Discrete time step changed to "
    "current integrator time step. ";
inline constexpr const char* kOffsetBeyondStop = "Output offset is greater than simulation length. ";

inline constexpr const char* kTimeStepNotPositive =
    "Integrator time step must be greater than zero. Time step not changed. ";

inline constexpr const char* kInvalidOutputStep = "Invalid output time step. ";
inline constexpr const char* kInvalidOutputOffset = "Invalid output offset. ";
inline constexpr const char* kOffsetResetTail = "Output offset reset to simulation time step. ";
inline constexpr const char* kInvalidRepeatTime =
    "Invalid driver repeat time. Run set to Normal run.";
inline constexpr const char* kInvalidResetTime =
    "Invalid state variable reset time. Run set to Normal run.";
inline constexpr const char* kInvalidSSCriteria =
    "Invalid steady state criteria. Run set to Normal run.";
inline constexpr const char* kInvalidSSTime = "Invalid steady state time. Run set to Normal run.";

// Checks a proposed output interval s against the integrator step h and the run
// length stop - start. On failure s is corrected in place and EStepTooSmall,
// EStepTooLarge or EStepNotMultiple is thrown with its message.
void CheckOutputStep(double& s, double h, double startTime, double stopTime);
// The same for the discrete time step, with the discrete step's messages.
void CheckDiscreteStep(double& s, double h, double startTime, double stopTime);
// The integrator step must be positive: a step of zero or less would never
// advance the run. Throws EStepTooSmall(kTimeStepNotPositive) otherwise.
void CheckTimeStep(double h);
// Throws Exception(kOffsetBeyondStop) when the offset lies after the stop time.
void CheckOutputOffset(double offset, double stopTime);

// Whole-number conversion of the boxes: optional blanks, optional sign, digits.
bool TryStrToInt(std::string_view s, int32_t& out);
// As above; throws EConvertError("'<s>' is not a valid integer value").
int32_t StrToInt(std::string_view s);

}  // namespace nuv
