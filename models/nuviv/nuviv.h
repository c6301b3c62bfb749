// The NUVIV model as the shell sees it: one factory per revision.
#pragma once

#include <memory>

#include "model.h"

namespace nuv {

// The second revision (80 states, 14 drivers), linked into nuviv_r2.
std::unique_ptr<Model> MakeNuvivR2Model();

}  // namespace nuv
