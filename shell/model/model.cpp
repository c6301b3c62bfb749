/*
 * Runs the model's derivatives routine and turns the floating-point flags it raised into
 * exceptions. EvaluateModel clears the flags before the call, whereas the wrapper tests whatever
 * has gathered since the integrator cleared them, or skips the test when told to.
 */
#include "model.h"

#include "fpcheck.h"

namespace nuv {

void EvaluateModel(Model& model, DerivCall& c) {
  ClearFpFlags();
  try {
    model.Derivs(c);
  } catch (...) {
    // Flags left by the failed call could otherwise be charged to a later evaluation that tests
    // without clearing.
    ClearFpFlags();
    throw;
  }
  RaiseFpFlags();
}

DerivativeWrapper::DerivativeWrapper(ModelData& md, Model& model, const TRunOptions& options)
    : md_(md),
      model_(model),
      options_(options),
      stat_(md.stat),
      proc_(md.caps.processes),
      takesVectors_(model.TakesIntegratorVectors()) {}

void DerivativeWrapper::BeginStep() {
  // Only the marks: every evaluation puts its own values in (or reads y).
  for (int k = 1; k <= md_.ModelDef.numstates; ++k) {
    stat_[k].holdconstant = md_.stat[k].holdconstant;
    stat_[k].reset = md_.stat[k].reset;
  }
}

void DerivativeWrapper::operator()(const double* y, double x, double drivertime, double* dydx) {
  DerivCall c{md_.drive, md_.par, stat_, x, drivertime, proc_, false, options_, md_.ModelDef, md_.dayofyear};
  ++evaluations_;
  if (!testEach_ && takesVectors_) {
    c.y = y;
    c.dydx = dydx;
    model_.Derivs(c);
    return;
  }
  const int ns = md_.ModelDef.numstates;
  for (int k = 1; k <= ns; ++k) {
    stat_[k].value = y[k];
    proc_[k].value = 0;
  }
  if (!testEach_) {
    model_.Derivs(c);
    for (int k = 1; k <= ns; ++k) dydx[k] = proc_[k].value;
    return;
  }
  // Set before the call so that it stays true whether the model throws or the flag test does.
  lastFailed_ = true;
  try {
    model_.Derivs(c);
  } catch (...) {
    ClearFpFlags();
    throw;
  }
  RaiseFpFlags();
  lastFailed_ = false;
  for (int k = 1; k <= ns; ++k) dydx[k] = proc_[k].value;
}

}  // namespace nuv
