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
  // The chains split into `groups` samplers of their own, each with its own
  // past and random stream (group 0 seeded with the seed, the others with seeds
  // mixed from it and their number); `group` >= 0 runs that group alone (one
  // task of a job array), -1 all of them side by side.
  int groups = 1;
  int group = -1;
};

// The chains' first chain and number in group g of `groups` over `chains`.
std::pair<int, int> GroupChains(int chains, int groups, int g);
// The seed of group g's random stream.
uint64_t GroupSeed(uint64_t seed, int g);

// One group of chains between two iterations: all the sampler needs to go on
// as if it had never stopped. Values are scaled to [0, 1] within the bounds.
struct ChainGroup {
  int index = 0;                          // of the group among all
  int firstChain = 0;                     // its chains' place among all chains
  std::string random;                     // the random engine and normal generator, as text
  std::vector<std::vector<double>> past;  // the shared past the moves draw from
  std::vector<std::vector<double>> at;    // each chain's state
  std::vector<double> logPosterior, cost; // at those states
};

struct McmcState {
  bool started = false;  // the chains' first points have been run
  int iterations = 0;    // per chain, burn-in included
  int burnIn = 0;
  long proposed = 0, accepted = 0;
  std::vector<ChainGroup> groups;  // in the order of their chains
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
  int firstChain = 0;                             // the place of draws[0] among all chains
  McmcState state;                                // to continue the chains
  bool converged = false;
  bool cancelled = false;
  std::vector<std::string> warnings;
};

// Samples from the least-squares fit `fit` (its estimate and standard errors
// place the chains' starts, its residual standard deviation is the fixed σ).
// The chains' runs go over settings.jobs workers; the draws depend on the seed
// only, not on the number of workers.
//
// With `from` the chains continue from its state (its σ, map and draws kept,
// the fit then unused) until each holds mcmc.draws kept draws, the burn-in
// being the state's; with the same random streams restored, the draws are
// those one longer run would have made.
McmcResult SampleMcmc(const SessionFactory& make, const std::vector<FreeParameter>& free, const Observations& obs,
                      const FitResult& fit, const FitSettings& settings, const McmcSettings& mcmc,
                      const McmcResult* from = nullptr);

// The summary of one parameter over every chain's draws: mean, standard
// deviation, 2.5 / 50 / 97.5 % quantiles, split R-hat and effective sample
// size (all NaN without a draw).
ParameterSummary SummariseDraws(const std::vector<std::vector<double>>& perChain);

// The summaries, R-hat, effective sample sizes, convergence and warnings over
// every chain's kept draws (again, after draws were added or merged).
void Summarise(McmcResult& m, const std::vector<FreeParameter>& free, double rhatLimit);

// The groups of a job array's tasks as one sample, in the order of their
// chains: draws, states, runs and map together (summaries not yet made).
// FitError when the parts overlap, leave a chain out or stand at different
// iterations.
McmcResult MergeGroups(std::vector<McmcResult> parts, int chains);

// Split R-hat (Gelman et al., Bayesian Data Analysis, 3rd ed.) of one quantity
// given per chain; NaN with fewer than 4 draws per chain.
double SplitRhat(const std::vector<std::vector<double>>& chains);
// Effective sample size of the chains together, from their autocorrelations
// (Geyer's initial positive sequence).
double EffectiveSampleSize(const std::vector<std::vector<double>>& chains);

}  // namespace nuv::fit
