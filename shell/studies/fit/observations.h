// Observed series a fit compares the model with: from a CSV file whose columns
// are named as in the output file, or from observed series that the driver file
// carries, each paired with an output column.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "driverfile.h"
#include "outputfile.h"
#include "stypes.h"

namespace nuv::fit {

struct ObservedSeries {
  std::string label;   // the output column's header text
  int column = 0;      // index into the output row (0 is the time)
  double weight = 1;   // of every residual of the series
  double sd = 0;       // standard deviation of its observations
};

struct ObservedPoint {
  int series = 0;
  double time = 0;
  double value = 0;
  std::string where;   // "obs.csv, line 7", for messages
};

struct Observations {
  std::vector<ObservedSeries> series;
  std::vector<ObservedPoint> points;  // sorted by time (stable)
};

// Reads `time,<column>,...`: the first line names the columns (the first is the
// time), every further line holds a time and values; an empty cell is a missing
// value. FitError naming the file, line and column for anything unreadable.
Observations ReadObservationCsv(const std::string& fileName, const std::vector<OutputColumn>& cols);

// One "DRIVER=COLUMN" pairing: an observed series of the driver file (driver
// symbol or name) compared with an output column.
struct DriverPair {
  std::string driver;
  std::string column;
};
DriverPair ParsePair(const std::string& text);

// The rows of the driver file between `from` and `to` (the run's first and last
// output times) give the observations of each paired driver; rows holding
// `missing` in a driver's column are no observation of it.
Observations ReadDriverObservations(const std::string& fileName, const ModelData& md,
                                    DriverForm form, const std::vector<DriverPair>& pairs,
                                    const std::vector<OutputColumn>& cols, double from, double to,
                                    std::optional<double> missing);

// Sets each series' standard deviation and, with `bySd`, its weight 1/sd² (1
// when the series has fewer than two distinct values). Returns notes on series
// that kept weight 1.
std::vector<std::string> SetWeights(Observations& obs, bool bySd);

}  // namespace nuv::fit
