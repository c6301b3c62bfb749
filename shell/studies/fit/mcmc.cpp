#include "mcmc.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>

#include "numfmt.h"
#include "search.h"

namespace nuv::fit {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMinusInf = -std::numeric_limits<double>::infinity();
// Iterations between additions of the chains' states to the shared past.
constexpr int kThin = 10;
constexpr double kSnookerShare = 0.1;
// Spread of the small random part of every move, on the parameters scaled to [0, 1].
constexpr double kJitter = 1e-6;

double Number(const std::string& text, const std::string& what) {
  try {
    size_t used = 0;
    const double v = std::stod(text, &used);
    if (used == text.size() && std::isfinite(v)) return v;
  } catch (const std::exception&) {
  }
  throw FitError("--prior: " + what + " '" + text + "' is not a finite number");
}

double Quantile(const std::vector<double>& sorted, double q) {
  if (sorted.empty()) return kNaN;
  const double h = q * static_cast<double>(sorted.size() - 1);
  const auto lo = static_cast<size_t>(std::floor(h));
  const size_t hi = std::min(lo + 1, sorted.size() - 1);
  return sorted[lo] + (h - static_cast<double>(lo)) * (sorted[hi] - sorted[lo]);
}

// The chains cut in halves, each half a chain of its own.
std::vector<std::vector<double>> Split(const std::vector<std::vector<double>>& chains) {
  std::vector<std::vector<double>> halves;
  for (const auto& c : chains) {
    const size_t half = c.size() / 2;
    halves.emplace_back(c.begin(), c.begin() + static_cast<long>(half));
    halves.emplace_back(c.end() - static_cast<long>(half), c.end());
  }
  return halves;
}

struct Variances {
  double within = 0, plus = 0;
  size_t m = 0, length = 0;
};

Variances VariancesOf(const std::vector<std::vector<double>>& chains) {
  Variances v;
  v.m = chains.size();
  v.length = chains.empty() ? 0 : chains[0].size();
  if (v.m < 2 || v.length < 2) return v;
  const double L = static_cast<double>(v.length);
  std::vector<double> means;
  for (const auto& c : chains) {
    const double mean = std::accumulate(c.begin(), c.end(), 0.0) / L;
    double s2 = 0;
    for (double x : c) s2 += (x - mean) * (x - mean);
    v.within += s2 / (L - 1) / static_cast<double>(v.m);
    means.push_back(mean);
  }
  const double grand = std::accumulate(means.begin(), means.end(), 0.0) / static_cast<double>(v.m);
  double between = 0;
  for (double m : means) between += (m - grand) * (m - grand);
  between *= L / static_cast<double>(v.m - 1);
  v.plus = (L - 1) / L * v.within + between / L;
  return v;
}

}  // namespace

std::pair<std::string, Prior> ParsePrior(const std::string& text) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t at; (at = text.find(':', from)) != std::string::npos; from = at + 1) parts.push_back(text.substr(from, at - from));
  parts.push_back(text.substr(from));
  auto join = [&](size_t count) {
    std::string name;
    for (size_t k = 0; k < count; ++k) name += (k ? ":" : "") + parts[k];
    return name;
  };
  const std::string form = "--prior must be given as NAME:normal:MEAN:SD, NAME:lognormal:MEANLOG:SDLOG or NAME:uniform ('" +
                           text + "')";
  if (parts.size() >= 2 && parts.back() == "uniform" && !join(parts.size() - 1).empty())
    return {join(parts.size() - 1), Prior{}};
  if (parts.size() < 4 || join(parts.size() - 3).empty()) throw FitError(form);
  const std::string& kind = parts[parts.size() - 3];
  Prior p;
  if (kind == "normal") p.kind = Prior::Kind::Normal;
  else if (kind == "lognormal") p.kind = Prior::Kind::LogNormal;
  else throw FitError(form);
  p.a = Number(parts[parts.size() - 2], kind == "normal" ? "the mean" : "the mean of the logarithm");
  p.b = Number(parts.back(), kind == "normal" ? "the standard deviation" : "the standard deviation of the logarithm");
  if (!(p.b > 0)) throw FitError("--prior: the standard deviation must be above 0 ('" + text + "')");
  return {join(parts.size() - 3), p};
}

double LogPrior(const Prior& prior, const FreeParameter& p, double x) {
  if (!(x >= p.low && x <= p.high)) return kMinusInf;
  switch (prior.kind) {
    case Prior::Kind::Uniform: return 0;
    case Prior::Kind::Normal: return -0.5 * std::pow((x - prior.a) / prior.b, 2);
    case Prior::Kind::LogNormal:
      return x > 0 ? -0.5 * std::pow((std::log(x) - prior.a) / prior.b, 2) - std::log(x) : kMinusInf;
  }
  return kMinusInf;
}

