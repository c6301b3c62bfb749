// The options dialog's messages and the checks it adds to the step checks of
// the engine (stepchecks.h): a positive integrator step and whole-number boxes.
// No windowing here, so the command line can use them too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace nuv {

inline constexpr const char* kTimeStepNotPositive =
    "Integrator time step must be greater than zero. Time step not changed. ";

inline constexpr const char* kInvalidOutputStep = "Invalid output time step. ";
inline constexpr const char* kInvalidOutputOffset = "Invalid output offset. ";
inline constexpr const char* kOffsetResetTail = "Output offset reset to simulation time step. ";
// A typo in one special-run box keeps that box's previous value and every
// other special-run choice.
inline constexpr const char* kInvalidRepeatTime =
    "Invalid driver repeat time. The previous value is kept.";
inline constexpr const char* kInvalidResetTime =
    "Invalid state variable reset time. The previous value is kept.";
inline constexpr const char* kInvalidSSCriteria =
    "Invalid steady state criteria. The previous value is kept.";
inline constexpr const char* kInvalidSSTime = "Invalid steady state time. The previous value is kept.";

// Two sentences of a message, the first ended by a point when it has none.
std::string JoinSentences(const std::string& first, const std::string& second);

// The integrator step must be positive: a step of zero or less would never
// advance the run. Throws EStepTooSmall(kTimeStepNotPositive) otherwise.
void CheckTimeStep(double h);

// Whole-number conversion of the boxes: optional blanks, optional sign, digits.
bool TryStrToInt(std::string_view s, int32_t& out);
// As above; throws EConvertError("'<s>' is not a valid integer value").
int32_t StrToInt(std::string_view s);

}  // namespace nuv
