// The fit's files read back: the least-squares report with its profiles
// (fit --report, with --profile) and the posterior's samples and report
// (fit --method mcmc --samples, --report), so that results made on the command
// line or on a cluster can be looked at again.
#pragma once

#include <string>
#include <vector>

#include "fit.h"
#include "mcmc.h"
#include "profile.h"

namespace nuv::fit {

// What a least-squares report holds: the estimates with their bounds, start
// and interval, the cost after the fit, the residual standard deviation, and
// the profiles when the fit made them. Exception naming the file and line.
struct FitReport {
  FitResult fit;
  ProfileResult profiles;  // empty without --profile
};
FitReport ReadFitReport(const std::string& file);

// The posterior: its free parameters (bounds and names only from a report)
// and draws per chain; the summaries from the report when one is given, else
// computed from the draws.
struct Posterior {
  std::vector<FreeParameter> free;
  McmcResult result;
  bool boundsKnown = false;  // the report gave the bounds and names
};
// `samples`: chain,iteration,<symbols>,log_posterior[,sigma]; `report`: the
// posterior report of the same fit, or empty. Exception naming file and line,
// or saying where the two disagree.
Posterior ReadPosterior(const std::string& samples, const std::string& report = "");


// Which of the fit's files `file` is, by its first line.
enum class FitFileKind { Unknown, Report, PosteriorReport, Samples };
FitFileKind FitFileKindOf(const std::string& file);

}  // namespace nuv::fit
