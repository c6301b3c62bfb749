#include "fit.h"

#include <Eigen/Dense>
#include <algorithm>
#include <boost/math/distributions/students_t.hpp>
#include <cmath>
#include <limits>
#include <nlopt.hpp>

#include "numfmt.h"

namespace nuv::fit {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Above this collinearity index a set of parameters is poorly identifiable from
// the observations (a change of one can be made up by the others).
constexpr double kCollinear = 20;
// Estimates correlated beyond this are not determined one apart from the other.
constexpr double kCorrelated = 0.99;

double CostOf(const Observations& obs, const std::vector<double>& sim) {
  double c = 0;
  for (size_t i = 0; i < sim.size(); ++i) {
    const double r = WeightedResidual(obs, i, sim[i]);
    c += r * r;
  }
  return c;
}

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

// The search: runs the model for NLopt on parameters scaled to [0, 1] within
// their bounds, counts runs and failures, keeps the best run, and turns a
// failed run into a penalty above every cost seen.
class Search {
 public:
  Search(ModelRunner& runner, const std::vector<FreeParameter>& free, const Observations& obs,
         const FitSettings& settings)
      : runner_(runner), free_(free), obs_(obs), settings_(settings) {}

  std::vector<double> Unscale(const std::vector<double>& u) const {
    std::vector<double> x(u.size());
    for (size_t j = 0; j < u.size(); ++j)
      x[j] = std::clamp(free_[j].low + u[j] * (free_[j].high - free_[j].low), free_[j].low, free_[j].high);
    return x;
  }
  std::vector<double> Scale(const std::vector<double>& x) const {
    std::vector<double> u(x.size());
    for (size_t j = 0; j < x.size(); ++j) u[j] = (x[j] - free_[j].low) / (free_[j].high - free_[j].low);
    return u;
  }

  // One run at parameter values x; the cost, or NaN when the run failed.
  double Evaluate(const std::vector<double>& x, std::vector<double>* simulated = nullptr) {
    RunValues v = runner_.Run(x);
    ++runs_;
    if (!v.unreached.empty())
      throw FitError("The run does not reach these observation times: " + TimesList(obs_, v.unreached));
    double cost = kNaN;
    if (v.ok) {
      cost = CostOf(obs_, v.simulated);
      worst_ = std::max(worst_, cost);
      if (!(cost >= best_)) {
        best_ = cost;
        bestX_ = x;
        bestSim_ = v.simulated;
      }
      if (simulated) *simulated = std::move(v.simulated);
    } else {
      ++failed_;
      if (firstFailure_.empty()) firstFailure_ = v.message;
    }
    if (settings_.progress) settings_.progress({runs_, failed_, best_});
    return cost;
  }

  static double Objective(const std::vector<double>& u, std::vector<double>&, void* data) {
    auto* self = static_cast<Search*>(data);
    if (self->settings_.cancel && self->settings_.cancel->load()) {
      self->cancelled_ = true;
      throw nlopt::forced_stop();
    }
    try {
      const double c = self->Evaluate(self->Unscale(u));
      return std::isnan(c) ? self->Penalty() : c;
    } catch (const FitError&) {
      self->error_ = std::current_exception();
      throw nlopt::forced_stop();
    }
  }

  // A failed run costs more than any run seen, so the search turns away from it
  // without a jump that would wreck its model of the cost.
  double Penalty() const { return std::isnan(worst_) || worst_ <= 0 ? 1e30 : 10 * worst_ + 1; }

  // Runs one NLopt algorithm from u with at most maxEval runs; returns the reason it stopped.
  std::string Optimise(nlopt::algorithm algorithm, std::vector<double>& u, int maxEval) {
    if (maxEval <= 0) return "the largest number of runs was reached";
    const unsigned n = static_cast<unsigned>(u.size());
    nlopt::opt opt(algorithm, n);
    opt.set_lower_bounds(std::vector<double>(n, 0.0));
    opt.set_upper_bounds(std::vector<double>(n, 1.0));
    opt.set_min_objective(&Search::Objective, this);
    opt.set_maxeval(maxEval);
    opt.set_xtol_abs(1e-10);
    opt.set_ftol_abs(0);
    opt.set_ftol_rel(1e-15);
    if (algorithm != nlopt::GN_CRS2_LM) opt.set_initial_step(std::vector<double>(n, 0.1));
    double f = 0;
    try {
      switch (opt.optimize(u, f)) {
        case nlopt::MAXEVAL_REACHED: return "the largest number of runs was reached";
        case nlopt::XTOL_REACHED: return "the parameters settled";
        case nlopt::FTOL_REACHED: return "the cost settled";
        default: return "converged";
      }
    } catch (const nlopt::forced_stop&) {
      if (error_) std::rethrow_exception(error_);
      return cancelled_ ? "cancelled" : "stopped";
    } catch (const nlopt::roundoff_limited&) {
      return "the cost cannot be lowered further within rounding";
    } catch (const std::exception& e) {
      return std::string("the search stopped: ") + e.what();
    }
  }

