// What a fit hands back to the modeller: the table of estimates, the report
// file with the residuals, and the fitted parameter file.
#pragma once

#include <string>

#include "fit.h"

namespace nuv::fit {

// The terminal table: parameter, start, estimate, standard error, 95 %
// interval, bound hit; then cost before and after, the runs, the correlation
// matrix and collinearity index, and the warnings.
std::string ResultText(const FitResult& r);

// The same as CSV, then every observation with its fitted value and residual.
// Written to a temporary file first and moved over `fileName` once complete.
void WriteReport(const std::string& fileName, const FitResult& r, const Observations& obs);

// The parameter file of the snapshot with the estimates put in and the total
// residual set to the fitted cost; replaces `fileName` only once completely written.
void WriteFittedParams(const SessionFactory& make, const FitResult& r, const std::string& fileName);

}  // namespace nuv::fit
