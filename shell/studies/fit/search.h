// The search of a fit, shared by the least-squares fit and the profiles: runs
// the model for NLopt on a chosen subset of the free parameters, scaled to
// [0, 1] within their bounds (the others held at base values), counts runs and
// failures, keeps the best run, and turns a failed run into a penalty above
// every cost seen.
#pragma once

#include <string>
#include <vector>

#include <exception>
#include <nlopt.hpp>

#include "fit.h"

namespace nuv::fit {

class Search {
 public:
  // `active` lists the free parameters searched (all when empty); the others
  // stay at `base`. `reportProgress` passes every run to settings.progress.
  Search(ModelRunner& runner, const std::vector<FreeParameter>& free, const Observations& obs,
         const FitSettings& settings, bool reportProgress = true);

  void Hold(std::vector<size_t> active, std::vector<double> base);

  std::vector<double> Unscale(const std::vector<double>& u) const;  // active, scaled → every free value
  std::vector<double> Scale(const std::vector<double>& x) const;    // every free value → active, scaled

  // One run at parameter values x (every free one); the cost, or NaN when the
  // run failed. FitError when the run does not reach some observation times.
  double Evaluate(const std::vector<double>& x, std::vector<double>* simulated = nullptr);

  // Runs one NLopt algorithm from u with at most maxEval runs; returns the
  // reason it stopped and sets `converged` when it ended on its tolerances.
  std::string Optimise(nlopt::algorithm algorithm, std::vector<double>& u, int maxEval, bool& converged,
                       double xtol = 1e-10, double ftolRel = 1e-15);

  // The search's local algorithm for `dimensions` parameters (BOBYQA needs two).
  static nlopt::algorithm Local(Method m, size_t dimensions);

  int runs_ = 0, failed_ = 0;
  double best_, worst_;
  std::vector<double> bestX_, bestSim_;
  std::string firstFailure_;
  bool cancelled_ = false;

 private:
  static double Objective(const std::vector<double>& u, std::vector<double>&, void* data);
  double Penalty() const;

  ModelRunner& runner_;
  const std::vector<FreeParameter>& free_;
  const Observations& obs_;
  const FitSettings& settings_;
  bool reportProgress_;
  std::vector<size_t> active_;
  std::vector<double> base_;
  std::exception_ptr error_;
};

}  // namespace nuv::fit
