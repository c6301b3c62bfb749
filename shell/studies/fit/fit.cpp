/*
 * Searches for the parameter values with the smallest weighted squared misfit, then judges how
 * well the observations determine them. Fit runs the starting values first, hands the search to
 * NLopt through Search::Optimise, and takes its answer from the best run Search recorded, not from
 * the point NLopt returns. The search works in coordinates from 0 to 1, which Scale and Unscale
 * translate; Evaluate does the model runs and keeps the counts, the best and the worst cost. Only
 * a search that converged goes on to Uncertainty, which adds runs around the estimates and at the
 * bounds and fills in errors, intervals and warnings.
 */
#include "fit.h"

#include <Eigen/Dense>
#include <algorithm>
#include <boost/math/distributions/students_t.hpp>
#include <cmath>
#include <limits>

#include "numfmt.h"
#include "search.h"

namespace nuv::fit {

namespace {

// Stands for "no value" throughout. Comparisons with it are false, and several tests below are
// written in a negated form because of that.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Above this collinearity index a set of parameters is poorly identifiable from
// the observations (a change of one can be made up by the others).
constexpr double kCollinear = 20;
// Estimates correlated beyond this are not determined one apart from the other.
constexpr double kCorrelated = 0.99;

// Names at most eight times, so ten give eight and "and 2 more". A time gets its place from the
// first point with exactly the same time; the comparison has no tolerance, so a time that differs
// by rounding is listed without a place.
std::string TimesList(const Observations& obs, const std::vector<double>& times) {
  std::string list;
  const size_t shown = std::min<size_t>(times.size(), 8);
  for (size_t k = 0; k < shown; ++k) {
    std::string where;
    for (const ObservedPoint& p : obs.points)
      if (p.time == times[k]) {
        where = p.where;
        break;
      }
    list += (k ? ", " : "") + FloatToStr(times[k]) + (where.empty() ? "" : " (" + where + ")");
  }
  if (times.size() > shown) list += " and " + std::to_string(times.size() - shown) + " more";
  return list;
}

// Norm of the weighted difference of two runs' values at the observations.
double WeightedDistance(const Observations& obs, const std::vector<double>& a, const std::vector<double>& b) {
  // The observed value cancels in the difference of the two residuals, which leaves sqrt(weight) ·
  // (a − b) for each point.
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const double d = WeightedResidual(obs, i, a[i]) - WeightedResidual(obs, i, b[i]);
    sum += d * d;
  }
  return std::sqrt(sum);
}

// Uses the same sqrt(weight) scale as WeightedDistance, so that the ratio of the two has no unit.
// One value of 3 with weight 4 gives 6.
double WeightedObservationsNorm(const Observations& obs) {
  double sum = 0;
  for (size_t i = 0; i < obs.points.size(); ++i) {
    const double w = obs.series[static_cast<size_t>(obs.points[i].series)].weight;
    sum += w * obs.points[i].value * obs.points[i].value;
  }
  return std::sqrt(sum);
}

// Standard errors, intervals, correlation and collinearity from the Jacobian of
// the weighted residuals at the estimate; scaled sensitivities from runs at
// each parameter's bounds.
void Uncertainty(std::vector<std::unique_ptr<ModelRunner>>& runners, const Observations& obs,
                 const std::vector<FreeParameter>& free, FitResult& res) {
  const size_t p = free.size();
  const size_t n = obs.points.size();
  std::vector<double> x(p);
  for (size_t j = 0; j < p; ++j) x[j] = res.estimates[j].value;
  // Per parameter: the Jacobian's two runs, then the runs at its low and high bound.
  std::vector<std::vector<double>> tasks;
  std::vector<double> step(p);
  for (size_t j = 0; j < p; ++j) {
    // The step is a thousandth of the estimate, or of the range when the estimate is 0. An
    // estimate of 50 is run at 49.95 and 50.05.
    const double d = 1e-3 * (x[j] != 0 ? std::fabs(x[j]) : free[j].high - free[j].low);
    std::vector<double> lo = x, hi = x, atLow = x, atHigh = x;
    lo[j] = std::max(free[j].low, x[j] - d);
    hi[j] = std::min(free[j].high, x[j] + d);
    atLow[j] = free[j].low;
    atHigh[j] = free[j].high;
    // Taken after the cut at the bounds, so the quotient stays right when only one side has room:
    // an estimate of 50 on its low bound runs at 50 and 50.05, with a step of 0.05.
    step[j] = hi[j] - lo[j];
    // The order matters: parameter j owns results 4j to 4j + 3, and the code below picks them by
    // that index.
    tasks.insert(tasks.end(), {lo, hi, atLow, atHigh});
  }
  const std::vector<RunValues> out = RunAll(runners, tasks);
  res.runs += static_cast<int>(tasks.size());
  // A stop during these runs also withdraws the converged mark, though the search itself had
  // ended; the estimates and cost stay as Fit set them.
  if (std::any_of(out.begin(), out.end(), [](const RunValues& v) { return v.stopped; })) {
    res.cancelled = true;
    res.converged = false;
    return;
  }
  for (size_t j = 0; j < p; ++j)
    for (size_t k = 0; k < 2; ++k)
      if (const RunValues& v = out[4 * j + k]; !v.ok) {
        // Without both runs of a column there is no Jacobian, so nothing below can be computed.
        // Runs at the bounds are not checked here, because they have a fallback.
        ++res.failedRuns;
        res.warnings.push_back("A run for the standard errors failed (" + v.message +
                               "): no standard errors, intervals or correlations");
        return;
      }
  Eigen::MatrixXd J(n, p);
  for (size_t j = 0; j < p; ++j)
    for (size_t i = 0; i < n; ++i)
      J(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j)) =
          (WeightedResidual(obs, i, out[4 * j + 1].simulated[i]) - WeightedResidual(obs, i, out[4 * j].simulated[i])) /
          step[j];

