// The session the windows work on: the program's session with the marks the
// main window keeps between the user's steps. Only the windows read and set
// these marks; the engine and the command line know nothing of them.
#pragma once

#include "session.h"

namespace nuv {

struct WindowMarks {
  // The three files are named and the stop time lies after the start time:
  // the refresh rule has enabled Run.
  bool ReadyToRun = false;
  // There is an output to show: Chart and Table are enabled.
  bool OutputAvailable = false;
  // The parameters were edited since the parameter file was last read or written.
  bool ParamsChanged = false;
  // The parameter file, or the driver file, was made by the window (it did not
  // exist when chosen) and holds no values of the user's yet.
  bool NewParamFile = false;
  bool NewDriverFile = false;
};

struct WindowSession : Session, WindowMarks {
  using Session::Session;
};

}  // namespace nuv
