// The multi-species NUV model as a program binds it: its table capacities and
// its factory.
#pragma once

#include <memory>

#include "model.h"

namespace nuv {

// Table capacities of the multi-species program.
inline constexpr Capacities kSpeciesCapacities{20, 10, 200, 200};

std::unique_ptr<Model> MakeSpeciesModel();

}  // namespace nuv