  // Scaled sensitivity: the move of the weighted observations across the
  // range, from the runs at the bounds (the linear estimate where one failed).
  res.sigma = n > p ? std::sqrt(res.cost / static_cast<double>(n - p)) : kNaN;
  const double size = WeightedObservationsNorm(obs);
  for (size_t j = 0; j < p; ++j) {
    Estimate& e = res.estimates[j];
    const RunValues &low = out[4 * j + 2], &high = out[4 * j + 3];
    double move = 0;
    // All three distances are needed because the response may turn within the range. With one
    // weighted value of 0 at the low bound, 5 at the estimate and 1 at the high bound, the ends
    // differ by 1 but the move is 5.
    if (low.ok && high.ok) {
      move = std::max({WeightedDistance(obs, low.simulated, res.fittedSimulated),
                       WeightedDistance(obs, high.simulated, res.fittedSimulated),
                       WeightedDistance(obs, low.simulated, high.simulated)});
    } else {
      // One of the runs at the bounds failed, so the local slope times the full range stands in
      // for the move.
      move = J.col(static_cast<Eigen::Index>(j)).norm() * (free[j].high - free[j].low);
      res.failedRuns += !low.ok + !high.ok;
    }
    // A sigma of 0 means a perfect fit: any move is then infinitely large against it, and no move
    // counts as 0. Without a sigma (n <= p) the sensitivity stays NaN.
    e.sensitivity = res.sigma > 0 ? move / res.sigma
                    : std::isnan(res.sigma) ? kNaN
                    : move > 0 ? std::numeric_limits<double>::infinity() : 0;
    e.relativeChange = size > 0 ? move / size : kNaN;
    // The negated tests let NaN pass, so a parameter is not condemned for a measure that could not
    // be computed. A move of 3 against a sigma of 2 gives 1.5, below 1.96, and fails. The second
    // test still works when sigma is 0 and the first one sees infinity.
    e.identifiable = !(e.sensitivity < kLeastSensitivity) && !(e.relativeChange < kLeastRelativeChange);
    if (!e.identifiable) {
      e.interval = IntervalKind::NotIdentifiable;
      res.warnings.push_back(
          free[j].symbol + " is not identifiable from these observations: across its range " + FloatToStr(free[j].low) +
          " to " + FloatToStr(free[j].high) + " it moves the weighted observations by " +
          (e.sensitivity < kLeastSensitivity ? FloatToStr(e.sensitivity, 3) + " residual standard deviations"
                                             : FloatToStr(e.relativeChange, 3) + " of their size") +
          "; it gets no interval, and the others' standard errors hold it at its estimate");
    }
  }

