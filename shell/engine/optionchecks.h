// The checks of the run settings that the options dialog and the command line
// share, beside the step checks (stepchecks.h): every value finite and in its
// range, periods of special runs above zero, and whole-number boxes. Each check
// throws with a message that names the setting.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runoptions.h"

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

inline constexpr const char* kTimeStepTooLong =
    "Integrator time step is greater than run length. Time step not changed. ";
inline constexpr const char* kErrorMultRange =
    "Error multiplier must be a whole number from 1 to 2147483647. ";
inline constexpr const char* kDayOfYearRange = "Day of year must be a number from 1 to 366. ";
inline constexpr const char* kSSCriteriaRange =
    "Percent error at steady state must be a number of 0 or more. ";
inline constexpr const char* kRepeatTimeZero = "Driver repeat time must be greater than zero. ";
inline constexpr const char* kResetTimeZero = "State variable reset time must be greater than zero. ";
inline constexpr const char* kSSTimeZero = "Time to check steady state must be greater than zero. ";

// The integrator step must be finite and positive (a step of zero or less would
// never advance the run) and, given the run length, no longer than the run.
// Throws EStepTooSmall(kTimeStepNotPositive) or EStepTooLarge(kTimeStepTooLong).
void CheckTimeStep(double h);
void CheckTimeStep(double h, double runLength);

// A finite number, else EConvertError("'<text>' is not a finite number").
void CheckFinite(double v, std::string_view text);

// Range checks; each throws Exception with its message above.
void CheckErrorMult(long long m);
void CheckDayOfYear(double day);
void CheckSSPercent(double percent);

// A special run whose switch is on needs a period above zero (else every step
// divides by zero): Exception naming the setting.
void CheckSpecialRunPeriods(const TRunOptions& o);

// Whole-number conversion of the boxes: optional blanks, optional sign, digits.
bool TryStrToInt(std::string_view s, int32_t& out);
// As above; throws EConvertError("'<s>' is not a valid integer value").
int32_t StrToInt(std::string_view s);

}  // namespace nuv
