// The NUVIV model as the shell sees it: one factory per revision.
#pragma once

#include <memory>

#include "model.h"

namespace nuv {

// Table capacities of the NUVIV programs (both revisions).
inline constexpr Capacities kNuvivCapacities{150, 75, 500, 500};

// The second revision (80 states, 14 drivers), linked into nuviv_r2.
std::unique_ptr<Model> MakeNuvivR2Model();

// The first revision (67 states, 12 drivers), linked into nuviv_r1.
std::unique_ptr<Model> MakeNuvivR1Model();

}  // namespace nuv
