// A fit set up from what the modeller asks for: the free parameters with their
// bounds, where the observations come from, how they are weighted and how the
// search goes. The command line and the calibration panel's Fit... both ask in
// these terms and get their fit from SetUpFit, so that the same request makes
// the same fit and the same errors from either.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fit.h"
#include "freeparams.h"
#include "modelrunner.h"
#include "observations.h"

namespace nuv {
struct Session;
}

namespace nuv::fit {

struct FitRequest {
  std::vector<FreeSpec> free;
  // A CSV file of observations, or (when empty) the driver file's observed
  // series, each paired with an output column.
  std::string observedCsv;
  std::vector<DriverPair> pairs;
  std::optional<double> missing = 0.0;  // a driver row holding this is no observation
  bool weightBySd = true;               // weights 1/sd² per series, else 1
  Method method = Method::Bobyqa;
  int maxRuns = 1000;
  uint64_t seed = 1;
  int jobs = 0;                         // threads for the Jacobian's runs; 0: every core
};

// What a fit runs on.
struct FitSetup {
  SessionFactory make;                // independent copies of the session the fit starts from
  std::vector<FreeParameter> free;
  Observations obs;
  FitSettings settings;               // method, runs, seed and threads; no progress or cancel yet
  std::vector<std::string> notes;     // what weighting the observations noted
};

// A request the model cannot take: a free parameter it lacks, one given twice
// or a start outside its bounds. Other failures (an unreadable observations
// file, a pairing that names nothing) come as FitError or Exception.
class FreeParameterError : public FitError {
 public:
  using FitError::FitError;
};

// The fit of `request` starting from `base` as it stands (its tables, driver
// file, times and output form): the free parameters first, then the
// observations (read between the run's first output time and its stop time
// for the driver file's series), then their weights.
FitSetup SetUpFit(const Session& base, const FitRequest& request);

}  // namespace nuv::fit
