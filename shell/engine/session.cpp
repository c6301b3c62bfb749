#include "session.h"

#include "paramfile.h"

namespace nuv {

namespace {
SilentDialogs gSilent;
}

DriverForm DriverFormOf(const ShellVariant& v) {
  switch (v.generation) {
    case ShellGeneration::Nuv2005d: return DriverForm::Blank25;
    case ShellGeneration::Species: return DriverForm::Blank20;
    default: return DriverForm::Comma;
  }
}

OutputForm OutputFormOf(const ShellVariant& v) {
  OutputForm f;
  f.width = v.outputWidth();
  f.includeDerived = v.species();
  return f;
}

Session::Session(const ProgramInfo& p)
    : program(p),
      variant(p.variant),
      model(p.makeModel()),
      md(p.variant.caps),
      SavedStates(p.variant.caps.states),
      drivers(DriverFormOf(p.variant), p.variant.caps.drivers),
      outputForm(OutputFormOf(p.variant)),
      dialogs(&gSilent) {
  if (variant.species()) {
    times.StartTime = 0;
    times.StopTime = 2;
    times.PresentTime = 0;
  }
}

void Session::Define() {
  model->Define(md);
  drivers.FillRowsFrom(md.drive);
}

bool Session::ReadParams(const std::string& fileName) {
  ParamsChanged = false;
  const auto& d = md.ModelDef;
  if (!variant.species())
    return ReadParamFile(fileName, d.numparams, md.par, TotalResidual, md.stat, d.numstates, d);
  switch (ReadSpeciesParamFile(fileName, d.numparams, md.par, md.stat, d.numstates, d, *dialogs)) {
    case SpeciesParRead::Read: return true;
    case SpeciesParRead::Created: NewParamFile = true; return true;
    case SpeciesParRead::Mismatch: parFileName.clear(); return false;
  }
  return false;
}

void Session::WriteParams(const std::string& fileName) {
  const auto& d = md.ModelDef;
  if (variant.species())
    WriteSpeciesParamFile(fileName, d.numparams, md.par, md.stat, d.numstates, d);
  else
    WriteParamFile(fileName, d.numparams, md.par, TotalResidual, md.stat, d.numstates, d);
  ParamsChanged = false;
}

void Session::CreateDriverFile(const std::string& fileName) {
  const int nd = md.ModelDef.numdrivers;
  for (int k = 1; k <= nd; ++k) md.drive[k].value = 0;
  drivers.Open(fileName, nd, md.drive, md.ModelDef, true, *dialogs);
  try {
    drivers.WriteLine(times.RunTime, nd, md.drive);
  } catch (...) {
    drivers.Close();
    throw;
  }
  drivers.Close();
}

void GuardRunOutput(const Session& s, OutputLock& lock) {
  const TRunOptions& o = s.options.current;
  const OutputTarget target{s.outFileName, s.parFileName, s.drvFileName,
                            o.AppendOutput && !s.variant.species(), s.OutputLimit};
  GuardOutputTarget(target, s.md, s.outputForm, s.times, o, s.variant, lock);
}

void Session::Evaluate(double time, double drivertime, bool discrete) {
  DerivCall c{md.drive, md.par, md.stat, time, drivertime, md.proc, discrete,
              options.current, md.ModelDef, md.dayofyear};
  EvaluateModel(*model, c);
}

}  // namespace nuv
