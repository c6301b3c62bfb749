// Sensitivity indices from a design and the summary of its batch: Morris
// elementary effects (mu, mu*, sigma) and Sobol' first-order and total indices
// with bootstrap 95 % intervals, for every parameter and every output column.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "design.h"

namespace nuv::exp {

// The recorded outputs of a summary: per run id the mean over its ok replicates
// (a run with none is absent).
struct Outputs {
  std::vector<std::string> columns;
  std::map<long, std::vector<double>> byRun;
};

// Exception naming file and line; the summary's parameters must be the design's.
Outputs ReadOutputs(const std::string& summaryFile, const Design& d);

struct MorrisIndex {
  std::string parameter, output;
  double mu = 0, muStar = 0, sigma = 0;
  long effects = 0;  // elementary effects used (runs that failed leave some out)
};

struct SobolIndex {
  std::string parameter, output;
  double first = 0, firstLow = 0, firstHigh = 0;
  double total = 0, totalLow = 0, totalHigh = 0;
  long samples = 0;  // base samples whose k+2 runs are all ok
};

// Exception when the design does not have the shape of its method.
std::vector<MorrisIndex> MorrisIndices(const Design& d, const Outputs& o);
std::vector<SobolIndex> SobolIndices(const Design& d, const Outputs& o, int resamples = 1000, uint64_t seed = 1);

std::string IndicesText(const std::vector<MorrisIndex>& v);
std::string IndicesText(const std::vector<SobolIndex>& v);

}  // namespace nuv::exp
