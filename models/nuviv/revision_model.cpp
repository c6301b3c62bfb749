/*
 * Brackets a revision's own steps in a derivatives call: BeginCall fills w_ from the tables, and
 * FinishCall turns what w_ then holds into derivatives and stores it.
 */
#include "revision_model.h"

#include "equations.h"

namespace nuv::nuviv {

void LoadFromTables(const RevisionTables& t, const DerivCall& c, WorkingValues& w) {
  nuv::LoadFromTables(t.tables, c, w);
}

void StoreToTables(const RevisionTables& t, DerivCall& c, const WorkingValues& w) {
  // Here w.dt is the set of state derivatives, not a time step.
  nuv::StoreToTables(t.tables, c, w, w.dt);
}

void RevisionModel::BeginCall(DerivCall& c) {
  w_ = WorkingValues{};
  w_.rev = tables_.rev;
  LoadFromTables(tables_, c, w_);

  TotalDeposition(w_);
  NormaliseEfforts(w_);
  StoreSlots(tables_.efforts, w_, c.stat);

  ContinuousSteps(w_, c.time);
  c.dayofyear = w_.Jday;  // read by the yearly output rule
}

void RevisionModel::FinishCall(DerivCall& c) {
  // Must precede the store, which reads the derivatives from w_.dt.
  ComputeStateDerivatives(w_);
  StoreToTables(tables_, c, w_);
}

}  // namespace nuv::nuviv