double SplitRhat(const std::vector<std::vector<double>>& chains) {
  if (chains.empty() || chains[0].size() < 4) return kNaN;
  const Variances v = VariancesOf(Split(chains));
  if (v.within <= 0) return v.plus <= 0 ? 1 : std::numeric_limits<double>::infinity();
  return std::sqrt(v.plus / v.within);
}

double EffectiveSampleSize(const std::vector<std::vector<double>>& chains) {
  if (chains.empty() || chains[0].size() < 4) return kNaN;
  const auto halves = Split(chains);
  const Variances v = VariancesOf(halves);
  if (!(v.plus > 0)) return kNaN;
  const size_t L = v.length;
  auto rho = [&](size_t t) {
    double sum = 0;
    for (const auto& c : halves)
      for (size_t i = t; i < L; ++i) sum += (c[i] - c[i - t]) * (c[i] - c[i - t]);
    const double variogram = sum / (static_cast<double>(v.m) * static_cast<double>(L - t));
    return 1 - variogram / (2 * v.plus);
  };
  // Geyer: sums of pairs of autocorrelations while they stay positive.
  double pairs = 0;
  for (size_t t = 0; t + 1 < L; t += 2) {
    const double pair = (t == 0 ? 1.0 : rho(t)) + rho(t + 1);
    if (pair < 0) break;
    pairs += pair;
  }
  const double total = static_cast<double>(v.m * L);
  return total / std::max(-1 + 2 * pairs, 1.0 / std::log10(std::max(total, 10.0)));
}

