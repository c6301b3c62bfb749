// Fits free parameters to observed series: a derivative-free search (NLopt)
// for the smallest weighted sum of squared residuals at the observation times,
// then, at the optimum, a central-difference Jacobian of the residuals giving
// standard errors, 95 % intervals, the correlation matrix and a collinearity
// index of the free set, and runs at each parameter's bounds giving its scaled
// sensitivity (whether the observations can tell anything about it at all).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "freeparams.h"
#include "modelrunner.h"
#include "observations.h"

namespace nuv::fit {

enum class Method { Bobyqa, NelderMead, Sbplx, Global };
std::optional<Method> MethodByName(const std::string& name);  // bobyqa|neldermead|sbplx|global
std::string MethodName(Method m);

struct FitProgress {
  int runs = 0;
  int failed = 0;
  double bestCost = 0;  // NaN until a run succeeded
};

struct FitSettings {
  Method method = Method::Bobyqa;
  int maxRuns = 1000;   // runs of the search; the Jacobian's runs come on top
  uint64_t seed = 1;    // the global search's random start and the draws of a model with seeded runs
  int jobs = 1;         // threads for the Jacobian's runs
  // Called after every run of the search, on the fitting thread.
  std::function<void(const FitProgress&)> progress;
  // Set from another thread to stop the search within a step of the run under way.
  const std::atomic<bool>* cancel = nullptr;
  // Asked between runs and after every step of a run (possibly on several
  // threads): true stops as `cancel` does.
  std::function<bool()> stop;

  bool Stopping() const { return (cancel && cancel->load()) || (stop && stop()); }
  // Stopping, for the runs: a run under way ends within a step.
  std::function<bool()> StopCheck() const { return [this] { return Stopping(); }; }
};

// Below this scaled sensitivity a parameter moves the weighted observations
// across its whole range by less than the 95 % threshold of the residual
// noise (1.96 residual standard deviations): the data say nothing about it.
inline constexpr double kLeastSensitivity = 1.96;
// Below this relative change of the weighted observations across its range a
// parameter's effect is lost in the runs' own numerical precision.
inline constexpr double kLeastRelativeChange = 1e-6;

// How an estimate's 95 % interval came about.
enum class IntervalKind {
  None,             // no interval (no standard error, search not converged, stopped)
  Wald,             // estimate ± t·se, within the bounds
  WaldClipped,      // estimate ± t·se cut at a bound
  OneSided,         // estimate on a bound: from the bound, one-sided t·se into the range
  NotIdentifiable,  // the observations hardly move with the parameter: no interval
  Profile,          // where the profile's cost crosses the likelihood threshold
  ProfileAtBound,   // estimate on a bound: from the bound to the profile's crossing
  ProfileOneSide,   // the profile crosses on one side only; the other end is the bound
  ProfileFlat,      // the profile crosses on neither side: not identifiable
};
std::string IntervalNote(IntervalKind k);  // the words the table and report show

struct Estimate {
  FreeParameter par;
  double value = 0;
  double se = 0;                  // NaN when the Jacobian cannot give it
  double low95 = 0, high95 = 0;   // NaN likewise; always within the bounds
  IntervalKind interval = IntervalKind::None;
  std::string boundHit;           // "", "low" or "high"
  // How far the weighted observations move when the parameter goes across its
  // whole range (the others at their estimates), in residual standard
  // deviations: the largest of the changes between the low bound, the
  // estimate and the high bound. NaN when not available.
  double sensitivity = 0;
  // The same change relative to the size of the weighted observations.
  double relativeChange = 0;
  bool identifiable = true;
};

struct FitResult {
  std::vector<Estimate> estimates;
  double startCost = 0;           // NaN when the starting run failed
  double cost = 0;
  int runs = 0;                   // all runs, the Jacobian's included
  int searchRuns = 0;
  int failedRuns = 0;
  std::string firstFailure;
  std::string methodUsed;
  std::string stopReason;
  bool cancelled = false;         // stopped on request: the best point so far
  bool converged = false;         // the search ended on its own tolerances
  double sigma = 0;               // residual standard deviation sqrt(cost/(n-p)); NaN when n <= p
  std::vector<double> startSimulated, fittedSimulated;  // per observation point
  std::vector<std::vector<double>> correlation;         // empty when not available
  double collinearity = 0;        // NaN when not available
  std::vector<std::string> warnings;
};

// Runs the fit. A search that ends by the largest number of runs is not
// converged and gets no standard errors; a cancelled one neither. FitError when every run fails or the runs never reach some
// observation times (the message names them).
FitResult Fit(const SessionFactory& make, const std::vector<FreeParameter>& free, const Observations& obs,
              const FitSettings& settings);

// The most worker threads a fit uses, whatever --jobs asks.
inline constexpr int kMaxJobs = 1024;
// Worker threads for `tasks` runs that can go at once: `jobs`, but no more
// than the tasks, at least 1 and at most kMaxJobs.
int Workers(int jobs, size_t tasks);

// The weighted sum of squared residuals of simulated values at the observation points.
double CostOf(const Observations& obs, const std::vector<double>& simulated);

// Weighted residual of point i: sqrt(weight) · (simulated − observed).
double WeightedResidual(const Observations& obs, size_t i, double simulated);

}  // namespace nuv::fit