  // Collinearity index of the free set: columns scaled to unit length.
  std::vector<std::pair<size_t, size_t>> told;  // pairs already warned of
  // A copy, since the covariance further down needs J with its columns unscaled.
  Eigen::MatrixXd S = J;
  bool flat = false;
  for (size_t j = 0; j < p; ++j) {
    const double norm = S.col(static_cast<Eigen::Index>(j)).norm();
    // A zero column cannot be scaled to unit length. One such column is enough to skip the
    // collinearity step, and the index keeps the NaN that Fit gave it.
    if (norm == 0) {
      flat = true;
      // The warning is held back for a parameter already reported above.
      if (res.estimates[j].identifiable)
        res.warnings.push_back(free[j].symbol + " does not change the model at the observations: it cannot be estimated");
      res.estimates[j].identifiable = false;
      res.estimates[j].interval = IntervalKind::NotIdentifiable;
    } else {
      S.col(static_cast<Eigen::Index>(j)) /= norm;
    }
  }
  if (!flat) {
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> es(S.transpose() * S);
    // Eigen sorts these eigenvalues in increasing order, so the first is the smallest. Near 0 it
    // means that some mix of the columns almost cancels; rounding can push it to 0 or below, which
    // is taken as infinity.
    const double lmin = es.eigenvalues()(0);
    res.collinearity = lmin > 0 ? 1 / std::sqrt(lmin) : std::numeric_limits<double>::infinity();
    for (size_t a = 0; a < p; ++a)
      for (size_t b = a + 1; b < p; ++b) {
        // The cosine between two unit columns. The sign is dropped because opposite effects can
        // make up for each other as well as like ones.
        const double c = std::fabs(S.col(static_cast<Eigen::Index>(a)).dot(S.col(static_cast<Eigen::Index>(b))));
        // For two unit columns the smallest eigenvalue is 1 − c, so this is the same index for the
        // pair alone. A cosine of 0.99 gives 10; the limit of 20 is reached at 0.9975.
        const double pair = c < 1 ? 1 / std::sqrt(1 - c) : std::numeric_limits<double>::infinity();
        if (pair > kCollinear) {
          told.push_back({a, b});
          res.warnings.push_back(free[a].symbol + " and " + free[b].symbol +
                                 " cannot be told apart by these observations (collinearity index " +
                                 FloatToStr(pair, 3) + "): a change of one is made up by the other");
        }
      }
    // With two parameters the pair is the whole set and has been dealt with above.
    if (p > 2 && res.collinearity > kCollinear)
      res.warnings.push_back("The free set as a whole is poorly determined by these observations (collinearity index " +
                             FloatToStr(res.collinearity, 3) + ")");
  }

