/*
 * Validates run settings by throwing on the first bad value, and converts text to 32-bit integers.
 * The checks hold no state and simply return when a value passes. TryStrToInt does the parsing and
 * reports failure through its result, while StrToInt wraps it and throws instead.
 */
#include "optionchecks.h"

#include <cctype>
#include <cmath>
#include <limits>

#include "stypes.h"

namespace nuv {

void CheckTimeStep(double h) {
  // Written as !(h > 0) so that NaN, which fails every comparison, is rejected too.
  if (!(h > 0) || !std::isfinite(h)) throw EStepTooSmall(kTimeStepNotPositive);
}

void CheckTimeStep(double h, double runLength) {
  CheckTimeStep(h);
  if (h > runLength) throw EStepTooLarge(kTimeStepTooLong);
}

void CheckFinite(double v, std::string_view text) {
  if (!std::isfinite(v)) throw EConvertError("'" + std::string(text.substr(0, 40)) + "' is not a finite number");
}

void CheckErrorMult(long long m) {
  if (m < 1 || m > std::numeric_limits<int32_t>::max()) throw Exception(kErrorMultRange);
}

void CheckDayOfYear(double day) {
  if (!(day >= 1 && day <= 366)) throw Exception(kDayOfYearRange);
}

void CheckSSPercent(double percent) {
  if (!(percent >= 0) || !std::isfinite(percent)) throw Exception(kSSCriteriaRange);
}

// A period whose switch is off is not looked at, so it may stay zero.
void CheckSpecialRunPeriods(const TRunOptions& o) {
  if (o.RepeatDrivers && o.RepeatDriveTime <= 0) throw Exception(kRepeatTimeZero);
  if (o.ResetStates && o.ResetStateTime <= 0) throw Exception(kResetTimeZero);
  if (o.RunToSS && o.SSTime <= 0) throw Exception(kSSTimeZero);
}

bool TryStrToInt(std::string_view s, int32_t& out) {
  size_t i = 0, n = s.size();
  while (i < n && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  while (n > i && std::isspace(static_cast<unsigned char>(s[n - 1]))) --n;
  bool negative = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // Empty text, blanks alone or a lone sign end here, with out untouched.
  if (i == n) return false;
  int64_t v = 0;
  for (; i < n; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    v = v * 10 + (s[i] - '0');
    // Lets 2147483648 through so that -2147483648 can still be formed; stopping here also keeps v
    // from overflowing on long digit strings.
    if (v > int64_t{std::numeric_limits<int32_t>::max()} + 1) return false;
  }
  if (negative) v = -v;
  if (v > std::numeric_limits<int32_t>::max() || v < std::numeric_limits<int32_t>::min())
    return false;
  out = static_cast<int32_t>(v);
  return true;
}

int32_t StrToInt(std::string_view s) {
  int32_t v = 0;
  if (!TryStrToInt(s, v))
    throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
  return v;
}

std::string JoinSentences(const std::string& first, const std::string& second) {
  std::string t = first;
  while (!t.empty() && t.back() == ' ') t.pop_back();
  // Blanks are already trimmed, so "Bad. " and "Kept." give "Bad. Kept."
  if (t.empty()) return second;
  if (t.back() != '.' && t.back() != '!' && t.back() != '?') t += '.';
  return t + " " + second;
}

}  // namespace nuv
