// Fits free parameters to observed series: a derivative-free search (NLopt)
// for the smallest weighted sum of squared residuals at the observation times,
// then, at the optimum, a central-difference Jacobian of the residuals giving
// standard errors, 95 % intervals, the correlation matrix and a collinearity
// index of the free set.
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
  // Set from another thread to stop the search after the run under way.
  const std::atomic<bool>* cancel = nullptr;
};

struct Estimate {
  FreeParameter par;
  double value = 0;
  double se = 0;                  // NaN when the Jacobian cannot give it
  double low95 = 0, high95 = 0;   // NaN likewise
  std::string boundHit;           // "", "low" or "high"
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
  bool cancelled = false;
  std::vector<double> startSimulated, fittedSimulated;  // per observation point
  std::vector<std::vector<double>> correlation;         // empty when not available
  double collinearity = 0;        // NaN when not available
  std::vector<std::string> warnings;
};

// Runs the fit. FitError when every run fails or the runs never reach some
// observation times (the message names them).
FitResult Fit(const SessionFactory& make, const std::vector<FreeParameter>& free, const Observations& obs,
              const FitSettings& settings);

// Weighted residual of point i: sqrt(weight) · (simulated − observed).
double WeightedResidual(const Observations& obs, size_t i, double simulated);

}  // namespace nuv::fit
