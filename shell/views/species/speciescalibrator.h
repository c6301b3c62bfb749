// The multi-species model's calibration on a session, for the calibrate dialog.
#pragma once

#include "calculate.h"

namespace nuv {

// The session's multi-species model calibrates itself; any other model raises
// an Exception saying it cannot be calibrated.
SpeciesCalibration CalibrateSessionModel(Session& s, double presentTime,
                                         const DriverSetter& setDrivers);

}  // namespace nuv
