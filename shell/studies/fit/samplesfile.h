// The samples file of a Bayesian calibration and the sampler's state beside it.
//
// SAMPLES.csv holds every kept draw (chain, iteration, the free parameters by
// symbol, the log posterior, and σ when sampled), plain CSV for pandas or R.
// SAMPLES.csv.state holds what the chains need to go on: per group of chains
// its random stream, shared past and current states, and what they were
// sampled for (the free parameters with their bounds and priors, the number of
// chains, the error model, a key of the observations), so that a resumed run
// continues exactly where the last one stopped, and refuses samples made for
// another fit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fit.h"
#include "mcmc.h"

namespace nuv::fit {

// What the chains were sampled for.
struct SampleSetup {
  std::vector<FreeParameter> free;
  std::vector<Prior> priors;  // per free parameter
  int chains = 0;             // of the whole sample
  int groups = 1;
  bool sampleSigma = false;
  int burnIn = -1;            // -1: not checked
  uint64_t observations = 0;  // ObservationsKey
};

// A key of the observations' times, values, series and weights: a resumed run
// on other observations would sample another posterior.
uint64_t ObservationsKey(const Observations& obs);

// SAMPLES.state beside SAMPLES.
std::string StateFileOf(const std::string& samples);

// Writes the samples file and its state, each replaced only once completely
// written. FitError when one cannot be written.
void WriteSamples(const std::string& samples, const McmcResult& m, const SampleSetup& setup);

// Reads a samples file and its state back: the draws, the state, σ, the map
// and the run counts (summaries not made). FitError naming the file, line and
// field when either is missing or unreadable, when they disagree with each
// other, or when they were sampled for another setup than `expected` (other
// parameters, bounds, priors, chains, error model or observations). The
// number of groups is checked only when `checkGroups`.
McmcResult ReadSamples(const std::string& samples, const SampleSetup& expected, bool checkGroups = false);

}  // namespace nuv::fit
