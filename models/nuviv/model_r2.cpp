/*
 * Builds the second revision's slot tables from the shared quantity lists and runs its derivatives
 * call on the working values w_. On top of the load, discrete step and finish, a discrete call may
 * calibrate parameters, which are then written back to the parameter table. Each call ends by
 * setting the rates of two accumulators, cum1 and cum2, whose sources are picked at run time by
 * the parameters CP1 and CP2. Those sources are read from the tables, not from w_, so this comes
 * last.
 */
#include "model_r2.h"

#include <cmath>

#include "equations.h"
#include "nuviv.h"
#include "vocabulary.h"

namespace nuv::nuviv::r2 {

namespace {

// SECOND keeps the entries tagged Both or Second, so OTS1 and OTS2 follow the 12 shared drivers.
constexpr Slot kDrivers[] = {NUVIV_DRIVERS(NUVIV_DRIVER_SLOT, SECOND)};
constexpr StateSlot kStates[] = {NUVIV_STATES(NUVIV_STATE_SLOT, SECOND)};
constexpr Slot kParams[] = {NUVIV_PARAMS(NUVIV_PARAM_SLOT, SECOND)};
constexpr Slot kProcesses[] = {NUVIV_PROCESSES(NUVIV_PROCESS_SLOT, SECOND)};
constexpr Slot kEfforts[] = {NUVIV_EFFORT_STATES(NUVIV_STATE_VALUE_SLOT)};
// Revision::kSecond has to match the SECOND used in the lists above, as the enumerator and the
// macro argument are given independently.
constexpr RevisionTables kTables{Revision::kSecond, {kDrivers, kStates, kParams, kProcesses}, kEfforts};
// A disagreement between these tables and the revision's counts is a build error, not a wrong
// index at run time.
static_assert(CoversTables(kTables.tables, kNumStates, kNumDrivers, kNumParams, kNumModelProcesses));

// Copies just the parameters named in NUVIV_CALIBRATED_PARAMS from the working values to the
// table; other parameters keep their table values.
void StoreCalibratedParameters(paramarray& par, const WorkingValues& w) {
// One token serves as both the index in pa and the member of w, so a listed parameter needs the
// same spelling in both.
#define NUVIV_STORE(s) par[pa::s].value = w.s;
  NUVIV_CALIBRATED_PARAMS(NUVIV_STORE)
#undef NUVIV_STORE
}

// The value a free accumulator's selector points at: model processes 1..164
// for selectors below 164.5, drivers 1..14 for 165..178; 0 anywhere else.
double AccumulatorSource(const DerivCall& c, double selector) {
  // Selectors are real-valued parameters and are cut down to whole numbers, not rounded: 25.9
  // picks process 25. The bound of 164.5 lets 164.4 still pick process 164, while values from
  // 164.5 up to 165 pick nothing.
  if (selector < 164.5) {
    // Without this test a selector of 0 would read entry kNumStates, which is the last state's
    // derivative and not a model process.
    if (!(selector >= 1)) return 0;
    // The state derivatives fill the first kNumStates entries. With 80 states, selector 1 reads
    // entry 81 (Ta) and selector 25 reads entry 105 (UC).
    return c.proc[kNumStates + static_cast<int>(std::trunc(selector))].value;
  }
  // Subtracting 164 makes the driver index start at 1: 165 gives driver 1 (ISW) and 178 gives
  // driver 14 (OTS2). With 14 drivers the range ends just below 179, so 178.9 still picks driver
  // 14.
  if (selector >= 165 && selector < 165 + kNumDrivers)
    return c.drive[static_cast<int>(std::trunc(selector - 164))].value;
  // Also reached by a selector that is not a number, because every comparison with it is false.
  return 0;
}

// Sets rates and not totals: the chosen source becomes the derivative of the accumulator. A source
// of 0 therefore leaves the accumulated value standing still.
void FreeAccumulators(DerivCall& c, const WorkingValues& w) {
  // A held state is skipped, so its rate is not touched here.
  if (!Held(c, st::cum1)) Rate(c, st::cum1) = AccumulatorSource(c, w.CP1);
  if (!Held(c, st::cum2)) Rate(c, st::cum2) = AccumulatorSource(c, w.CP2);
}

}  // namespace

void LoadWorkingValues(const DerivCall& c, WorkingValues& w) { LoadFromTables(kTables, c, w); }

void StoreStatesAndProcesses(DerivCall& c, const WorkingValues& w) { StoreToTables(kTables, c, w); }

NuvivModel::NuvivModel() : RevisionModel(kTables) {}

void NuvivModel::Define(ModelData& md) { DefineModel(md); }

void NuvivModel::Derivs(DerivCall& c) {
  BeginCall(c);
  if (c.discrete) {
    // The calibrated values are in w_, so they are copied to c.par when the calibration reports
    // true; otherwise the parameter table stays as it is. This runs before the water and
    // degree-day step, which works on the same w_.
    if (YearEndCalibration(w_)) StoreCalibratedParameters(c.par, w_);
    DiscreteWaterAndDegreeDays(w_, c.options.DiscreteStep);
  }
  FinishCall(c);
  // Has to follow FinishCall, because the selected process is read from c.proc and not from w_.
  // Run earlier, it could pick up values that do not belong to this call.
  FreeAccumulators(c, w_);
}

}  // namespace nuv::nuviv::r2

namespace nuv {
std::unique_ptr<Model> MakeNuvivR2Model() { return std::make_unique<nuviv::r2::NuvivModel>(); }
}  // namespace nuv