  // With no degrees of freedom left the residual variance is undefined. The sensitivities and the
  // collinearity index above are kept.
  if (n <= p) {
    res.warnings.push_back("No more observations than free parameters: no standard errors");
    return;
  }
  // The covariance of the identifiable parameters, the others held at their estimates.
  std::vector<size_t> kept;
  // A parameter with hardly any effect would make the matrix almost singular and spoil the errors
  // of the others, so it is left out. From here on, a and b count within kept, while j counts
  // within the full set.
  for (size_t j = 0; j < p; ++j)
    if (res.estimates[j].identifiable) kept.push_back(j);
  if (kept.empty()) return;
  const auto q = static_cast<Eigen::Index>(kept.size());
  Eigen::MatrixXd Jk(n, q);
  for (Eigen::Index k = 0; k < q; ++k) Jk.col(k) = J.col(static_cast<Eigen::Index>(kept[static_cast<size_t>(k)]));
  const Eigen::MatrixXd JtJ = Jk.transpose() * Jk;
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> es(JtJ);
  const double lmax = es.eigenvalues().maxCoeff();
  // The limit is relative to the largest eigenvalue, so a common scale of the residuals does not
  // matter. The negated form also turns away NaN.
  if (!(es.eigenvalues()(0) > 1e-14 * lmax)) {
    res.warnings.push_back("The observations do not determine every free parameter: no standard errors");
    return;
  }
  // Divides by n − p with all free parameters, not only the kept ones, in line with res.sigma and
  // the t distribution below: the search did adjust the left-out parameters too.
  const double s2 = res.cost / static_cast<double>(n - p);
  Eigen::MatrixXd cov = s2 * JtJ.inverse();
  // The eval() makes a temporary, needed because cov stands on both sides and its transpose would
  // otherwise be read while being overwritten.
  cov = (cov + cov.transpose()).eval() / 2;  // exactly symmetric, whatever the rounding of the inverse
  const boost::math::students_t dist(static_cast<double>(n - p));
  // Leaves 2.5 % in the upper tail for two-sided intervals, while tOne leaves 5 % for one-sided
  // ones. With 10 degrees of freedom they are about 2.228 and 1.812.
  const double t = boost::math::quantile(boost::math::complement(dist, 0.025));
  const double tOne = boost::math::quantile(boost::math::complement(dist, 0.05));
  // Filled only from this point, so the matrix stays empty after an early return. Entries of
  // parameters left out remain NaN.
  res.correlation.assign(p, std::vector<double>(p, kNaN));
  for (Eigen::Index a = 0; a < q; ++a) {
    const size_t j = kept[static_cast<size_t>(a)];
    Estimate& e = res.estimates[j];
    e.se = std::sqrt(cov(a, a));
    const double low = free[j].low, high = free[j].high;
    if (e.boundHit == "low") {
      // On a bound the estimate is no longer normal about the truth: the
      // interval runs from the bound one-sidedly into the range.
      e.low95 = low;
      // With bounds 0 and 10, a standard error of 2 and 10 degrees of freedom, the interval is 0
      // to about 3.62.
      e.high95 = std::min(high, low + tOne * e.se);
      e.interval = IntervalKind::OneSided;
    } else if (e.boundHit == "high") {
      e.low95 = std::max(low, high - tOne * e.se);
      e.high95 = high;
      e.interval = IntervalKind::OneSided;
    } else {
      e.low95 = e.value - t * e.se;
      e.high95 = e.value + t * e.se;
      e.interval = IntervalKind::Wald;
      // An estimate of 1 with a standard error of 1 and 10 degrees of freedom gives −1.228 to
      // 3.228; with a low bound of 0 it becomes 0 to 3.228 and is marked as cut.
      if (e.low95 < low || e.high95 > high) {
        e.low95 = std::max(e.low95, low);
        e.high95 = std::min(e.high95, high);
        e.interval = IntervalKind::WaldClipped;
      }
    }
    for (Eigen::Index b = 0; b < q; ++b) {
      const double d = std::sqrt(cov(a, a) * cov(b, b));
      // A cost of 0 makes the variances 0 and the quotient undefined; the matrix then gets 1 on
      // its diagonal and 0 elsewhere.
      res.correlation[j][kept[static_cast<size_t>(b)]] = d > 0 ? cov(a, b) / d : (a == b ? 1 : 0);
    }
  }
  if (kept.size() < p) {
    // Rows and columns of the parameters left out stay empty (NaN).
  }
  // Entries that are NaN fail the comparison and raise no warning. Pairs in told are skipped so
  // that one pair is not reported twice.
  for (size_t a = 0; a < p; ++a)
    for (size_t b = a + 1; b < p; ++b)
      if (std::fabs(res.correlation[a][b]) > kCorrelated &&
          std::find(told.begin(), told.end(), std::pair{a, b}) == told.end())
        res.warnings.push_back(free[a].symbol + " and " + free[b].symbol +
                               " can hardly be told apart by these observations (correlation " +
                               FloatToStr(res.correlation[a][b], 3) + "): a change of one is made up by the other");
}

}  // namespace

// Squaring the residual brings back the plain weight: simulated 3, observed 1 and weight 4 give a
// residual of 4 and a cost of 16.
double CostOf(const Observations& obs, const std::vector<double>& sim) {
  double c = 0;
  for (size_t i = 0; i < sim.size(); ++i) {
    const double r = WeightedResidual(obs, i, sim[i]);
    c += r * r;
  }
  return c;
}

// At first all parameters are active and the base is the starting values. NaN in best_ and worst_
// means that no run has succeeded yet.
Search::Search(ModelRunner& runner, const std::vector<FreeParameter>& free, const Observations& obs,
               const FitSettings& settings, bool reportProgress)
    : best_(kNaN), worst_(kNaN), runner_(runner), free_(free), obs_(obs), settings_(settings),
      reportProgress_(reportProgress) {
  for (size_t j = 0; j < free.size(); ++j) active_.push_back(j);
  for (const FreeParameter& f : free) base_.push_back(f.start);
}

