// The program-wide state of one program: its model and tables, the run settings
// and times, the three file names and the main window's marks. The windows and
// the command line both work on one Session.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "dialogs.h"
#include "driverfile.h"
#include "model.h"
#include "outputfile.h"
#include "outputguard.h"
#include "runoptions.h"
#include "stypes.h"
#include "variant.h"

namespace nuv {

struct Session {
  explicit Session(const ProgramInfo& program);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  ProgramInfo program;
  ShellVariant variant;
  std::unique_ptr<Model> model;
  ModelData md;
  RunOptionsSet options;
  RunTimes times;

  std::string parFileName, drvFileName, outFileName;
  double TotalResidual = 0;
  statearray SavedStates;
  DriverFile drivers;
  OutputForm outputForm;
  // The most bytes a run may write to its output file (0: no limit, nor a
  // check of the free space).
  double OutputLimit = kDefaultOutputLimit;

  bool ReadyToRun = false;
  bool OutputAvailable = false;
  bool ParamsChanged = false;
  bool NewParamFile = false;
  bool NewDriverFile = false;
  std::atomic<bool> CancelRun{false};

  // Where messages of the core go (the driver reader's missing-file box, the
  // nuvspecies parameter reader's version box). Never null.
  Dialogs* dialogs;

  // nuvspecies: the time step entered on the main window.
  double& TimeStep() { return options.current.TimeStep; }

  // Runs the definition routine (for nuvspecies with the model's species count)
  // and fills the driver reader's rows from the driver table.
  void Define();

  // Reads / writes the parameter file in the program's dialect. Both clear ParamsChanged.
  // The nuvspecies reader's Created/Mismatch cases come back as its result.
  bool ReadParams(const std::string& fileName);
  void WriteParams(const std::string& fileName);

  // Opens the driver file for reading into `file`. A missing file is told
  // through `told` and the reader stays closed, so that later reads fail.
  void OpenDriverFile(DriverFile& file, const paramarray& drive, Dialogs& told);

  // Creates a new driver file: every driver 0, header and one row at RunTime.
  void CreateDriverFile(const std::string& fileName);

  // Calls the derivatives routine on the global tables.
  void Evaluate(double time, double drivertime, bool discrete);
};

// The output file checks of a run (GuardOutputTarget) with the session's
// files and settings; the run controller calls it right before opening the output.
void GuardRunOutput(const Session& s, OutputLock& lock);

DriverForm DriverFormOf(const ShellVariant& v);
OutputForm OutputFormOf(const ShellVariant& v);

}  // namespace nuv
