// The run-setting checks the options dialog and the command line share.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "optionchecks.h"
#include "stypes.h"

namespace nuv {
namespace {

// Infinity is greater than 0, so a plain sign test would accept it as a step or a percentage.
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(OptionChecks, RefuseWhatWouldStallOrBreakARun) {
  // What each check refuses, and the message it gives.
  struct Case {
    const char* name;
    // Held as a function so that the check runs, and throws, inside the loop rather than while the
    // table is built.
    std::function<void()> check;
    const char* message;  // nullptr: accepted
  };
  // The limits themselves are accepted: a step of 10 in a run of 10, day 366, 0 percent. NaN
  // compares false with everything, so a check that only asked whether the step is <= 0 would let
  // it through. The LL multiplier is one more than a 32-bit int holds.
  const Case cases[] = {
      {"step 1", [] { CheckTimeStep(1); }, nullptr},
      {"step 0", [] { CheckTimeStep(0); }, kTimeStepNotPositive},
      {"step -1", [] { CheckTimeStep(-1); }, kTimeStepNotPositive},
      {"step NaN", [] { CheckTimeStep(std::nan("")); }, kTimeStepNotPositive},
      {"step inf", [] { CheckTimeStep(kInf); }, kTimeStepNotPositive},
      {"step = run length", [] { CheckTimeStep(10, 10); }, nullptr},
      {"step over run length", [] { CheckTimeStep(11, 10); }, kTimeStepTooLong},
      {"error multiplier 1", [] { CheckErrorMult(1); }, nullptr},
      {"error multiplier 0", [] { CheckErrorMult(0); }, kErrorMultRange},
      {"error multiplier 2^31", [] { CheckErrorMult(2147483648LL); }, kErrorMultRange},
      {"day 366", [] { CheckDayOfYear(366); }, nullptr},
      {"day 0.5", [] { CheckDayOfYear(0.5); }, kDayOfYearRange},
      {"day NaN", [] { CheckDayOfYear(std::nan("")); }, kDayOfYearRange},
      {"steady 0 %", [] { CheckSSPercent(0); }, nullptr},
      {"steady -1 %", [] { CheckSSPercent(-1); }, kSSCriteriaRange},
      {"steady inf %", [] { CheckSSPercent(kInf); }, kSSCriteriaRange},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.message) {
      EXPECT_NO_THROW(c.check());
      continue;
    }
    try {
      c.check();
      // ADD_FAILURE records the failure without throwing, so the remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
      // Made a std::string so that the texts are compared, not two char pointers.
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(OptionChecks, ASpecialRunNeedsAPeriodOnlyWhenItIsOn) {
  struct Case {
    bool repeat, reset, steady;
    double period;
    const char* message;
  };
  // The first case has a period of 0 with every rule off and must pass; the same 0 is refused once
  // repeat or steady state is on.
  const Case cases[] = {
      {false, false, false, 0, nullptr}, {true, false, false, 365, nullptr},
      {true, false, false, 0, kRepeatTimeZero}, {false, true, false, -1, kResetTimeZero},
      {false, false, true, 0, kSSTimeZero},
  };
  for (const Case& c : cases) {
    TRunOptions o;
    o.RepeatDrivers = c.repeat;
    o.ResetStates = c.reset;
    o.RunToSS = c.steady;
    // All three periods get the same value, so only the flag that is on can decide which message
    // comes back.
    o.RepeatDriveTime = o.ResetStateTime = o.SSTime = static_cast<int32_t>(c.period);
    if (!c.message) {
      EXPECT_NO_THROW(CheckSpecialRunPeriods(o));
      continue;
    }
    try {
      CheckSpecialRunPeriods(o);
      ADD_FAILURE() << c.message << " not given";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(OptionChecks, WholeNumbersOfTheBoxes) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  };
  // Blanks around the number are dropped, but one between sign and digits is refused. 4294967297
  // is 2^32 + 1 and would become 1 if cut to 32 bits, so the range has to be tested before
  // narrowing.
  const Case cases[] = {{"42", true, 42},          {" -7 ", true, -7},         {"+3", true, 3},
                        {"2147483647", true, 2147483647}, {"-2147483648", true, -2147483647 - 1},
                        {"2147483648", false, 0},  {"4294967297", false, 0},   {"1.5", false, 0},
                        {"", false, 0},            {"12a", false, 0},          {"- 1", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int32_t v = 0;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok);
    // The value matters only on success; for refused text the throwing form, StrToInt, must fail
    // as well.
    if (c.ok) EXPECT_EQ(v, c.value);
    else EXPECT_THROW(StrToInt(c.text), EConvertError);
  }
}

}  // namespace
}  // namespace nuv
