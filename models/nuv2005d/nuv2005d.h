// The NUV2005 daily model as a program binds it: its table capacities and its
// factory.
#pragma once

#include <memory>

#include "model.h"

namespace nuv {

// Table capacities of nuv2005d.
inline constexpr Capacities kNuv2005dCapacities{100, 50, 300, 300};

std::unique_ptr<Model> MakeNuv2005dModel();

}  // namespace nuv
