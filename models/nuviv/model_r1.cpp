#include "model_r1.h"

#include "equations.h"
#include "nuviv.h"
#include "vocabulary_r1.h"

namespace nuv::nuviv::r1 {

namespace {

constexpr Slot kDrivers[] = {NUVIV_R1_DRIVERS(NUVIV_DRIVER_SLOT)};
constexpr StateSlot kStates[] = {NUVIV_R1_STATES(NUVIV_STATE_SLOT)};
constexpr Slot kParams[] = {NUVIV_R1_PARAMS(NUVIV_PARAM_SLOT)};
constexpr Slot kProcesses[] = {NUVIV_R1_PROCESSES(NUVIV_PROCESS_SLOT)};
constexpr Slot kEfforts[] = {NUVIV_EFFORT_STATES(NUVIV_STATE_VALUE_SLOT)};
constexpr RevisionTables kTables{Revision::kFirst, {kDrivers, kStates, kParams, kProcesses}, kEfforts};
static_assert(CoversTables(kTables.tables, kNumStates, kNumDrivers, kNumParams, kNumModelProcesses));

}  // namespace

void LoadWorkingValues(const DerivCall& c, WorkingValues& w) { LoadFromTables(kTables, c, w); }

void StoreStatesAndProcesses(DerivCall& c, const WorkingValues& w) { StoreToTables(kTables, c, w); }

NuvivModel::NuvivModel() : RevisionModel(kTables) {}

void NuvivModel::Define(ModelData& md) { DefineModel(md); }

void NuvivModel::Derivs(DerivCall& c) {
  BeginCall(c);
  if (c.discrete) DiscreteWaterAndDegreeDays(w_, c.options.DiscreteStep);
  FinishCall(c);
}

}  // namespace nuv::nuviv::r1

namespace nuv {
std::unique_ptr<Model> MakeNuvivR1Model() { return std::make_unique<nuviv::r1::NuvivModel>(); }
}  // namespace nuv
