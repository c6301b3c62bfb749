/*
 * Assembles a session from model tables, run set-up and run context, and routes its file and model
 * calls by the form or dialect that the program's variant selects. The three bases are built in
 * that order, because the context is sized from the variant and the model's capacities. Parameter,
 * driver and evaluation calls then all work on the same tables in md.
 */
#include "session.h"

#include "paramfile.h"

namespace nuv {

namespace {
// Shared by every new context as its first dialogs target, so the pointer is valid before a caller
// sets another. Sessions do not own it.
SilentDialogs gSilent;
}

// The separator decides first; the width matters only for blank-separated files, where anything
// but 20 means Blank25.
DriverForm DriverFormOf(const ShellVariant& v) {
  if (v.driverSeparator == DriverSeparator::Comma) return DriverForm::Comma;
  return v.fileWidth == 20 ? DriverForm::Blank20 : DriverForm::Blank25;
}

OutputForm OutputFormOf(const ShellVariant& v) {
  OutputForm f;
  f.width = v.fileWidth;
  f.includeDerived = v.outputAllProcesses;
  return f;
}

// Relies on the members' declaration order: the model must exist before its capacities can size
// md.
ModelState::ModelState(const ProgramInfo& p) : program(p), model(p.makeModel()), md(model->capacities()) {}

// The model is held by a unique_ptr, so it has to be cloned. The source must still hold one; a
// moved-from state does not.
ModelState::ModelState(const ModelState& o)
    : program(o.program), model(o.model->Clone()), md(o.md), TotalResidual(o.TotalResidual) {}

ModelState& ModelState::operator=(const ModelState& o) {
  if (this != &o) {
    program = o.program;
    model = o.model->Clone();
    md = o.md;
    TotalResidual = o.TotalResidual;
  }
  return *this;
}

RunSetup::RunSetup(const ProgramInfo& p) : variant(p.variant), outputForm(OutputFormOf(p.variant)) {
  times.StartTime = variant.startTime;
  times.PresentTime = variant.startTime;
}

RunContext::RunContext(const ShellVariant& variant, const Capacities& caps)
    : drivers(DriverFormOf(variant), caps.drivers), SavedStates(caps.states), dialogs(&gSilent) {}

Session::Session(const ProgramInfo& p) : ModelState(p), RunSetup(p), RunContext(variant, md.caps) {}

Session::Session(const ModelState& state, const RunSetup& setup)
    : ModelState(state), RunSetup(setup), RunContext(variant, md.caps) {
  drivers.FillRowsFrom(md.drive);
}

// The reader's rows are filled from md.drive, so this has to follow the model's definition and be
// repeated whenever the definition runs again.
void Session::Define() {
  model->Define(md);
  drivers.FillRowsFrom(md.drive);
}

// Only the dialect with marks carries TotalResidual; the species reader leaves it untouched.
bool Session::ReadParams(const std::string& fileName) {
  const auto& d = md.ModelDef;
  if (variant.paramDialect == ParamDialect::WithMarks)
    return ReadParamFile(fileName, d.numparams, md.par, TotalResidual, md.stat, d.numstates, d);
  switch (ReadSpeciesParamFile(fileName, d.numparams, md.par, md.stat, d.numstates, d)) {
    case SpeciesParRead::Read: return true;
    // A file that had to be created counts as success, just like one that was read.
    case SpeciesParRead::Created: return true;
    case SpeciesParRead::Mismatch:
      dialogs->Error(kSpeciesVersionMismatch);
      parFileName.clear();
      return false;
  }
  return false;
}

void Session::WriteParams(const std::string& fileName) {
  const auto& d = md.ModelDef;
  if (variant.paramDialect == ParamDialect::ValuesOnly)
    WriteSpeciesParamFile(fileName, d.numparams, md.par, md.stat, d.numstates, d);
  else
    WriteParamFile(fileName, d.numparams, md.par, TotalResidual, md.stat, d.numstates, d);
}

// The zeros go into the session's own driver table and stay there afterwards. The session's own
// reader does the writing, so it is closed on both paths, also when the line fails, before the
// error is passed on.
void Session::CreateDriverFile(const std::string& fileName) {
  const int nd = md.ModelDef.numdrivers;
  for (int k = 1; k <= nd; ++k) md.drive[k].value = 0;
  drivers.Open(fileName, nd, md.drive, md.ModelDef, true);
  try {
    drivers.WriteLine(times.RunTime, nd, md.drive);
  } catch (...) {
    drivers.Close();
    throw;
  }
  drivers.Close();
}

void Session::OpenDriverFile(DriverFile& file, const paramarray& drive, Dialogs& told) {
  if (!file.Open(drvFileName, md.ModelDef.numdrivers, drive, md.ModelDef, false))
    told.Error(kDriverFileMissing);
}

void GuardRunOutput(const Session& s, OutputLock& lock) {
  const TRunOptions& o = s.options.current;
  const OutputTarget target{s.outFileName, s.parFileName, s.drvFileName,
                            o.AppendOutput && s.variant.runLoop != RunLoop::Simple, s.OutputLimit};
  GuardOutputTarget(target, s.md, s.outputForm, s.times, o, s.variant, lock);
}

void Session::Evaluate(double time, double drivertime, bool discrete) {
  // The values are matched by position. time and drivertime are neighbours of the same type, so
  // swapping them would still compile.
  DerivCall c{md.drive, md.par, md.stat, time, drivertime, md.proc, discrete,
              options.current, md.ModelDef, md.dayofyear};
  EvaluateModel(*model, c);
}

}  // namespace nuv