// The active list holds indices into the free set, while the base has a value for each free
// parameter. Vectors in search coordinates must then have the length of the active list. Best
// point, worst cost and counts are not reset.
void Search::Hold(std::vector<size_t> active, std::vector<double> base) {
  active_ = std::move(active);
  base_ = std::move(base);
}

std::vector<double> Search::Unscale(const std::vector<double>& u) const {
  std::vector<double> x = base_;
  for (size_t k = 0; k < active_.size(); ++k) {
    const FreeParameter& f = free_[active_[k]];
    x[active_[k]] = std::clamp(f.low + u[k] * (f.high - f.low), f.low, f.high);
  }
  return x;
}

// The inverse of Unscale for the active parameters. It divides by the range, so the high bound
// must differ from the low one.
std::vector<double> Search::Scale(const std::vector<double>& x) const {
  std::vector<double> u(active_.size());
  for (size_t k = 0; k < active_.size(); ++k) {
    const FreeParameter& f = free_[active_[k]];
    u[k] = (x[active_[k]] - f.low) / (f.high - f.low);
  }
  return u;
}

// Takes values in the model's own units for the whole free set. Returns NaN for a failed or
// stopped run; cancelled_ tells the two apart. A run that misses observation times throws, since
// it is not treated as a mere bad point.
double Search::Evaluate(const std::vector<double>& x, std::vector<double>* simulated) {
  RunValues v = runner_.Run(x);
  ++runs_;
  if (v.stopped) {  // neither a failure nor a cost: the search ends here
    cancelled_ = true;
    return kNaN;
  }
  if (!v.unreached.empty())
    throw FitError("The run does not reach these observation times: " + TimesList(obs_, v.unreached));
  double cost = kNaN;
  if (v.ok) {
    cost = CostOf(obs_, v.simulated);
    worst_ = std::isnan(worst_) ? cost : std::max(worst_, cost);
    // Written as a negation so that the first success is accepted while best_ is NaN. On a tie the
    // earlier point stays.
    if (!(cost >= best_)) {
      best_ = cost;
      bestX_ = x;
      bestSim_ = v.simulated;
    }
    // The move must come after bestSim_ has taken its copy.
    if (simulated) *simulated = std::move(v.simulated);
  } else {
    ++failed_;
    if (firstFailure_.empty()) firstFailure_ = v.message;
  }
  if (reportProgress_ && settings_.progress) settings_.progress({runs_, failed_, best_});
  return cost;
}

// NLopt calls this with the Search passed as data. The gradient goes unused, as the algorithms
// chosen here need no derivatives.
double Search::Objective(const std::vector<double>& u, std::vector<double>&, void* data) {
  auto* self = static_cast<Search*>(data);
  if (self->settings_.Stopping()) {
    self->cancelled_ = true;
    throw nlopt::forced_stop();
  }
  try {
    const double c = self->Evaluate(self->Unscale(u));
    if (self->cancelled_) throw nlopt::forced_stop();
    // NLopt gets a finite number in place of NaN. If the worst cost so far is 4, a failed run
    // counts as 41; with no success yet it counts as 1e30.
    return std::isnan(c) ? self->Penalty() : c;
  } catch (const FitError&) {
    // The error is kept here and the search ended by a forced stop; Optimise throws it again once
    // NLopt has returned, so the caller sees the original message.
    self->error_ = std::current_exception();
    throw nlopt::forced_stop();
  }
}

// A failed run costs more than any run seen, so the search turns away from it
// without a jump that would wreck its model of the cost.
double Search::Penalty() const { return std::isnan(worst_) || worst_ <= 0 ? 1e30 : 10 * worst_ + 1; }

nlopt::algorithm Search::Local(Method m, size_t dimensions) {
  nlopt::algorithm a = nlopt::LN_BOBYQA;
  if (m == Method::NelderMead) a = nlopt::LN_NELDERMEAD;
  if (m == Method::Sbplx) a = nlopt::LN_SBPLX;
  return a == nlopt::LN_BOBYQA && dimensions < 2 ? nlopt::LN_SBPLX : a;
}

