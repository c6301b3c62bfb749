// Sensitivity indices from a design and the summary of its batch: Morris
// elementary effects (mu, mu*, sigma) and Sobol' first-order and total indices
// with 95 % intervals, for every parameter and every output column. The
// first-order index is the centred form of Saltelli's (2010) estimator, the
// total index Jansen's (1999). The intervals come from the spread of
// independently scrambled replicates of the design when it has two or more
// (Student's t over the replicates' estimates), else from a bootstrap over the
// base samples (which treats quasi-random points as independent and so gives
// wider intervals than the estimates' real spread).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "design.h"
#include "figure.h"

namespace nuv::exp {

// The recorded outputs of a summary: per run id the mean over its ok replicates
// (a run with none is absent).
struct Outputs {
  std::vector<std::string> columns;
  std::map<long, std::vector<double>> byRun;
};

// Exception naming file and line; the summary's parameters must be the
// design's, and every row's design values those of its run in the design.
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
  long samples = 0;     // base samples whose k+2 runs are all ok
  long replicates = 1;  // replicates with an estimate
  bool fromReplicates = false;  // the interval's kind: replicates' spread, else bootstrap
};

// Exception when the design does not have the shape of its method, or its
// record names another method.
std::vector<MorrisIndex> MorrisIndices(const Design& d, const Outputs& o);
std::vector<SobolIndex> SobolIndices(const Design& d, const Outputs& o, int resamples = 1000, uint64_t seed = 1);

std::string IndicesText(const std::vector<MorrisIndex>& v);
std::string IndicesText(const std::vector<SobolIndex>& v);

// Prediction bands: over the runs of a batch, per output column and recorded
// time, the median and chosen quantiles of the column's values. The summary's
// columns NAME@TIME (batch --at) give the times; every ok row is one draw
// (replicates of a stochastic model included), failed rows are left out.
struct Band {
  std::string column;                    // NAME of NAME@TIME
  std::vector<double> times;             // ascending
  std::vector<double> median;            // per time
  std::vector<std::vector<double>> q;    // per chosen quantile, per time
};

struct Bands {
  std::vector<double> percents;  // the chosen quantiles, in percent, ascending
  std::vector<Band> bands;       // in the order the columns first appear
  long runs = 0;                 // ok rows used
  long failed = 0;               // failed rows left out
};

// The default quantiles: 2.5, 25, 75 and 97.5 %.
std::vector<double> DefaultBandPercents();

// From the values of the ok rows (one row per draw, one value per column) and
// the column names NAME@TIME; columns without a time are left out. Quantiles
// interpolate linearly between order statistics (as R's and numpy's defaults).
// Exception when a percent is outside (0, 100), or no column has a time.
Bands PredictionBands(const std::vector<std::string>& columns, const std::vector<std::vector<double>>& rows,
                      std::vector<double> percents = DefaultBandPercents(), long failed = 0);
// From a batch summary; Exception naming file, line and column.
Bands PredictionBands(const std::string& summaryFile, std::vector<double> percents = DefaultBandPercents());

// Long form: column,time,runs,median,q<percent>,...
std::string BandsText(const Bands& b);

// The chart of bands: per column its median as a line over its bands, the
// outer quantiles palest (an odd number of quantiles draws the middle one as a
// line). `columns` picks bands by their place in b.bands; empty: the first
// `most` of them.
PlotFigure BandsFigure(const Bands& b, std::vector<size_t> columns = {}, size_t most = 10);

}  // namespace nuv::exp
