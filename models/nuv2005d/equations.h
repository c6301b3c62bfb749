// The NUV2005 daily model: one soil layer, carbon and nitrogen in vegetation
// (active tissue and wood), detritus, ammonium and nitrate with sorption,
// microbial decomposition, nitrification, denitrification, dissolved organic
// matter, losses downslope and to the channel, a daily calendar with degree
// days, a yearly harvest and a set of cumulative flux states.
#pragma once

#include <memory>

#include "model.h"
#include "nuv2005d.h"
#include "quantities.h"

namespace nuv {

namespace nuv2005d {

#define NUV2005D_INDEX(s, ...) s,

// 1-based table entries named after the symbols: states (st), drivers (dr),
// model processes (pr) and parameters (pa). The derivative of state k is
// process k. kNone and kEnd bound each list.
namespace st {
enum : int { kNone = 0, NUV2005D_STATES(NUV2005D_INDEX) kEnd };
}  // namespace st

namespace dr {
enum : int { kNone = 0, NUV2005D_DRIVERS(NUV2005D_INDEX) kEnd };
}  // namespace dr

inline constexpr int kNumStates = st::kEnd - 1;
inline constexpr int kNumDrivers = dr::kEnd - 1;

namespace pr {
enum : int { kNone = kNumStates, NUV2005D_PROCESSES(NUV2005D_INDEX) kEnd };
}  // namespace pr

#undef NUV2005D_INDEX
#define NUV2005D_PARAM_INDEX(owner, s, ...) s,

namespace pa {
enum : int { kNone = 0, NUV2005D_PARAMS(NUV2005D_PARAM_INDEX) kEnd };
}  // namespace pa

#undef NUV2005D_PARAM_INDEX

inline constexpr int kNumProcesses = pr::kEnd - 1;
inline constexpr int kNumModelProcesses = kNumProcesses - kNumStates;
inline constexpr int kNumParameters = pa::kEnd - 1;

// The process that owns each parameter, in parameter order.
#define NUV2005D_PARAM_OWNER(owner, ...) pr::owner,
inline constexpr int kParameterOwners[kNumParameters] = {NUV2005D_PARAMS(NUV2005D_PARAM_OWNER)};
#undef NUV2005D_PARAM_OWNER

// Number of parameters owned by process p.
constexpr int ParameterCount(int p) {
  int n = 0;
  for (int owner : kParameterOwners) n += owner == p;
  return n;
}

// The parameters are grouped by owner in process order, so that the
// definition routine puts each at its place in the list: pa::s is the entry
// the parameter table gives it.
constexpr bool ParametersInProcessOrder() {
  for (int i = 1; i < kNumParameters; ++i)
    if (kParameterOwners[i] < kParameterOwners[i - 1]) return false;
  return true;
}
static_assert(ParametersInProcessOrder());

}  // namespace nuv2005d

class Nuv2005dModel : public Model {
 public:
  Capacities capacities() const override { return kNuv2005dCapacities; }
  std::unique_ptr<Model> Clone() const override { return std::make_unique<Nuv2005dModel>(*this); }
  void Define(ModelData& md) override;
  void Derivs(DerivCall& c) override;
  bool TakesIntegratorVectors() const override { return true; }
};

}  // namespace nuv