  int runs_ = 0, failed_ = 0;
  double best_ = kNaN, worst_ = kNaN;
  std::vector<double> bestX_, bestSim_;
  std::string firstFailure_;
  bool cancelled_ = false;

 private:
  ModelRunner& runner_;
  const std::vector<FreeParameter>& free_;
  const Observations& obs_;
  const FitSettings& settings_;
  std::exception_ptr error_;
};

// Standard errors, intervals, correlation and collinearity from the Jacobian of
// the weighted residuals at the estimate.
void Uncertainty(std::vector<std::unique_ptr<ModelRunner>>& runners, const Observations& obs,
                 const std::vector<FreeParameter>& free, FitResult& res) {
  const size_t p = free.size();
  const size_t n = obs.points.size();
  std::vector<double> x(p);
  for (size_t j = 0; j < p; ++j) x[j] = res.estimates[j].value;
  std::vector<std::vector<double>> tasks;
  std::vector<double> step(p);
  for (size_t j = 0; j < p; ++j) {
    const double d = 1e-3 * (x[j] != 0 ? std::fabs(x[j]) : free[j].high - free[j].low);
    std::vector<double> lo = x, hi = x;
    lo[j] = std::max(free[j].low, x[j] - d);
    hi[j] = std::min(free[j].high, x[j] + d);
    step[j] = hi[j] - lo[j];
    tasks.push_back(lo);
    tasks.push_back(hi);
  }
  const std::vector<RunValues> out = RunAll(runners, tasks);
  res.runs += static_cast<int>(tasks.size());
  for (const RunValues& v : out)
    if (!v.ok) {
      ++res.failedRuns;
      res.warnings.push_back("A run for the standard errors failed (" + v.message +
                             "): no standard errors, intervals or correlations");
      return;
    }
  Eigen::MatrixXd J(n, p);
  for (size_t j = 0; j < p; ++j)
    for (size_t i = 0; i < n; ++i)
      J(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j)) =
          (WeightedResidual(obs, i, out[2 * j + 1].simulated[i]) - WeightedResidual(obs, i, out[2 * j].simulated[i])) /
          step[j];

  // Collinearity index of the free set: columns scaled to unit length.
  std::vector<std::pair<size_t, size_t>> told;  // pairs already warned of
  Eigen::MatrixXd S = J;
  bool flat = false;
  for (size_t j = 0; j < p; ++j) {
    const double norm = S.col(static_cast<Eigen::Index>(j)).norm();
    if (norm == 0) {
      flat = true;
      res.warnings.push_back(free[j].symbol + " does not change the model at the observations: it cannot be estimated");
    } else {
      S.col(static_cast<Eigen::Index>(j)) /= norm;
    }
  }
  if (!flat) {
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> es(S.transpose() * S);
    const double lmin = es.eigenvalues()(0);
    res.collinearity = lmin > 0 ? 1 / std::sqrt(lmin) : std::numeric_limits<double>::infinity();
    for (size_t a = 0; a < p; ++a)
      for (size_t b = a + 1; b < p; ++b) {
        const double c = std::fabs(S.col(static_cast<Eigen::Index>(a)).dot(S.col(static_cast<Eigen::Index>(b))));
        const double pair = c < 1 ? 1 / std::sqrt(1 - c) : std::numeric_limits<double>::infinity();
        if (pair > kCollinear) {
          told.push_back({a, b});
          res.warnings.push_back(free[a].symbol + " and " + free[b].symbol +
                                 " cannot be told apart by these observations (collinearity index " +
                                 FloatToStr(pair, 3) + "): a change of one is made up by the other");
        }
      }
    if (p > 2 && res.collinearity > kCollinear)
      res.warnings.push_back("The free set as a whole is poorly determined by these observations (collinearity index " +
                             FloatToStr(res.collinearity, 3) + ")");
  }

