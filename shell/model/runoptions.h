// Run, output and time-step settings, and the run's time values.
#pragma once

#include <cstdint>

namespace nuv {

struct TRunOptions {
  bool NormalRun = true;
  double TimeStep = 1;
  double DiscreteStep = 1;
  bool RepeatDrivers = false;
  int32_t RepeatDriveTime = 0;
  bool ResetStates = false;
  int32_t ResetStateTime = 0;
  bool RunToSS = false;
  double SSCriteria = 0;
  int32_t SSTime = 0;
  bool HoldStatesConstant = false;
  double OutputTimeStep = 1;
  double OutputOffset = 0;
  bool OutEndOfRunOnly = false;
  bool OutputAnnual = false;  // nuviv programs only
  double OutputDayOfYear = 0;
  bool AppendOutput = false;
  int32_t ErrorMult = 1;

  bool operator==(const TRunOptions&) const = default;
};

// The options dialog's three copies: the current one every reader uses, the copy
// saved when the dialog opens (restored by Cancel) and the defaults.
struct RunOptionsSet {
  TRunOptions current;
  TRunOptions saved;
  TRunOptions defaults;
};

// The main window's time values.
struct RunTimes {
  double StartTime = 1;
  double StopTime = 2;
  double PresentTime = 1;
  double RunTime = 0;
};

}  // namespace nuv