McmcResult SampleMcmc(const SessionFactory& make, const std::vector<FreeParameter>& free, const Observations& obs,
                      const FitResult& fit, const FitSettings& settings, const McmcSettings& mcmc) {
  const size_t d = free.size(), n = obs.points.size();
  const int chains = mcmc.chains;
  McmcResult res;
  res.sigmaFixed = fit.sigma;
  if (!mcmc.sampleSigma && !(fit.sigma > 0))
    throw FitError("The least-squares fit leaves no residual standard deviation to fix the likelihood's error at"
                   " (no more observations than free parameters, or a perfect fit): sample it with --error-sd sampled");
  std::vector<Prior> priors = mcmc.priors;
  priors.resize(d);
  std::mt19937_64 gen(settings.seed);
  std::uniform_real_distribution<double> uniform(0, 1);
  std::normal_distribution<double> normal(0, 1);

  auto toX = [&](const std::vector<double>& u) {
    std::vector<double> x(d);
    for (size_t j = 0; j < d; ++j) x[j] = free[j].low + u[j] * (free[j].high - free[j].low);
    return x;
  };
  auto inBox = [](const std::vector<double>& u) {
    return std::all_of(u.begin(), u.end(), [](double v) { return v >= 0 && v <= 1; });
  };
  auto logPrior = [&](const std::vector<double>& x) {
    double lp = 0;
    for (size_t j = 0; j < d; ++j) lp += LogPrior(priors[j], free[j], x[j]);
    return lp;
  };
  auto logLikelihood = [&](double cost) {
    if (std::isnan(cost)) return kMinusInf;
    if (mcmc.sampleSigma) return cost > 0 ? -0.5 * static_cast<double>(n) * std::log(cost) : kMinusInf;
    return -cost / (2 * fit.sigma * fit.sigma);
  };

  // Starting spread: twice the fit's standard errors about its estimate (with
  // its correlations), each parameter without one uniform within its bounds.
  std::vector<double> centre(d), spread(d);
  bool correlated = fit.correlation.size() == d;
  for (size_t j = 0; j < d; ++j) {
    const double w = free[j].high - free[j].low;
    centre[j] = (fit.estimates[j].value - free[j].low) / w;
    spread[j] = 2 * fit.estimates[j].se / w;
    if (!(spread[j] > 0) || !std::isfinite(spread[j])) spread[j] = kNaN;
    for (size_t k = 0; correlated && k < d; ++k)
      if (!std::isfinite(fit.correlation[j][k])) correlated = false;
  }
  Eigen::MatrixXd chol = Eigen::MatrixXd::Identity(static_cast<Eigen::Index>(d), static_cast<Eigen::Index>(d));
  if (correlated) {
    Eigen::MatrixXd c(d, d);
    for (size_t j = 0; j < d; ++j)
      for (size_t k = 0; k < d; ++k) c(static_cast<Eigen::Index>(j), static_cast<Eigen::Index>(k)) = fit.correlation[j][k];
    Eigen::LLT<Eigen::MatrixXd> llt(c);
    if (llt.info() == Eigen::Success) chol = llt.matrixL();
  }
  auto initial = [&] {
    for (int attempt = 0;; ++attempt) {
      Eigen::VectorXd z(static_cast<Eigen::Index>(d));
      for (size_t j = 0; j < d; ++j) z(static_cast<Eigen::Index>(j)) = normal(gen);
      const Eigen::VectorXd c = chol * z;
      std::vector<double> u(d);
      for (size_t j = 0; j < d; ++j)
        u[j] = std::isnan(spread[j]) ? uniform(gen) : centre[j] + spread[j] * c(static_cast<Eigen::Index>(j));
      if (inBox(u)) return u;
      if (attempt > 100) {
        for (double& v : u) v = std::clamp(v, 0.0, 1.0);
        return u;
      }
    }
  };
  std::vector<std::vector<double>> past;
  const size_t firstPast = std::max<size_t>(10 * d, 2 * static_cast<size_t>(chains));
  for (size_t k = 0; k < firstPast; ++k) past.push_back(initial());

  std::vector<std::unique_ptr<ModelRunner>> runners;
  const int workers = Workers(settings.jobs, static_cast<size_t>(chains));
  for (int k = 0; k < workers; ++k) runners.push_back(std::make_unique<ModelRunner>(make, free, obs, settings.seed, settings.StopCheck()));

  struct State {
    std::vector<double> u;
    double logPost = kMinusInf, cost = kNaN;
  };
  std::vector<State> state(static_cast<size_t>(chains));
  res.map.clear();
  res.mapLogPosterior = kMinusInf;
  std::vector<double> fitted;
  for (const Estimate& e : fit.estimates) fitted.push_back(e.value);
  if (const double lp = logPrior(fitted) + logLikelihood(fit.cost); lp > res.mapLogPosterior) {
    res.mapLogPosterior = lp;
    res.map = fitted;
  }
  double bestCost = fit.cost;
  // Runs every proposal in the box; fills cost and log posterior.
  auto evaluate = [&](std::vector<State>& proposals) {
    std::vector<std::vector<double>> tasks;
    std::vector<size_t> which;
    for (size_t c = 0; c < proposals.size(); ++c)
      if (inBox(proposals[c].u)) {
        const std::vector<double> x = toX(proposals[c].u);
        if (std::isfinite(logPrior(x))) {
          tasks.push_back(x);
          which.push_back(c);
        }
      }
    const std::vector<RunValues> out = RunAll(runners, tasks);
    for (size_t k = 0; k < out.size(); ++k) {
      State& s = proposals[which[k]];
      if (out[k].stopped) {
        res.cancelled = true;
        continue;
      }
      ++res.runs;
      if (!out[k].ok) {
        ++res.failedRuns;
        continue;
      }
      s.cost = CostOf(obs, out[k].simulated);
      s.logPost = logPrior(tasks[k]) + logLikelihood(s.cost);
      bestCost = std::min(bestCost, s.cost);
      if (s.logPost > res.mapLogPosterior) {
        res.mapLogPosterior = s.logPost;
        res.map = tasks[k];
      }
    }
    if (settings.progress) settings.progress({res.runs, res.failedRuns, bestCost});
  };
  for (size_t c = 0; c < state.size(); ++c) state[c].u = past[past.size() - 1 - c];
  evaluate(state);

  res.iterations = mcmc.burnIn + mcmc.draws;
  res.draws.assign(static_cast<size_t>(chains), {});
  res.logPosterior.assign(static_cast<size_t>(chains), {});
  if (mcmc.sampleSigma) res.sigma.assign(static_cast<size_t>(chains), {});
  const double gamma = 2.38 / std::sqrt(2.0 * static_cast<double>(d));
  long proposed = 0, accepted = 0;
  auto pick = [&](std::initializer_list<size_t> besides) {
    std::uniform_int_distribution<size_t> any(0, past.size() - 1);
    for (;;) {
      const size_t k = any(gen);
      if (std::find(besides.begin(), besides.end(), k) == besides.end()) return k;
    }
  };
  constexpr size_t kNone = static_cast<size_t>(-1);
  for (int it = 0; it < res.iterations; ++it) {
    if (settings.Stopping()) {
      res.cancelled = true;
      break;
    }
    std::vector<State> proposal(state.size());
    std::vector<double> logJacobian(state.size(), 0);
    for (size_t c = 0; c < state.size(); ++c) {
      const std::vector<double>& x = state[c].u;
      std::vector<double>& y = proposal[c].u;
      y = x;
      const size_t a = pick({kNone}), b = pick({a});
      if (uniform(gen) < kSnookerShare && past.size() >= 3) {
        // Snooker: along the line through x and a third past state z, by the
        // difference of the projections of a and b onto that line.
        const size_t zi = pick({a, b});
        const std::vector<double>& z = past[zi];
        double norm2 = 0;
        for (size_t j = 0; j < d; ++j) norm2 += (x[j] - z[j]) * (x[j] - z[j]);
        const double g = 1.2 + uniform(gen);
        if (norm2 > 0) {
          double pa = 0, pb = 0;
          for (size_t j = 0; j < d; ++j) {
            pa += (past[a][j] - z[j]) * (x[j] - z[j]);
            pb += (past[b][j] - z[j]) * (x[j] - z[j]);
          }
          double after2 = 0;
          for (size_t j = 0; j < d; ++j) {
            y[j] = x[j] + g * (pa - pb) / norm2 * (x[j] - z[j]);
            after2 += (y[j] - z[j]) * (y[j] - z[j]);
          }
          logJacobian[c] = 0.5 * static_cast<double>(d - 1) * std::log(after2 / norm2);
          if (!(after2 > 0)) logJacobian[c] = kMinusInf;
        }
      } else {
        const double g = uniform(gen) < 0.1 ? 1.0 : gamma;  // now and then a jump between modes
        for (size_t j = 0; j < d; ++j) y[j] = x[j] + g * (past[a][j] - past[b][j]) + kJitter * normal(gen);
      }
    }
    evaluate(proposal);
    if (res.cancelled) break;  // the proposals' runs were cut short
    for (size_t c = 0; c < state.size(); ++c) {
      ++proposed;
      const double ratio = proposal[c].logPost - state[c].logPost + logJacobian[c];
      const double draw = std::log(uniform(gen));
      if (proposal[c].logPost > kMinusInf && (state[c].logPost == kMinusInf || draw < ratio)) {
        state[c] = proposal[c];
        ++accepted;
      }
    }
    if ((it + 1) % kThin == 0)
      for (const State& s : state) past.push_back(s.u);
    if (it >= mcmc.burnIn)
      for (size_t c = 0; c < state.size(); ++c) {
        res.draws[c].push_back(toX(state[c].u));
        res.logPosterior[c].push_back(state[c].logPost);
        if (mcmc.sampleSigma) {
          std::gamma_distribution<double> g(0.5 * static_cast<double>(n), 1.0);
          res.sigma[c].push_back(std::sqrt(0.5 * state[c].cost / g(gen)));
        }
      }
  }
  res.acceptance = proposed > 0 ? static_cast<double>(accepted) / static_cast<double>(proposed) : kNaN;

  // Summaries over every chain's kept draws.
  res.summary.assign(d, {});
  res.converged = !res.cancelled && !res.draws.empty() && res.draws[0].size() >= 4;
  for (size_t j = 0; j < d; ++j) {
    std::vector<std::vector<double>> perChain;
    std::vector<double> all;
    for (const auto& chain : res.draws) {
      perChain.emplace_back();
      for (const auto& x : chain) perChain.back().push_back(x[j]);
      all.insert(all.end(), perChain.back().begin(), perChain.back().end());
    }
    ParameterSummary& s = res.summary[j];
    if (all.empty()) {
      s = {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN};
      res.converged = false;
      continue;
    }
    s.mean = std::accumulate(all.begin(), all.end(), 0.0) / static_cast<double>(all.size());
    double ss = 0;
    for (double x : all) ss += (x - s.mean) * (x - s.mean);
    s.sd = all.size() > 1 ? std::sqrt(ss / static_cast<double>(all.size() - 1)) : kNaN;
    std::sort(all.begin(), all.end());
    s.q025 = Quantile(all, 0.025);
    s.median = Quantile(all, 0.5);
    s.q975 = Quantile(all, 0.975);
    s.rhat = SplitRhat(perChain);
    s.ess = EffectiveSampleSize(perChain);
    if (!(s.rhat < mcmc.rhatLimit)) res.converged = false;
    if (s.ess < 100)
      res.warnings.push_back(free[j].symbol + " has an effective sample size of only " + FloatToStr(s.ess, 3) +
                             ": its posterior summaries are rough; draw more (--draws)");
  }
  if (!res.converged && !res.cancelled)
    res.warnings.push_back("The chains have not converged (R-hat of some parameter at or above " +
                           FloatToStr(mcmc.rhatLimit, 3) + "): run longer (--burn-in, --draws)");
  if (res.failedRuns > 0)
    res.warnings.push_back(std::to_string(res.failedRuns) + " of the chains' runs failed (their moves were refused)");
  return res;
}

}  // namespace nuv::fit