// On entry u is the starting point, in coordinates from 0 to 1, so xtol is a fraction of each
// parameter's range. The text returned is the reason for stopping. Each call sets converged
// afresh, so a second search replaces the verdict of the first.
std::string Search::Optimise(nlopt::algorithm algorithm, std::vector<double>& u, int maxEval, bool& converged,
                             double xtol, double ftolRel) {
  converged = false;
  if (maxEval <= 0) return "the largest number of runs was reached";
  const unsigned n = static_cast<unsigned>(u.size());
  nlopt::opt opt(algorithm, n);
  opt.set_lower_bounds(std::vector<double>(n, 0.0));
  opt.set_upper_bounds(std::vector<double>(n, 1.0));
  opt.set_min_objective(&Search::Objective, this);
  opt.set_maxeval(maxEval);
  opt.set_xtol_abs(xtol);
  opt.set_ftol_abs(0);
  opt.set_ftol_rel(ftolRel);
  // A tenth of each range. The population search draws its own random points and has no use for a
  // first step.
  if (algorithm != nlopt::GN_CRS2_LM) opt.set_initial_step(std::vector<double>(n, 0.1));
  double f = 0;
  try {
    const nlopt::result r = opt.optimize(u, f);
    converged = r != nlopt::MAXEVAL_REACHED && r != nlopt::MAXTIME_REACHED;
    switch (r) {
      case nlopt::MAXEVAL_REACHED: return "the largest number of runs was reached";
      case nlopt::XTOL_REACHED: return "the parameters settled";
      case nlopt::FTOL_REACHED: return "the cost settled";
      default: return "converged";
    }
  } catch (const nlopt::forced_stop&) {
    if (error_) std::rethrow_exception(error_);
    return cancelled_ ? "stopped" : "stopped by the search";
  } catch (const nlopt::roundoff_limited&) {
    // Rounding is the limit here, not the run budget, so the result still qualifies for standard
    // errors.
    converged = true;
    return "the cost cannot be lowered further within rounding";
  } catch (const std::exception& e) {
    return std::string("the search stopped: ") + e.what();
  }
}

// Compares with what MethodName returns, so each spelling is kept in one place. The match is
// exact, including case.
std::optional<Method> MethodByName(const std::string& name) {
  for (Method m : {Method::Bobyqa, Method::NelderMead, Method::Sbplx, Method::Global})
    if (MethodName(m) == name) return m;
  return std::nullopt;
}

std::string MethodName(Method m) {
  switch (m) {
    case Method::Bobyqa: return "bobyqa";
    case Method::NelderMead: return "neldermead";
    case Method::Sbplx: return "sbplx";
    case Method::Global: return "global";
  }
  return "";
}

// KindOf in fitfiles.cpp recognises the kinds by these very words, so changing one also affects
// the reading of reports already saved. None and Wald share the empty text.
std::string IntervalNote(IntervalKind k) {
  switch (k) {
    case IntervalKind::None: return "";
    case IntervalKind::Wald: return "";
    case IntervalKind::WaldClipped: return "cut at a bound";
    case IntervalKind::OneSided: return "one-sided at the bound (not a Wald interval)";
    case IntervalKind::NotIdentifiable: return "not identifiable";
    case IntervalKind::Profile: return "profile";
    case IntervalKind::ProfileAtBound: return "profile, from the bound";
    case IntervalKind::ProfileOneSide: return "profile bounded on one side only";
    case IntervalKind::ProfileFlat: return "profile flat: not identifiable";
  }
  return "";
}

double WeightedResidual(const Observations& obs, size_t i, double simulated) {
  const ObservedPoint& p = obs.points[i];
  return std::sqrt(obs.series[static_cast<size_t>(p.series)].weight) * (simulated - p.value);
}

// Eight jobs for four tasks give 4, and zero jobs or zero tasks give 1.
int Workers(int jobs, size_t tasks) {
  return static_cast<int>(std::clamp<size_t>(tasks, 1, static_cast<size_t>(std::clamp(jobs, 1, kMaxJobs))));
}

