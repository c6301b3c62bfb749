// The fit command of every program, apart from its argument parsing: takes a
// session made ready as for a run (model defined, parameter file read, driver
// file named, run options applied), fits, prints the table, writes the files.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "fit.h"
#include "fitsetup.h"
#include "figure.h"
#include "mcmc.h"
#include "profile.h"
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
  bool profile = false;                 // profile likelihood of every free parameter
  // The Bayesian calibration (--method mcmc).
  int chains = 4, burnIn = 1000, draws = 2000;
  std::vector<std::string> priors;      // NAME:normal:MEAN:SD, NAME:lognormal:MEANLOG:SDLOG
  std::string point = "mean";           // what --out gets: the posterior mean or the map
  std::string errorSd = "fixed";        // fixed or sampled
  std::string samples;                  // CSV of every kept draw (its state beside it)
  bool resume = false;                  // continue the chains of --samples by `draws` more
  // A Slurm job array whose tasks each run one group of the chains (--slurm),
  // or one such task (--task I --tasks N, I from 0).
  bool slurm = false, submit = false;
  std::string sbatch;                   // extra sbatch options
  int task = -1, tasks = 0;             // tasks 0: not given
  std::vector<std::string> taskCommand; // what every task runs, before its --task I --tasks N
  // Asked between runs and after every step: true stops the fit within a step (signals).
  std::function<bool()> stop;
};

// Exit statuses of the fit command.
inline constexpr int kFitDone = 0;
inline constexpr int kFitFailed = 1;        // bad observations, every run failed, a file not written, stopped
inline constexpr int kFitUsage = 2;
inline constexpr int kFitNotConverged = 3;  // --max-runs ended the search, or the chains' R-hat stayed high

// Runs the fit and writes its files. Messages go to err.
int RunFitCommand(Session& s, const FitCommand& c, std::ostream& out, std::ostream& err);

// What the command asks to fit, in the terms the windows use too (SetUpFit
// makes the fit of it): FitError for a free parameter or a pairing not written
// as NAME:LOW:HIGH or DRIVER=COLUMN. The command's other options are checked by
// RunFitCommand.
FitRequest FitRequestOf(const FitCommand& c);

// The Bayesian calibration's part of the fit command, once the free parameters,
// priors and observations are set: samples (afresh, resumed, or one task's
// group, merging the parts when the last is done) or writes the job array.
int RunMcmcCommand(const SessionFactory& make, const std::vector<FreeParameter>& free, const Observations& obs,
                   const FitSettings& settings, McmcSettings mcmc, const FitCommand& c, std::ostream& out,
                   std::ostream& err);

// Where a job array of the chains of `samples` keeps its parts and script:
// beside the samples file, STEM-parts/ and STEM.sbatch.
std::string McmcPartsFolder(const std::string& samples);
std::string McmcPartFile(const std::string& samples, int task);
std::string McmcScriptFile(const std::string& samples);

// The plot: per observed series its observations and the runs at the start and
// at the estimate; with several series each is divided by the mean of its
// observations, so that series of different units share the axis.
PlotFigure MakeFitPlot(const SessionFactory& make, const std::vector<FreeParameter>& free, const Observations& obs,
                    const FitResult& r, uint64_t seed);

// One figure per profile: the cost against the parameter's value, with the
// threshold and the interval's ends.
std::vector<PlotFigure> MakeProfilePlots(const ProfileResult& p, const FitResult& r);
// One figure per parameter: the posterior's density (a Gaussian kernel
// estimate over the kept draws) with its mean; then one scatter of draws per pair.
std::vector<PlotFigure> MakePosteriorPlots(const McmcResult& m, const std::vector<FreeParameter>& free);

// The file of an extra figure beside `plot`: STEM-WHAT.EXT, WHAT made safe for a file name.
std::string ExtraPlotFile(const std::string& plot, const std::string& what);

}  // namespace nuv::fit
