/*
 * Samples the posterior with differential evolution chains that propose moves from a shared store
 * of past states, then judges and summarises the draws. SampleMcmc works on parameters scaled to
 * [0, 1], proposes for all chains, runs the model for them together and only then accepts or
 * refuses. Chains are split into groups, each with its own random stream and past, so groups can
 * be sampled apart and joined by MergeGroups. The state saved at the end lets a later call go on
 * from there. Draws are stored unscaled, and Summarise reads them for R-hat, sample size and
 * warnings.
 */
#include "mcmc.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <sstream>
#include <tuple>

#include "numfmt.h"
#include "search.h"

namespace nuv::fit {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMinusInf = -std::numeric_limits<double>::infinity();
// Iterations between additions of the chains' states to the shared past.
constexpr int kThin = 10;
// Share of the moves made by the snooker step; the others are differences of two past states.
constexpr double kSnookerShare = 0.1;
// Spread of the small random part of every move, on the parameters scaled to [0, 1].
constexpr double kJitter = 1e-6;

// stod stops at the first character it cannot use, so comparing `used` with the length refuses
// "1.5x". What it throws for no number or an overflow is swallowed here to end in the one message
// below.
double Number(const std::string& text, const std::string& what) {
  try {
    size_t used = 0;
    const double v = std::stod(text, &used);
    if (used == text.size() && std::isfinite(v)) return v;
  } catch (const std::exception&) {
  }
  throw FitError("--prior: " + what + " '" + text + "' is not a finite number");
}

// Interpolates linearly between neighbours of an ascending list. With five values and q = 0.025, h
// is 0.1, so the result lies a tenth of the way from the first value to the second. `hi` is held
// at the last index for q = 1 or a single value.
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
    // An odd length drops the middle draw: five draws give the first two and the last two.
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

// Variance within the chains, and the pooled estimate `plus` that also counts how far their means
// lie apart. All chains must have the first one's length. Chains {1, 3} and {5, 7} have means 2
// and 6 and a variance of 2 each, so within is 2, between is 16 and plus is 0.5 * 2 + 16 / 2 = 9.
// Fewer than two chains or draws leave both at 0.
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

// Reads the parts from the back, so a name may itself hold colons: "Wood C:N:normal:20:5" splits
// into five parts, the kind is the third from the end, and the first two are joined again as "Wood
// C:N".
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

// Log density without its constant terms, which cancel when two points are compared; the values
// are therefore comparable only under the same priors. The bounds cut off every kind of prior, and
// a NaN x fails the test as well. The lognormal is a density in x, hence the extra -log(x): with a
// = 0, b = 1 and x = e it gives -0.5 - 1 = -1.5.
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

// Halving the chains makes a drift within one chain show as a difference between two. A single
// chain 1, 3, 5, 7 becomes {1, 3} and {5, 7}, with plus 9 and within 2, so R-hat is sqrt(4.5),
// about 2.12. Four draws are the least that give halves with a variance.
double SplitRhat(const std::vector<std::vector<double>>& chains) {
  if (chains.empty() || chains[0].size() < 4) return kNaN;
  const Variances v = VariancesOf(Split(chains));
  // Chains that never move have no variance within: 1 if they all sit at the same value, infinity
  // if they sit at different ones.
  if (v.within <= 0) return v.plus <= 0 ? 1 : std::numeric_limits<double>::infinity();
  return std::sqrt(v.plus / v.within);
}

// Divides the number of draws by their autocorrelation time, -1 + 2 * pairs. For the chain 1, 3,
// 5, 7 the halves give rho(1) = 1 - 4 / 18 = 0.78, the one pair is 1.78, the time 2.56 and the
// result about 1.6 of 4 draws.
double EffectiveSampleSize(const std::vector<std::vector<double>>& chains) {
  if (chains.empty() || chains[0].size() < 4) return kNaN;
  const auto halves = Split(chains);
  const Variances v = VariancesOf(halves);
  if (!(v.plus > 0)) return kNaN;
  const size_t L = v.length;
  // Autocorrelation at lag t from the mean squared difference of draws t apart, taken within each
  // half so that no pair spans two chains.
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
  // The floor on the time caps the result at total * log10(total) when draws alternate and the
  // time would fall towards 0 or below; 1000 draws count as 3000 at most.
  return total / std::max(-1 + 2 * pairs, 1.0 / std::log10(std::max(total, 10.0)));
}

// Integer division at both ends makes the ranges join without gap or overlap: 10 chains in 3
// groups give {0, 3}, {3, 3} and {6, 4}. With more groups than chains some groups are empty.
std::pair<int, int> GroupChains(int chains, int groups, int g) {
  const int first = static_cast<int>(static_cast<long>(g) * chains / groups);
  const int next = static_cast<int>(static_cast<long>(g + 1) * chains / groups);
  return {first, next - first};
}

// Depends on the seed and the group's number alone, so a group sampled by itself gets the same
// stream as when all run together. Group 0 keeps the plain seed.
uint64_t GroupSeed(uint64_t seed, int g) {
  if (g == 0) return seed;
  // SplitMix64's finaliser over the seed and the group's number.
  uint64_t z = seed + 0x9e3779b97f4a7c15ULL * static_cast<uint64_t>(g);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

namespace {

// One group's sampler as it runs.
struct GroupRun {
  struct State {
    // The position, each parameter scaled to [0, 1] within its bounds.
    std::vector<double> u;
    // Minus infinity until a run succeeds, so a proposal that was never run or whose run failed is
    // refused without a special case.
    double logPost = kMinusInf, cost = kNaN;
  };
  int index = 0, firstChain = 0;
  std::mt19937_64 gen;
  std::normal_distribution<double> normal{0, 1};
  std::vector<std::vector<double>> past;
  std::vector<State> state;

  // The normal distribution is saved with the generator because it may hold a spare value for its
  // next call. The classic locale keeps digit grouping out of the numbers, and Restore must read
  // the two in the same order.
  std::string RandomText() const {
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s << gen << ' ' << normal;
    return s.str();
  }
  void Restore(const ChainGroup& g) {
    index = g.index;
    firstChain = g.firstChain;
    std::istringstream s(g.random);
    s.imbue(std::locale::classic());
    s >> gen >> normal;
    if (!s) throw FitError("The state of group " + std::to_string(g.index + 1) + "'s random stream cannot be read");
    past = g.past;
    state.clear();
    for (size_t c = 0; c < g.at.size(); ++c) state.push_back({g.at[c], g.logPosterior[c], g.cost[c]});
  }
  ChainGroup Saved() const {
    ChainGroup g;
    g.index = index;
    g.firstChain = firstChain;
    g.random = RandomText();
    g.past = past;
    for (const State& s : state) {
      g.at.push_back(s.u);
      g.logPosterior.push_back(s.logPost);
      g.cost.push_back(s.cost);
    }
    return g;
  }
};

}  // namespace

// With `from`, the groups, burn-in and fixed error sd come from that result, not from `mcmc` or
// `fit`. Priors, observations and the choice of sampling sigma must be those of the earlier run,
// since its stored log posteriors are compared with new ones. `mcmc.draws` is the total to keep
// per chain, not the number to add.
McmcResult SampleMcmc(const SessionFactory& make, const std::vector<FreeParameter>& free, const Observations& obs,
                      const FitResult& fit, const FitSettings& settings, const McmcSettings& mcmc,
                      const McmcResult* from) {
  const size_t d = free.size(), n = obs.points.size();
  McmcResult res;
  if (from) {
    res = *from;
    res.summary.clear();
    res.warnings.clear();
    res.cancelled = false;
  } else {
    res.sigmaFixed = fit.sigma;
  }
  const double sigma = res.sigmaFixed;
  // Written as a negation so that a NaN sigma is refused along with zero.
  if (!mcmc.sampleSigma && !(sigma > 0))
    throw FitError("The least-squares fit leaves no residual standard deviation to fix the likelihood's error at"
                   " (no more observations than free parameters, or a perfect fit): sample it with --error-sd sampled");
  std::vector<Prior> priors = mcmc.priors;
  // Parameters without a prior of their own get the default one, which is uniform.
  priors.resize(d);
  std::uniform_real_distribution<double> uniform(0, 1);

  // From [0, 1] to the parameter's units: bounds 2 and 10 with u = 0.25 give 4. The scaling is
  // linear, so it adds only a constant to the log posterior and needs no correction.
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
    // Sigma is integrated out here, which leaves the cost to the power -n/2; its draws are made
    // afterwards from the accepted states. A cost of 0 would make the posterior infinite, so it is
    // refused.
    if (mcmc.sampleSigma) return cost > 0 ? -0.5 * static_cast<double>(n) * std::log(cost) : kMinusInf;
    return -cost / (2 * sigma * sigma);
  };

  std::vector<GroupRun> groups;
  size_t chains = 0;
  double bestCost = std::numeric_limits<double>::infinity();
  if (from) {
    for (const ChainGroup& g : from->state.groups) {
      groups.emplace_back();
      groups.back().Restore(g);
      chains += g.at.size();
    }
  } else {
    // Starting spread: twice the fit's standard errors about its estimate (with
    // its correlations), each parameter without one uniform within its bounds.
    std::vector<double> centre(d), spread(d);
    bool correlated = fit.correlation.size() == d;
    for (size_t j = 0; j < d; ++j) {
      const double w = free[j].high - free[j].low;
      centre[j] = (fit.estimates[j].value - free[j].low) / w;
      // Also in scaled units: a standard error of 0.5 on bounds 0 to 10 gives 0.1. A zero, NaN or
      // infinite one becomes NaN, the mark for a uniform start.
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
      // If the matrix is not positive definite the identity stays, and the start is spread without
      // correlations.
      if (llt.info() == Eigen::Success) chol = llt.matrixL();
    }
    auto initial = [&](GroupRun& g) {
      for (int attempt = 0;; ++attempt) {
        Eigen::VectorXd z(static_cast<Eigen::Index>(d));
        for (size_t j = 0; j < d; ++j) z(static_cast<Eigen::Index>(j)) = g.normal(g.gen);
        const Eigen::VectorXd c = chol * z;
        std::vector<double> u(d);
        for (size_t j = 0; j < d; ++j)
          u[j] = std::isnan(spread[j]) ? uniform(g.gen) : centre[j] + spread[j] * c(static_cast<Eigen::Index>(j));
        if (inBox(u)) return u;
        // A centre at a bound or a wide spread can miss the box again and again, so after 102
        // tries the point is clamped into it.
        if (attempt > 100) {
          for (double& v : u) v = std::clamp(v, 0.0, 1.0);
          return u;
        }
      }
    };
    const int count = std::max(mcmc.groups, 1);
    for (int g = 0; g < count; ++g) {
      // A negative `group` samples them all. One group alone keeps the number, chain range and
      // seed it has in the full run, which is what lets its result be merged with the others.
      if (mcmc.group >= 0 && g != mcmc.group) continue;
      const auto [first, size] = GroupChains(mcmc.chains, count, g);
      GroupRun run;
      run.index = g;
      run.firstChain = first;
      run.gen.seed(GroupSeed(settings.seed, g));
      // At least ten states per parameter and two per chain: 3 parameters and 4 chains give
      // max(30, 8) = 30. The moves need two different past states, and a snooker move three.
      const size_t firstPast = std::max<size_t>(10 * d, 2 * static_cast<size_t>(size));
      for (size_t k = 0; k < firstPast; ++k) run.past.push_back(initial(run));
      run.state.resize(static_cast<size_t>(size));
      for (size_t c = 0; c < run.state.size(); ++c) run.state[c].u = run.past[run.past.size() - 1 - c];
      chains += run.state.size();
      groups.push_back(std::move(run));
    }
    if (groups.empty()) throw FitError("No chains to sample: the group asked for is not one of the groups");
    res.firstChain = groups.front().firstChain;
    res.map.clear();
    res.mapLogPosterior = kMinusInf;
    std::vector<double> fitted;
    for (const Estimate& e : fit.estimates) fitted.push_back(e.value);
    // The least-squares estimate opens the search for the best point, so the chains replace it
    // only with something better. With an impossible prior there, the map stays empty for now.
    if (const double lp = logPrior(fitted) + logLikelihood(fit.cost); lp > res.mapLogPosterior) {
      res.mapLogPosterior = lp;
      res.map = fitted;
    }
    bestCost = fit.cost;
    res.draws.assign(chains, {});
    res.logPosterior.assign(chains, {});
    if (mcmc.sampleSigma) res.sigma.assign(chains, {});
    res.state.burnIn = mcmc.burnIn;
  }

  std::vector<std::unique_ptr<ModelRunner>> runners;
  const int workers = Workers(settings.jobs, chains);
  for (int k = 0; k < workers; ++k)
    runners.push_back(std::make_unique<ModelRunner>(make, free, obs, settings.seed, settings.StopCheck()));

  // What an iteration changes before its moves are taken or refused: kept, so
  // that one cut short by a stop leaves the sampler as it was before it.
  struct Before {
    std::vector<std::pair<std::mt19937_64, std::normal_distribution<double>>> random;
    int runs = 0, failedRuns = 0;
    std::vector<double> map;
    double mapLogPosterior = 0;
  };
  auto keep = [&] {
    // Proposing uses up random numbers, and evaluating can move the run counts and the best point.
    // The chains' states and the past change only after that, so they need no copy.
    Before b{{}, res.runs, res.failedRuns, res.map, res.mapLogPosterior};
    for (const GroupRun& g : groups) b.random.emplace_back(g.gen, g.normal);
    return b;
  };
  auto restore = [&](const Before& b) {
    for (size_t gi = 0; gi < groups.size(); ++gi) std::tie(groups[gi].gen, groups[gi].normal) = b.random[gi];
    res.runs = b.runs;
    res.failedRuns = b.failedRuns;
    res.map = b.map;
    res.mapLogPosterior = b.mapLogPosterior;
  };

  // Runs every proposal in the box, of every group at once; fills cost and log posterior.
  auto evaluate = [&](std::vector<std::vector<GroupRun::State>*> proposals) {
    std::vector<std::vector<double>> tasks;
    std::vector<GroupRun::State*> which;
    for (auto* list : proposals)
      for (GroupRun::State& s : *list)
        if (inBox(s.u)) {
          const std::vector<double> x = toX(s.u);
          if (std::isfinite(logPrior(x))) {
            tasks.push_back(x);
            which.push_back(&s);
          }
        }
    const std::vector<RunValues> out = RunAll(runners, tasks);
    for (size_t k = 0; k < out.size(); ++k) {
      GroupRun::State& s = *which[k];
      if (out[k].stopped) {  // cut short within the run: no values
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
  if (!res.state.started) {
    // The chains' first points; a stop among their runs leaves them to be run
    // again by the run that goes on.
    const Before before = keep();
    std::vector<std::vector<GroupRun::State>*> all;
    for (GroupRun& g : groups) all.push_back(&g.state);
    evaluate(all);
    if (res.cancelled) {
      restore(before);
      // Runs that did finish are dropped too, leaving only the positions, so that the first points
      // are all run again together.
      for (GroupRun& g : groups)
        for (GroupRun::State& st : g.state) st = {st.u, kMinusInf, kNaN};
    }
    res.state.started = !res.cancelled;
  }

  const int burnIn = res.state.burnIn;
  // The loop starts at the iterations already done: with a burn-in of 1000, draws of 500 and a
  // state at 1200, 300 more are run.
  res.iterations = burnIn + mcmc.draws;
  // The usual scale for differential evolution moves in d dimensions: 1.68 for one parameter, 1.19
  // for two.
  const double gamma = 2.38 / std::sqrt(2.0 * static_cast<double>(d));
  constexpr size_t kNone = static_cast<size_t>(-1);
  for (int it = res.state.iterations; it < res.iterations && !res.cancelled; ++it) {
    if (settings.Stopping()) {
      res.cancelled = true;
      break;
    }
    const Before before = keep();
    std::vector<std::vector<GroupRun::State>> proposals(groups.size());
    std::vector<std::vector<double>> logJacobians(groups.size());
    for (size_t gi = 0; gi < groups.size(); ++gi) {
      GroupRun& g = groups[gi];
      // Draws until the index is none of `besides`, so the past must hold more states than are
      // excluded or this would not end.
      auto pick = [&](std::initializer_list<size_t> besides) {
        std::uniform_int_distribution<size_t> any(0, g.past.size() - 1);
        for (;;) {
          const size_t k = any(g.gen);
          if (std::find(besides.begin(), besides.end(), k) == besides.end()) return k;
        }
      };
      std::vector<GroupRun::State>& proposal = proposals[gi];
      std::vector<double>& logJacobian = logJacobians[gi];
      proposal.resize(g.state.size());
      logJacobian.assign(g.state.size(), 0);
      const auto& past = g.past;
      // Each proposal depends on the chain's own state and the past, not on the other chains'
      // current states, so all of them can be run at once.
      for (size_t c = 0; c < g.state.size(); ++c) {
        const std::vector<double>& x = g.state[c].u;
        std::vector<double>& y = proposal[c].u;
        y = x;
        const size_t a = pick({kNone}), b = pick({a});
        if (uniform(g.gen) < kSnookerShare && past.size() >= 3) {
          // Snooker: along the line through x and a third past state z, by the
          // difference of the projections of a and b onto that line.
          const size_t zi = pick({a, b});
          const std::vector<double>& z = past[zi];
          double norm2 = 0;
          for (size_t j = 0; j < d; ++j) norm2 += (x[j] - z[j]) * (x[j] - z[j]);
          const double step = 1.2 + uniform(g.gen);
          // When x coincides with z there is no line to move along, and y stays at x.
          if (norm2 > 0) {
            double pa = 0, pb = 0;
            for (size_t j = 0; j < d; ++j) {
              pa += (past[a][j] - z[j]) * (x[j] - z[j]);
              pb += (past[b][j] - z[j]) * (x[j] - z[j]);
            }
            double after2 = 0;
            for (size_t j = 0; j < d; ++j) {
              // With x = (1, 0), z = (0, 0), a = (3, 0), b = (1, 5) and a step of 1.5, pa is 3, pb
              // is 1 and y becomes (1 + 1.5 * 2, 0) = (4, 0).
              y[j] = x[j] + step * (pa - pb) / norm2 * (x[j] - z[j]);
              after2 += (y[j] - z[j]) * (y[j] - z[j]);
            }
            // Moves along a line through z are not symmetric, so the ratio needs (d - 1) times the
            // log of the change in distance from z; from 1 to 4 in two dimensions that is log 4.
            logJacobian[c] = 0.5 * static_cast<double>(d - 1) * std::log(after2 / norm2);
            // Has to follow the line above: with d = 1 and y on z that product is 0 times
            // infinity, a NaN, which this replaces by a refusal.
            if (!(after2 > 0)) logJacobian[c] = kMinusInf;
          }
        } else {
          const double step = uniform(g.gen) < 0.1 ? 1.0 : gamma;  // now and then a jump between modes
          for (size_t j = 0; j < d; ++j) y[j] = x[j] + step * (past[a][j] - past[b][j]) + kJitter * g.normal(g.gen);
        }
      }
    }
    std::vector<std::vector<GroupRun::State>*> all;
    for (auto& p : proposals) all.push_back(&p);
    evaluate(all);
    if (res.cancelled) {  // the proposals' runs were cut short: the iteration is undone
      restore(before);
      break;
    }
    size_t chain = 0;
    for (size_t gi = 0; gi < groups.size(); ++gi) {
      GroupRun& g = groups[gi];
      for (size_t c = 0; c < g.state.size(); ++c) {
        ++res.state.proposed;
        const GroupRun::State& p = proposals[gi][c];
        const double ratio = p.logPost - g.state[c].logPost + logJacobians[gi][c];
        // Drawn whether or not it is needed, so each chain uses one number here whatever its
        // proposal was.
        const double draw = std::log(uniform(g.gen));
        // A chain still at an impossible point takes the first possible one it is offered, without
        // looking at the ratio.
        if (p.logPost > kMinusInf && (g.state[c].logPost == kMinusInf || draw < ratio)) {
          g.state[c] = p;
          ++res.state.accepted;
        }
      }
      // Counted from the run's very first iteration, so a sampler that was stopped and continued
      // adds to the past at the same iterations as one that ran through.
      if ((it + 1) % kThin == 0)
        for (const GroupRun::State& s : g.state) g.past.push_back(s.u);
      for (size_t c = 0; c < g.state.size(); ++c, ++chain)
        if (it >= burnIn) {
          // Stored after a refusal too: the repeated state is a draw, and leaving it out would
          // distort the posterior.
          res.draws[chain].push_back(toX(g.state[c].u));
          res.logPosterior[chain].push_back(g.state[c].logPost);
          if (mcmc.sampleSigma) {
            // Given the state, half its cost over sigma squared follows a gamma distribution with
            // shape n/2. This matches the likelihood above with sigma integrated out, and the two
            // must be changed together.
            std::gamma_distribution<double> gd(0.5 * static_cast<double>(n), 1.0);
            res.sigma[chain].push_back(std::sqrt(0.5 * g.state[c].cost / gd(g.gen)));
          }
        }
    }
    // Set only after a complete iteration, so a stopped run goes on with the one that was undone.
    res.state.iterations = it + 1;
  }
  res.state.groups.clear();
  for (const GroupRun& g : groups) res.state.groups.push_back(g.Saved());
  res.iterations = res.state.iterations;
  Summarise(res, free, mcmc.rhatLimit);
  return res;
}

// Pools the chains for mean, sd and quantiles, while R-hat and the sample size need them apart and
// in order of drawing; hence only the pooled copy is sorted.
ParameterSummary SummariseDraws(const std::vector<std::vector<double>>& perChain) {
  std::vector<double> all;
  for (const auto& c : perChain) all.insert(all.end(), c.begin(), c.end());
  ParameterSummary s;
  if (all.empty()) return {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN};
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
  return s;
}

// Rebuilds summaries, acceptance, warnings and the verdict from the draws and counts, so it can be
// called again on a result, for instance after MergeGroups. Convergence needs at least four draws
// per chain and every R-hat below the limit.
void Summarise(McmcResult& res, const std::vector<FreeParameter>& free, double rhatLimit) {
  const size_t d = free.size();
  res.warnings.clear();
  res.acceptance = res.state.proposed > 0
                       ? static_cast<double>(res.state.accepted) / static_cast<double>(res.state.proposed)
                       : kNaN;
  res.summary.assign(d, {});
  res.converged = !res.cancelled && !res.draws.empty() && res.draws[0].size() >= 4;
  for (size_t j = 0; j < d; ++j) {
    std::vector<std::vector<double>> perChain;
    for (const auto& chain : res.draws) {
      perChain.emplace_back();
      for (const auto& x : chain) perChain.back().push_back(x[j]);
    }
    ParameterSummary& s = res.summary[j];
    s = SummariseDraws(perChain);
    if (std::isnan(s.mean)) {
      res.converged = false;
      continue;
    }
    // The negated test lets a NaN R-hat count as not converged.
    if (!(s.rhat < rhatLimit)) res.converged = false;
    if (s.ess < 100)
      res.warnings.push_back(free[j].symbol + " has an effective sample size of only " + FloatToStr(s.ess, 3) +
                             ": its posterior summaries are rough; draw more (--draws)");
  }
  if (!res.converged && !res.cancelled)
    res.warnings.push_back("The chains have not converged (R-hat of some parameter at or above " +
                           FloatToStr(rhatLimit, 3) + "): run longer (--burn-in, --draws)");
  if (res.failedRuns > 0)
    res.warnings.push_back(std::to_string(res.failedRuns) + " of the chains' runs failed (their moves were refused)");
}

// Joins groups sampled apart into one result that can be continued. The parts must cover chains 0
// to chains - 1 exactly once and stand at the same iteration. Summaries, acceptance and warnings
// are not filled here; Summarise makes them from the joined draws and counts.
McmcResult MergeGroups(std::vector<McmcResult> parts, int chains) {
  std::sort(parts.begin(), parts.end(),
            [](const McmcResult& a, const McmcResult& b) { return a.firstChain < b.firstChain; });
  McmcResult m;
  m.mapLogPosterior = kMinusInf;
  int next = 0;
  for (McmcResult& p : parts) {
    // `next` is the first chain not yet covered. After a part with chains 0 to 2 it is 3: a part
    // starting at 4 leaves chain 4 missing as people count, one starting at 2 holds chain 3 a
    // second time.
    if (p.firstChain != next)
      throw FitError(p.firstChain < next ? "Two parts hold chain " + std::to_string(p.firstChain + 1)
                                         : "No part holds chain " + std::to_string(next + 1));
    if (&p != &parts.front() && (p.state.iterations != m.state.iterations || p.state.burnIn != m.state.burnIn))
      throw FitError("The parts stand at different iterations (" + std::to_string(m.state.iterations) + " and " +
                     std::to_string(p.state.iterations) + ")");
    // The whole counts as started only if every part is.
    m.state.started = (&p == &parts.front() || m.state.started) && p.state.started;
    if (&p == &parts.front()) {
      m.state.iterations = p.state.iterations;
      m.state.burnIn = p.state.burnIn;
      m.sigmaFixed = p.sigmaFixed;
      m.iterations = p.iterations;
    }
    next += static_cast<int>(p.draws.size());
    for (size_t c = 0; c < p.draws.size(); ++c) {
      m.draws.push_back(std::move(p.draws[c]));
      m.logPosterior.push_back(std::move(p.logPosterior[c]));
      if (!p.sigma.empty()) m.sigma.push_back(std::move(p.sigma[c]));
    }
    for (ChainGroup& g : p.state.groups) m.state.groups.push_back(std::move(g));
    m.state.proposed += p.state.proposed;
    m.state.accepted += p.state.accepted;
    m.runs += p.runs;
    m.failedRuns += p.failedRuns;
    // The first part's point is taken even at minus infinity, so that the map is not left empty
    // when a part has one.
    if (p.mapLogPosterior > m.mapLogPosterior || m.map.empty()) {
      m.mapLogPosterior = p.mapLogPosterior;
      m.map = p.map;
    }
  }
  // Catches chains missing at the end, which the check inside the loop cannot see.
  if (next != chains) throw FitError("No part holds chain " + std::to_string(next + 1));
  return m;
}

}  // namespace nuv::fit
