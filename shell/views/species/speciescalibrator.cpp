#include "speciescalibrator.h"

#include "session.h"

namespace nuv {

SpeciesCalibration CalibrateSessionModel(Session& s, double presentTime,
                                         const DriverSetter& setDrivers) {
  auto* model = dynamic_cast<SpeciesModel*>(s.model.get());
  if (!model) throw Exception("This model cannot be calibrated.");
  return model->Calibrate(s.md, presentTime, setDrivers);
}

namespace {
// Linked into the multi-species program only: its calibrate dialog calibrates
// the model from the start.
const bool kRegistered = (SetSpeciesCalibrator(CalibrateSessionModel), true);
}  // namespace

}  // namespace nuv
