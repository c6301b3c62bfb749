/*
 * Builds the first revision's slot tables at compile time from the shared quantity lists and wraps
 * them in a model object. The same kTables serves the base class and the two free load and store
 * functions, so both follow one mapping. A derivatives call runs on the working values w_:
 * BeginCall first, then the discrete step when asked for, then FinishCall.
 */
#include "model_r1.h"

#include "equations.h"
#include "nuviv.h"
#include "vocabulary.h"

namespace nuv::nuviv::r1 {

namespace {

// FIRST selects the list entries tagged Both or First, in list order. That leaves 12 drivers here,
// since OTS1 and OTS2 are tagged Second.
constexpr Slot kDrivers[] = {NUVIV_DRIVERS(NUVIV_DRIVER_SLOT, FIRST)};
constexpr StateSlot kStates[] = {NUVIV_STATES(NUVIV_STATE_SLOT, FIRST)};
constexpr Slot kParams[] = {NUVIV_PARAMS(NUVIV_PARAM_SLOT, FIRST)};
constexpr Slot kProcesses[] = {NUVIV_PROCESSES(NUVIV_PROCESS_SLOT, FIRST)};
// Takes no revision argument, unlike the four tables above, so the effort states listed have to
// exist in this revision.
constexpr Slot kEfforts[] = {NUVIV_EFFORT_STATES(NUVIV_STATE_VALUE_SLOT)};
// Revision::kFirst has to agree with the FIRST passed to the lists above; the two are written
// separately and nothing on this line ties them together.
constexpr RevisionTables kTables{Revision::kFirst, {kDrivers, kStates, kParams, kProcesses}, kEfforts};
// Stops the build if the tables and this revision's four counts do not pass CoversTables, so a
// mismatch shows up before a model runs.
static_assert(CoversTables(kTables.tables, kNumStates, kNumDrivers, kNumParams, kNumModelProcesses));

}  // namespace

void LoadWorkingValues(const DerivCall& c, WorkingValues& w) { LoadFromTables(kTables, c, w); }

void StoreStatesAndProcesses(DerivCall& c, const WorkingValues& w) { StoreToTables(kTables, c, w); }

// kTables is a compile-time constant, so it is ready even if a model is built during static
// initialization.
NuvivModel::NuvivModel() : RevisionModel(kTables) {}

void NuvivModel::Define(ModelData& md) { DefineModel(md); }

void NuvivModel::Derivs(DerivCall& c) {
  BeginCall(c);
  // Works on w_ and not on the tables, so it has to stay between BeginCall and FinishCall for its
  // results to be stored.
  if (c.discrete) DiscreteWaterAndDegreeDays(w_, c.options.DiscreteStep);
  FinishCall(c);
}

}  // namespace nuv::nuviv::r1

namespace nuv {
std::unique_ptr<Model> MakeNuvivR1Model() { return std::make_unique<nuviv::r1::NuvivModel>(); }
}  // namespace nuv
