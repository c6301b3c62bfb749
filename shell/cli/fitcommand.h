// The fit command of every program, apart from its argument parsing: takes a
// session made ready as for a run (model defined, parameter file read, driver
// file named, run options applied), fits, prints the table, writes the files.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "fit.h"
#include "figure.h"
#include "session.h"

namespace nuv::fit {

struct FitCommand {
  std::string par;                      // the parameter file read into the session
  std::vector<std::string> free;        // NAME:LOW:HIGH
  std::string observed;                 // a CSV file, or empty with pairs
  std::vector<std::string> pairs;       // DRIVER=COLUMN
  std::optional<double> missing = 0.0;  // a driver row holding this is no observation
  std::string method = "bobyqa";
  std::string weights = "sd";
  int maxRuns = 1000;
  uint64_t seed = 1;
  int jobs = 0;                         // 0: every core
  bool quiet = false;
  bool progress = false;                // a progress line on err
  std::string out, report, plot;
  PlotWriter plotWriter;                // draws --plot; empty without windows
};

// Exit status: 0 fitted, 1 the fit failed (bad observations, every run failed,
// a file not written), 2 usage error. Messages go to err.
int RunFitCommand(Session& s, const FitCommand& c, std::ostream& out, std::ostream& err);

// The plot: per observed series its observations and the runs at the start and
// at the estimate; with several series each is divided by the mean of its
// observations, so that series of different units share the axis.
PlotFigure MakeFitPlot(const SessionFactory& make, const std::vector<FreeParameter>& free, const Observations& obs,
                    const FitResult& r, uint64_t seed);

}  // namespace nuv::fit
