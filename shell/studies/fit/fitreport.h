// What a fit hands back to the modeller: the table of estimates, the report
// file with the residuals, and the fitted parameter file; for a Bayesian
// calibration the posterior's table, its report and the samples file.
#pragma once

#include <string>

#include "fit.h"
#include "mcmc.h"
#include "profile.h"

namespace nuv::fit {

// The terminal table: parameter, start, estimate, standard error, 95 %
// interval, scaled sensitivity and a note on the interval (bound, profile,
// not identifiable); then cost before and after, the runs and whether the
// search converged, the correlation matrix and collinearity index, and the
// warnings. `profiles` adds the profile's threshold and runs.
std::string ResultText(const FitResult& r, const ProfileResult* profiles = nullptr);

// The same as CSV, then every observation with its fitted value and residual,
// then the profiles' points. Replaces `fileName` only once completely written.
void WriteReport(const std::string& fileName, const FitResult& r, const Observations& obs,
                 const ProfileResult* profiles = nullptr);

// The parameter file of the snapshot with `values` put in and the total
// residual set to `cost`; replaces `fileName` only once completely written.
void WriteParamsWith(const SessionFactory& make, const std::vector<FreeParameter>& free,
                     const std::vector<double>& values, double cost, const std::string& fileName);
// The same with the fit's estimates and cost.
void WriteFittedParams(const SessionFactory& make, const FitResult& r, const std::string& fileName);

// The posterior's table: mean, standard deviation, 2.5 / 50 / 97.5 %
// quantiles, R-hat and effective sample size per parameter, then the chains,
// the acceptance rate, the error standard deviation, and the warnings.
std::string McmcText(const McmcResult& m, const std::vector<FreeParameter>& free);
void WriteMcmcReport(const std::string& fileName, const McmcResult& m, const std::vector<FreeParameter>& free);
}  // namespace nuv::fit
