// Profile likelihood of each free parameter: the parameter is held at a
// sequence of values on each side of its estimate while the others are fitted
// again; where the profile's cost crosses the likelihood threshold gives a
// 95 % interval that follows the model's curvature rather than a linear
// approximation.
//
// The weights give the residuals' relative sizes; their common variance is
// estimated from the fit, so the threshold on the cost is
//   cost_min · (1 + F(0.95; 1, n − p) / (n − p)),
// the likelihood-ratio test with one degree of freedom, calibrated for the
// estimated variance (for many observations cost_min + 3.84 · cost_min/(n − p)).
#pragma once

#include <vector>

#include "fit.h"

namespace nuv::fit {

struct ProfilePoint {
  double value = 0;            // of the profiled parameter
  double cost = 0;             // the others fitted again; NaN when every run failed
  std::vector<double> others;  // every free value at that point
};

struct Profile {
  size_t param = 0;                  // index into the free parameters
  std::vector<ProfilePoint> points;  // ascending values, the estimate among them
  double threshold = 0;              // the cost at the 95 % limit
  double low = 0, high = 0;          // the interval (a bound where the profile does not cross)
  IntervalKind kind = IntervalKind::ProfileFlat;
  int runs = 0;
  bool lowerCostFound = false;       // a point below the fit's cost: the search stopped short
};

struct ProfileResult {
  std::vector<Profile> profiles;
  double threshold = 0;
  int runs = 0;
  bool cancelled = false;
};

// Profiles every free parameter of a converged fit `r`, the sides of each
// parameter spread over settings.jobs workers. Puts the profile intervals into
// r's estimates (their kind tells how each came about).
ProfileResult ProfileAll(const SessionFactory& make, const std::vector<FreeParameter>& free, const Observations& obs,
                         FitResult& r, const FitSettings& settings);

// The crossing of `threshold` between two profile points (cost a at value x,
// cost b at y, a below and b above the threshold), interpolated in the signed
// root of the cost above its minimum, in which a linear model's profile is a
// straight line.
double Crossing(double x, double a, double y, double b, double minimum, double threshold);

}  // namespace nuv::fit
