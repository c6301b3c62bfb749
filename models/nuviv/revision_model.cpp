#include "revision_model.h"

#include "equations.h"

namespace nuv::nuviv {

void LoadFromTables(const RevisionTables& t, const DerivCall& c, WorkingValues& w) {
  for (const Slot& s : t.drivers) w.*s.value = c.drive[s.index].value;
  for (const StateSlot& s : t.states) w.*s.value = c.stat[s.index].value;
  for (const Slot& s : t.params) w.*s.value = c.par[s.index].value;
}

void StoreToTables(const RevisionTables& t, DerivCall& c, const WorkingValues& w) {
  for (const StateSlot& s : t.states) c.proc[s.index].value = Held(c, s.index) ? 0 : w.dt.*s.rate;
  for (const StateSlot& s : t.states) c.stat[s.index].value = w.*s.value;
  for (const Slot& s : t.processes) c.proc[s.index].value = w.*s.value;
}

void RevisionModel::BeginCall(DerivCall& c) {
  w_ = WorkingValues{};
  w_.rev = tables_.rev;
  LoadFromTables(tables_, c, w_);

  TotalDeposition(w_);
  NormaliseEfforts(w_);
  for (const Slot& s : tables_.efforts) c.stat[s.index].value = w_.*s.value;

  ContinuousSteps(w_, c.time);
  c.dayofyear = w_.Jday;  // read by the yearly output rule
}

void RevisionModel::FinishCall(DerivCall& c) {
  ComputeStateDerivatives(w_);
  StoreToTables(tables_, c, w_);
}

}  // namespace nuv::nuviv