FitResult Fit(const SessionFactory& make, const std::vector<FreeParameter>& free, const Observations& obs,
              const FitSettings& settings) {
  std::vector<std::unique_ptr<ModelRunner>> runners;
  // StopCheck captures a pointer to settings, so settings must outlive the runners; both live for
  // the whole of this call.
  runners.push_back(std::make_unique<ModelRunner>(make, free, obs, settings.seed, settings.StopCheck()));
  Search search(*runners[0], free, obs, settings);

  FitResult res;
  std::vector<double> x0(free.size());
  for (size_t j = 0; j < free.size(); ++j) x0[j] = free[j].start;
  // This run goes outside NLopt, so an error about unreached times leaves Fit directly. It also
  // uses up one of maxRuns, hence the − 1 below.
  res.startCost = search.Evaluate(x0, &res.startSimulated);
  if (search.cancelled_) throw FitError("The fit was stopped before its first run ended.");

  std::vector<double> u = search.Scale(x0);
  const int left = settings.maxRuns - 1;
  const nlopt::algorithm local = Search::Local(settings.method, free.size());
  res.methodUsed = MethodName(settings.method);
  // BOBYQA needs two dimensions at least; one parameter goes to Sbplx.
  if (settings.method != Method::Sbplx && local == nlopt::LN_SBPLX) res.methodUsed += " (sbplx for one parameter)";
  bool converged = false;
  if (settings.method == Method::Global) {
    // A population search over the whole box, then a local refinement from its best.
    nlopt::srand(settings.seed);
    // With maxRuns at 1000 this is 666 of the remaining 999, and the local search gets at least
    // 333. Runs the global search leaves unused pass on to it.
    const int global = left * 2 / 3;
    res.stopReason = search.Optimise(nlopt::GN_CRS2_LM, u, global, converged);
    if (!search.bestX_.empty()) u = search.Scale(search.bestX_);
    if (!search.cancelled_) res.stopReason = search.Optimise(local, u, settings.maxRuns - search.runs_, converged);
  } else {
    res.stopReason = search.Optimise(local, u, left, converged);
  }
  res.cancelled = search.cancelled_;
  res.converged = converged && !res.cancelled;
  res.searchRuns = res.runs = search.runs_;
  res.failedRuns = search.failed_;
  res.firstFailure = search.firstFailure_;
  // Must come before the best point is used below: with no successful run there are no values to
  // read.
  if (search.bestX_.empty())
    throw FitError("Every run of the fit failed (" + std::to_string(search.runs_) + " runs). The first failure: " +
                   search.firstFailure_);
  res.cost = search.best_;
  res.sigma = obs.points.size() > free.size()
                  ? std::sqrt(res.cost / static_cast<double>(obs.points.size() - free.size()))
                  : kNaN;
  res.fittedSimulated = search.bestSim_;
  for (size_t j = 0; j < free.size(); ++j) {
    Estimate e;
    e.par = free[j];
    e.value = search.bestX_[j];
    e.se = e.low95 = e.high95 = e.sensitivity = e.relativeChange = kNaN;
    // A search may end just short of a bound, so a millionth of the range counts as on it. For a
    // range of 0 to 100, an estimate of 0.00005 is "low".
    const double tol = 1e-6 * (free[j].high - free[j].low);
    if (e.value <= free[j].low + tol) e.boundHit = "low";
    if (e.value >= free[j].high - tol) e.boundHit = "high";
    res.estimates.push_back(e);
  }
  res.collinearity = kNaN;
  if (std::isnan(res.startCost))
    res.warnings.push_back("The run with the starting values failed: " + search.firstFailure_);
  if (res.failedRuns > 0)
    res.warnings.push_back(std::to_string(res.failedRuns) + " of the search's runs failed and counted as a penalty");
  if (res.cancelled) return res;
  if (!res.converged) {
    res.warnings.push_back("The search did not converge (" + res.stopReason +
                           "): the estimates are the best point found, without standard errors or intervals");
    return res;
  }

  // Each parameter brings four runs, so one parameter uses at most 4 workers. The search's runner
  // is the first of them, and the others are built only now because the search needs just one.
  const int workers = Workers(settings.jobs, 4 * free.size());
  for (int k = 1; k < workers; ++k) runners.push_back(std::make_unique<ModelRunner>(make, free, obs, settings.seed, settings.StopCheck()));
  Uncertainty(runners, obs, free, res);
  return res;
}

}  // namespace nuv::fit
