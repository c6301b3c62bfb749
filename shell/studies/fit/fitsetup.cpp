/*
 * Gathers what a fit runs on from a request and a session, which it only reads. Both sources of
 * observations are matched against the same output columns, and weights are set once the
 * observations are there.
 */
#include "fitsetup.h"

#include <algorithm>
#include <thread>

#include "runcontroller.h"
#include "session.h"

namespace nuv::fit {

FitSetup SetUpFit(const Session& base, const FitRequest& request) {
  FitSetup f;
  try {
    f.free = ResolveFree(base.md, request.free);
  } catch (const FitError& e) {
    // Thrown again under its own type, so callers can tell it from bad observations.
    throw FreeParameterError(e.what());
  }
  const auto cols = OutputColumns(base.md, base.outputForm);
  if (!request.observedCsv.empty()) {
    f.obs = ReadObservationCsv(request.observedCsv, cols);
  } else {
    f.obs = ReadDriverObservations(base.drvFileName, base.md, DriverFormOf(base.variant), request.pairs, cols,
                                   FirstRowTime(base), base.times.StopTime, request.missing);
  }
  f.notes = SetWeights(f.obs, request.weightBySd);
  f.make = SnapshotOf(base);
  f.settings.method = request.method;
  f.settings.maxRuns = request.maxRuns;
  f.settings.seed = request.seed;
  // hardware_concurrency may return 0 when the count is unknown.
  f.settings.jobs =
      request.jobs > 0 ? request.jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  return f;
}

}  // namespace nuv::fit
