// A program's model state, run set-up and run context, and the session that
// holds one of each.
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

// The model and its tables: what a run starts from and changes. A copy is an
// independent model (the model object is cloned, its species count too), so a
// copy is how a batch worker, a fit's Jacobian or a script gets a run of its own.
struct ModelState {
  explicit ModelState(const ProgramInfo& program);
  ModelState(const ModelState& other);
  ModelState& operator=(const ModelState& other);
  ModelState(ModelState&&) noexcept = default;
  ModelState& operator=(ModelState&&) noexcept = default;

  ProgramInfo program;
  std::unique_ptr<Model> model;
  ModelData md;
  double TotalResidual = 0;
};

// What a run is set up with: the shell's capabilities, the run settings and
// times, the three file names and the output's form and limit. Plain values,
// cheap to copy; a run reads them and moves only the run time on.
struct RunSetup {
  explicit RunSetup(const ProgramInfo& program);

  ShellVariant variant;
  RunOptionsSet options;
  RunTimes times;
  std::string parFileName, drvFileName, outFileName;
  OutputForm outputForm;
  // The most bytes a run may write to its output file (0: no limit, nor a
  // check of the free space).
  double OutputLimit = kDefaultOutputLimit;

  // nuvspecies: the time step entered on the main window.
  double& TimeStep() { return options.current.TimeStep; }
};

// What a run needs while it goes, made afresh for each session: the driver
// reader, the states saved at the run's start, the cancel flag and where
// messages of the core go.
struct RunContext {
  RunContext(const ShellVariant& variant, const Capacities& caps);

  DriverFile drivers;
  statearray SavedStates;
  std::atomic<bool> CancelRun{false};
  // Where messages of the core go (the driver reader's missing-file box, the
  // nuvspecies parameter reader's version box). Never null.
  Dialogs* dialogs;
};

// One program's model, run set-up and run context. The windows and the
// command line both work on one Session (the windows add their marks to it:
// windowsession.h).
struct Session : ModelState, RunSetup, RunContext {
  explicit Session(const ProgramInfo& program);
  // A session of its own from a model state and a set-up (both copied); the
  // driver reader's rows are filled from the state's driver table.
  Session(const ModelState& state, const RunSetup& setup);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  ModelState& state() { return *this; }
  const ModelState& state() const { return *this; }
  RunSetup& setup() { return *this; }
  const RunSetup& setup() const { return *this; }

  // Runs the definition routine (for nuvspecies with the model's species count)
  // and fills the driver reader's rows from the driver table.
  void Define();

  // Reads / writes the parameter file in the program's dialect. Reading a file
  // of another version of the nuvspecies dialect is refused with the core's
  // box, clears the parameter file's name and returns false.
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
// files and settings; the output file's sink calls it right before opening the file.
void GuardRunOutput(const Session& s, OutputLock& lock);

DriverForm DriverFormOf(const ShellVariant& v);
OutputForm OutputFormOf(const ShellVariant& v);

}  // namespace nuv
