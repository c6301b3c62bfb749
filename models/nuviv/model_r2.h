// The derivatives routine of the second revision of NUVIV: it loads the working
// values from the tables, runs the shared steps of equations.h, and stores the
// states, processes, calibrated parameters and free accumulators back.
#pragma once

#include "revision_model.h"

namespace nuv::nuviv::r2 {

class NuvivModel : public RevisionModel {
 public:
  NuvivModel();
  std::unique_ptr<Model> Clone() const override { return std::make_unique<NuvivModel>(*this); }
  void Define(ModelData& md) override;
  void Derivs(DerivCall& c) override;
};

// Table access of this revision, exposed for the tests of the load and store mapping.
void LoadWorkingValues(const DerivCall& c, WorkingValues& w);
void StoreStatesAndProcesses(DerivCall& c, const WorkingValues& w);

}  // namespace nuv::nuviv::r2
