// A small model for the shell's own tests: logistic growth of a plant pool fed
// by a driver, litter into a soil pool, decomposition, and an accumulator of
// decomposed carbon. Tests can replace the derivatives with their own function.
#pragma once

#include <functional>

#include "model.h"

namespace nuv::testing {

// Table capacities of the test model: those of the largest program.
inline constexpr Capacities kTestCapacities{150, 75, 500, 500};

class TestModel : public Model {
 public:
  Capacities capacities() const override { return kTestCapacities; }
  // The copy keeps the hook and the call counters.
  std::unique_ptr<Model> Clone() const override { return std::make_unique<TestModel>(*this); }
  // 2 drivers (temp, input), 3 states (P, S, A), 4 model processes, 5 parameters.
  void Define(ModelData& md) override;
  void Derivs(DerivCall& c) override;

  // When set, replaces the equations (after the standard ones have run).
  std::function<void(DerivCall&)> hook;
  int discreteCalls = 0;
  int calls = 0;
};

// Default parameter values of the test model: r, K, kl, kd, q10.
void SetTestValues(ModelData& md);

// Makes the model's states linear in three of its parameters, for checks
// against closed-form least squares and posteriors: P' = r, S' = 10·kl and
// A' = 1 + 1e-8·kd, so that P = P0 + r·(t − t0), S = S0 + 10·kl·(t − t0) and
// A hardly moves with kd. The other parameters have no effect.
void UseLinearResponse(TestModel& model);

}  // namespace nuv::testing
