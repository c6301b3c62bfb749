#include "model_r1.h"

#include "equations.h"
#include "nuviv.h"
#include "table_order.h"
#include "vocabulary_r1.h"

namespace nuv::nuviv::r1 {

namespace {

// The symbol lists walk the tables entry by entry, in table order.
#define NUVIV_STATE_INDEX(s) st::s,
#define NUVIV_DRIVER_INDEX(s) dr::s,
#define NUVIV_PARAM_INDEX(s) pa::s,
#define NUVIV_PROCESS_INDEX(s) pr::s,
constexpr int kStateOrder[] = {NUVIV_R1_STATES(NUVIV_STATE_INDEX)};
constexpr int kDriverOrder[] = {NUVIV_R1_DRIVERS(NUVIV_DRIVER_INDEX)};
constexpr int kParamOrder[] = {NUVIV_R1_PARAMS(NUVIV_PARAM_INDEX)};
constexpr int kProcessOrder[] = {NUVIV_R1_PROCESSES(NUVIV_PROCESS_INDEX)};
#undef NUVIV_STATE_INDEX
#undef NUVIV_DRIVER_INDEX
#undef NUVIV_PARAM_INDEX
#undef NUVIV_PROCESS_INDEX
static_assert(InTableOrder(kStateOrder, 1, kNumStates));
static_assert(InTableOrder(kDriverOrder, 1, kNumDrivers));
static_assert(InTableOrder(kParamOrder, 1, kNumParams));
static_assert(InTableOrder(kProcessOrder, kNumStates + 1, kNumModelProcesses));

// The eight efforts go back into the state table as soon as they are normalised.
void StoreEfforts(statearray& stat, const WorkingValues& w) {
  stat[st::VC].value = w.VC;
  stat[st::VNH4].value = w.VNH4;
  stat[st::VNO3].value = w.VNO3;
  stat[st::VP].value = w.VP;
  stat[st::VW].value = w.VW;
  stat[st::VI].value = w.VI;
  stat[st::VNfix].value = w.VNfix;
  stat[st::VDON].value = w.VDON;
}

bool Held(const DerivCall& c, int k) {
  return c.options.HoldStatesConstant && c.stat[k].holdconstant;
}

}  // namespace

void LoadWorkingValues(const DerivCall& c, WorkingValues& w) {
#define NUVIV_LOAD_DRIVER(s) w.s = c.drive[dr::s].value;
#define NUVIV_LOAD_STATE(s) w.s = c.stat[st::s].value;
#define NUVIV_LOAD_PARAM(s) w.s = c.par[pa::s].value;
  NUVIV_R1_DRIVERS(NUVIV_LOAD_DRIVER)
  NUVIV_R1_STATES(NUVIV_LOAD_STATE)
  NUVIV_R1_PARAMS(NUVIV_LOAD_PARAM)
#undef NUVIV_LOAD_DRIVER
#undef NUVIV_LOAD_STATE
#undef NUVIV_LOAD_PARAM
}

void StoreStatesAndProcesses(DerivCall& c, const WorkingValues& w) {
  // Derivatives, with the hold rule; then the states; then the model processes.
#define NUVIV_STORE_DERIV(s) c.proc[st::s].value = Held(c, st::s) ? 0 : w.dt.s;
#define NUVIV_STORE_STATE(s) c.stat[st::s].value = w.s;
#define NUVIV_STORE_PROCESS(s) c.proc[pr::s].value = w.s;
  NUVIV_R1_STATES(NUVIV_STORE_DERIV)
  NUVIV_R1_STATES(NUVIV_STORE_STATE)
  NUVIV_R1_PROCESSES(NUVIV_STORE_PROCESS)
#undef NUVIV_STORE_DERIV
#undef NUVIV_STORE_STATE
#undef NUVIV_STORE_PROCESS
}

void NuvivModel::Define(ModelData& md) { DefineModel(md); }

void NuvivModel::Derivs(DerivCall& c) {
  w_ = WorkingValues{};  // nothing is kept from one call to the next
  w_.rev = Revision::kFirst;
  LoadWorkingValues(c, w_);

  TotalDeposition(w_);
  NormaliseEfforts(w_);
  StoreEfforts(c.stat, w_);

  ContinuousSteps(w_, c.time);
  c.dayofyear = w_.Jday;  // read by the yearly output rule

  if (c.discrete) DiscreteWaterAndDegreeDays(w_, c.options.DiscreteStep);

  ComputeStateDerivatives(w_);
  StoreStatesAndProcesses(c, w_);
}

}  // namespace nuv::nuviv::r1

namespace nuv {
std::unique_ptr<Model> MakeNuvivR1Model() { return std::make_unique<nuviv::r1::NuvivModel>(); }
}  // namespace nuv
