// The derivatives routine of the first revision of NUVIV: it loads the working
// values from its tables, runs the shared steps of equations.h with the first
// revision's formulas, and stores the states and processes back. This revision
// has no year-end calibration and no free accumulators.
#pragma once

#include "revision_model.h"

namespace nuv::nuviv::r1 {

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

}  // namespace nuv::nuviv::r1