  if (n <= p) {
    res.warnings.push_back("No more observations than free parameters: no standard errors");
    return;
  }
  const Eigen::MatrixXd JtJ = J.transpose() * J;
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> es(JtJ);
  const double lmax = es.eigenvalues().maxCoeff();
  if (flat || !(es.eigenvalues()(0) > 1e-14 * lmax)) {
    res.warnings.push_back("The observations do not determine every free parameter: no standard errors");
    return;
  }
  const double s2 = res.cost / static_cast<double>(n - p);
  Eigen::MatrixXd cov = s2 * JtJ.inverse();
  cov = (cov + cov.transpose()).eval() / 2;  // exactly symmetric, whatever the rounding of the inverse
  const double t = boost::math::quantile(
      boost::math::complement(boost::math::students_t(static_cast<double>(n - p)), 0.025));
  res.correlation.assign(p, std::vector<double>(p, 0));
  for (size_t j = 0; j < p; ++j) {
    Estimate& e = res.estimates[j];
    const auto jj = static_cast<Eigen::Index>(j);
    e.se = std::sqrt(cov(jj, jj));
    e.low95 = e.value - t * e.se;
    e.high95 = e.value + t * e.se;
    for (size_t k = 0; k < p; ++k) {
      const auto kk = static_cast<Eigen::Index>(k);
      const double d = std::sqrt(cov(jj, jj) * cov(kk, kk));
      res.correlation[j][k] = d > 0 ? cov(jj, kk) / d : (j == k ? 1 : 0);
    }
  }
  for (size_t a = 0; a < p; ++a)
    for (size_t b = a + 1; b < p; ++b)
      if (std::fabs(res.correlation[a][b]) > kCorrelated &&
          std::find(told.begin(), told.end(), std::pair{a, b}) == told.end())
        res.warnings.push_back(free[a].symbol + " and " + free[b].symbol +
                               " can hardly be told apart by these observations (correlation " +
                               FloatToStr(res.correlation[a][b], 3) + "): a change of one is made up by the other");
}

}  // namespace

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

double WeightedResidual(const Observations& obs, size_t i, double simulated) {
  const ObservedPoint& p = obs.points[i];
  return std::sqrt(obs.series[static_cast<size_t>(p.series)].weight) * (simulated - p.value);
}

FitResult Fit(const SessionFactory& make, const std::vector<FreeParameter>& free, const Observations& obs,
              const FitSettings& settings) {
  std::vector<std::unique_ptr<ModelRunner>> runners;
  runners.push_back(std::make_unique<ModelRunner>(make, free, obs, settings.seed));
  Search search(*runners[0], free, obs, settings);

  FitResult res;
  std::vector<double> x0(free.size());
  for (size_t j = 0; j < free.size(); ++j) x0[j] = free[j].start;
  res.startCost = search.Evaluate(x0, &res.startSimulated);

  std::vector<double> u = search.Scale(x0);
  const int left = settings.maxRuns - 1;
  nlopt::algorithm local = nlopt::LN_BOBYQA;
  res.methodUsed = MethodName(settings.method);
  switch (settings.method) {
    case Method::Bobyqa: local = nlopt::LN_BOBYQA; break;
    case Method::NelderMead: local = nlopt::LN_NELDERMEAD; break;
    case Method::Sbplx: local = nlopt::LN_SBPLX; break;
    case Method::Global: local = nlopt::LN_BOBYQA; break;
  }
  // BOBYQA needs two dimensions at least; one parameter goes to Sbplx.
  if (local == nlopt::LN_BOBYQA && free.size() < 2) {
    local = nlopt::LN_SBPLX;
    res.methodUsed += " (sbplx for one parameter)";
  }
  if (settings.method == Method::Global) {
    // A population search over the whole box, then a local refinement from its best.
    nlopt::srand(settings.seed);
    const int global = left * 2 / 3;
    res.stopReason = search.Optimise(nlopt::GN_CRS2_LM, u, global);
    if (!search.bestX_.empty()) u = search.Scale(search.bestX_);
    if (!search.cancelled_) res.stopReason = search.Optimise(local, u, settings.maxRuns - search.runs_);
  } else {
    res.stopReason = search.Optimise(local, u, left);
  }
  res.cancelled = search.cancelled_;
  res.searchRuns = res.runs = search.runs_;
  res.failedRuns = search.failed_;
  res.firstFailure = search.firstFailure_;
  if (search.bestX_.empty())
    throw FitError("Every run of the fit failed (" + std::to_string(search.runs_) + " runs). The first failure: " +
                   search.firstFailure_);
  res.cost = search.best_;
  res.fittedSimulated = search.bestSim_;
  for (size_t j = 0; j < free.size(); ++j) {
    Estimate e;
    e.par = free[j];
    e.value = search.bestX_[j];
    e.se = e.low95 = e.high95 = kNaN;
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

  for (int k = 1; k < std::max(1, settings.jobs); ++k)
    runners.push_back(std::make_unique<ModelRunner>(make, free, obs, settings.seed));
  Uncertainty(runners, obs, free, res);
  return res;
}

}  // namespace nuv::fit
