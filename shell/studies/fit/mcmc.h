// Bayesian calibration: samples the posterior of the free parameters with
// differential-evolution Markov chains drawing from a shared past (DE-MCzs,
// ter Braak and Vrugt 2008): several chains propose moves along the difference
// of two past states, or, one time in ten, a snooker move through a third; the
// chains' states join the past every tenth iteration.
//
// The likelihood is Gaussian with the fit's weights. The error standard
// deviation is fixed at the least-squares fit's residual standard deviation,
// or sampled (a 1/σ² prior integrated out, so that the cost enters as
// −n/2 · log(cost), each draw's σ then drawn from its conditional).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fit.h"

namespace nuv::fit {

struct Prior {
  enum class Kind { Uniform, Normal, LogNormal };
  Kind kind = Kind::Uniform;
  double a = 0, b = 0;  // normal: mean, sd; lognormal: mean and sd of the logarithm
};

// NAME:normal:MEAN:SD, NAME:lognormal:MEANLOG:SDLOG or NAME:uniform; the name
// may hold colons. FitError for anything else.
std::pair<std::string, Prior> ParsePrior(const std::string& text);

// log density of the prior at x up to a constant; −inf outside the bounds.
double LogPrior(const Prior& prior, const FreeParameter& p, double x);

struct McmcSettings {
  int chains = 4;
  int burnIn = 1000;       // iterations per chain left out
  int draws = 2000;        // iterations per chain kept
  bool sampleSigma = false;
  std::vector<Prior> priors;  // per free parameter (uniform where not given)
  double rhatLimit = 1.1;  // converged when every parameter's R-hat is below
};

struct ParameterSummary {
  double mean = 0, sd = 0, q025 = 0, median = 0, q975 = 0;
  double rhat = 0, ess = 0;
};

struct McmcResult {
  // draws[c][i] holds every free value of chain c's i-th kept iteration.
  std::vector<std::vector<std::vector<double>>> draws;
  std::vector<std::vector<double>> logPosterior;  // per chain and kept iteration
  std::vector<std::vector<double>> sigma;         // likewise, when σ is sampled
  std::vector<ParameterSummary> summary;          // per free parameter
  std::vector<double> map;                        // the highest posterior point met
  double mapLogPosterior = 0;
  double sigmaFixed = 0;                          // the σ of the likelihood when fixed
  double acceptance = 0;
  int runs = 0, failedRuns = 0;
  int iterations = 0;                             // per chain, burn-in included
  bool converged = false;
  bool cancelled = false;
  std::vector<std::string> warnings;
};

// Samples from the least-squares fit `fit` (its estimate and standard errors
// place the chains' starts, its residual standard deviation is the fixed σ).
// The chains' runs go over settings.jobs workers; the draws depend on the seed
// only, not on the number of workers.
McmcResult SampleMcmc(const SessionFactory& make, const std::vector<FreeParameter>& free, const Observations& obs,
                      const FitResult& fit, const FitSettings& settings, const McmcSettings& mcmc);

// Split R-hat (Gelman et al., Bayesian Data Analysis, 3rd ed.) of one quantity
// given per chain; NaN with fewer than 4 draws per chain.
double SplitRhat(const std::vector<std::vector<double>>& chains);
// Effective sample size of the chains together, from their autocorrelations
// (Geyer's initial positive sequence).
double EffectiveSampleSize(const std::vector<std::vector<double>>& chains);

}  // namespace nuv::fit
