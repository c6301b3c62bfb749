#include "model.h"

#include "fpcheck.h"

namespace nuv {

void EvaluateModel(Model& model, DerivCall& c) {
  ClearFpFlags();
  try {
    model.Derivs(c);
  } catch (...) {
    ClearFpFlags();
    throw;
  }
  RaiseFpFlags();
}

DerivativeWrapper::DerivativeWrapper(ModelData& md, Model& model, const TRunOptions& options)
    : md_(md), model_(model), options_(options), stat_(md.stat), proc_(md.caps.processes) {}

void DerivativeWrapper::BeginStep() { CopyStateValues(md_.stat, stat_, md_.ModelDef.numstates); }

void DerivativeWrapper::operator()(const double* y, double x, double drivertime, double* dydx) {
  const int ns = md_.ModelDef.numstates;
  for (int k = 1; k <= ns; ++k) {
    stat_[k].value = y[k];
    proc_[k].value = 0;
  }
  DerivCall c{md_.drive, md_.par, stat_, x, drivertime, proc_, false, options_, md_.ModelDef, md_.dayofyear};
  ++evaluations_;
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
