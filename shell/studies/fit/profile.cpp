/*
 * Profiles the free parameters of a finished fit by stepping each one away from its estimate,
 * downwards and upwards, and fitting the others again at each step. The cost limit is worked out
 * first, then the sides are handed to worker threads that each have their own model runner. While
 * the threads run, the fit result is only read. After they have joined, the calling thread puts
 * the two sides of each parameter together, interpolates the interval's ends and writes them into
 * the estimates.
 */
#include "profile.h"

#include <algorithm>
#include <atomic>
#include <boost/math/distributions/fisher_f.hpp>
#include <cmath>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>

#include "numfmt.h"
#include "search.h"

namespace nuv::fit {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Caps the work on a profile that rises too slowly to end its walk earlier.
constexpr int kMostPointsPerSide = 30;

// One side of one parameter's profile.
struct Side {
  size_t param = 0;
  int dir = 1;
  std::vector<ProfilePoint> points;  // outwards from the estimate
  bool crossed = false;
  bool atBoundFromStart = false;     // the estimate sits on this side's bound
  bool lower = false;
  int runs = 0;
  bool cancelled = false;
};

// One worker's view of the job. It keeps references, so the runner, the fit and the settings must
// outlive it, and the runner must not be shared with another thread.
class Walker {
 public:
  Walker(ModelRunner& runner, const std::vector<FreeParameter>& free, const Observations& obs, const FitResult& r,
         const FitSettings& settings, double threshold)
      : runner_(runner), free_(free), obs_(obs), r_(r), settings_(settings), threshold_(threshold) {}

  // Steps outwards from the estimate with a step that adapts to how fast the cost rises. Results
  // go into the given side alone, so different sides can be walked at the same time without a
  // lock.
  void Walk(Side& side) {
    const size_t j = side.param;
    const FreeParameter& f = free_[j];
    const double width = f.high - f.low;
    const double minimum = r_.cost;
    const double delta = threshold_ - minimum;
    std::vector<double> x;
    for (const Estimate& e : r_.estimates) x.push_back(e.value);
    const double se = r_.estimates[j].se;
    // Starts with half a standard error, or 5 % of the range when there is no usable one, kept
    // between 0.01 % and 10 % of the range. Bounds 0 to 10 with se 0.4 give a first step of 0.2;
    // with se NaN it is 0.5.
    double h = std::isfinite(se) && se > 0 ? 0.5 * se : 0.05 * width;
    h = std::clamp(h, 1e-4 * width, 0.1 * width);
    double prevValue = x[j], prevCost = minimum;
    for (int k = 0; k < kMostPointsPerSide; ++k) {
      if (settings_.Stopping()) {
        side.cancelled = true;
        return;
      }
      double v = prevValue + side.dir * h;
      bool atBound = false;
      // A step that reaches or passes the bound is cut to land exactly on it, and the walk ends
      // after that point.
      if (side.dir > 0 ? v >= f.high : v <= f.low) {
        v = side.dir > 0 ? f.high : f.low;
        atBound = true;
      }
      // No movement on the first step means that the estimate already lies on this bound.
      if (v == prevValue) {
        side.atBoundFromStart = k == 0;
        return;
      }
      ProfilePoint p = FitOthers(side, j, v, x);
      side.points.push_back(p);
      // A failed point stays in the profile but ends the side: NaN would make the comparisons
      // below false and give the next step no cost to start from.
      if (std::isnan(p.cost)) return;
      // The small relative margin keeps rounding noise from passing for a better fit.
      if (p.cost < minimum * (1 - 1e-9)) side.lower = true;
      if (p.cost > threshold_) {
        if (side.crossed || p.cost > minimum + 2 * delta) return;
        side.crossed = true;
      }
      if (atBound) return;
      const double rise = p.cost - prevCost;
      // Aims at several points below the threshold without wasting runs on flat stretches. With
      // delta 4, a rise of 3 halves the next step, a rise of 0.4 doubles it and a rise of 1 leaves
      // it. A falling cost doubles it too.
      if (rise > 0.6 * delta) h *= 0.5;
      else if (rise < 0.15 * delta) h *= 2;
      prevValue = v;
      prevCost = p.cost;
      // The next point starts from this one's optimum, which lies closer than the original
      // estimates.
      x = p.others;
    }
  }

 private:
  // The others fitted again with parameter j held at v, starting from x.
  ProfilePoint FitOthers(Side& side, size_t j, double v, std::vector<double> x) {
    // x is a copy, so holding j here leaves the caller's starting point alone.
    x[j] = v;
    Search search(runner_, free_, obs_, settings_, false);
    ProfilePoint p{v, kNaN, x};
    // With a single free parameter nothing is left to fit, so one evaluation gives the cost.
    if (free_.size() == 1) {
      p.cost = search.Evaluate(x);
    } else {
      std::vector<size_t> others;
      for (size_t k = 0; k < free_.size(); ++k)
        if (k != j) others.push_back(k);
      search.Hold(others, x);
      std::vector<double> u = search.Scale(x);
      bool converged = false;
      search.Optimise(Search::Local(settings_.method, others.size()), u,
                      100 + 50 * static_cast<int>(others.size()), converged, 1e-8, 1e-10);
      // Without a best point the cost stays NaN, which Walk takes as the end of the side.
      if (!search.bestX_.empty()) {
        p.cost = search.best_;
        p.others = search.bestX_;
      }
    }
    // Passed on so that ProfileAll does not take a half-finished side for a result.
    if (search.cancelled_) side.cancelled = true;
    side.runs += search.runs_;
    return p;
  }

  ModelRunner& runner_;
  const std::vector<FreeParameter>& free_;
  const Observations& obs_;
  const FitResult& r_;
  const FitSettings& settings_;
  double threshold_;
};

// The end of the interval on one side: the crossing, or the bound when the
// profile does not cross there.
double SideEnd(const Side& s, const FreeParameter& f, double estimate, double minimum, double threshold) {
  // Follows the points outwards, so the pair given to Crossing is the last point within the
  // threshold and the first one above it. A failed point ends the search and the bound is
  // returned.
  double prevValue = estimate, prevCost = minimum;
  for (const ProfilePoint& p : s.points) {
    if (std::isnan(p.cost)) break;
    if (p.cost > threshold) return Crossing(prevValue, prevCost, p.value, p.cost, minimum, threshold);
    prevValue = p.value;
    prevCost = p.cost;
  }
  return s.dir > 0 ? f.high : f.low;
}

}  // namespace

// With minimum 10 and threshold 14, costs 11 at x = 1 and 19 at y = 2 have roots 1 and 3, and the
// threshold's root 2 lies halfway, giving 1.5. It works downwards as well, since y - x carries the
// sign.
double Crossing(double x, double a, double y, double b, double minimum, double threshold) {
  const double ra = std::sqrt(std::max(0.0, a - minimum));
  const double rb = std::sqrt(std::max(0.0, b - minimum));
  const double rt = std::sqrt(threshold - minimum);
  // Equal roots would divide by zero, so the outer value is returned.
  if (!(rb > ra)) return y;
  return x + (y - x) * (rt - ra) / (rb - ra);
}

ProfileResult ProfileAll(const SessionFactory& make, const std::vector<FreeParameter>& free, const Observations& obs,
                         FitResult& r, const FitSettings& settings) {
  ProfileResult out;
  const size_t n = obs.points.size(), p = free.size();
  // Must come before the subtraction below: n - p is unsigned and would wrap round, and zero
  // degrees of freedom have no F quantile.
  if (n <= p) {
    r.warnings.push_back("No more observations than free parameters: no profiles");
    return out;
  }
  const double dof = static_cast<double>(n - p);
  const double f = boost::math::quantile(boost::math::fisher_f(1.0, dof), 0.95);
  // With 12 observations and 2 parameters dof is 10 and F about 4.96, so the limit is about 1.496
  // times the fit's cost.
  out.threshold = r.cost * (1 + f / dof);

  std::vector<Side> sides;
  for (size_t j = 0; j < p; ++j)
    for (int dir : {-1, 1}) sides.push_back(Side{j, dir, {}, false, false, false, 0, false});
  std::atomic<size_t> next{0};
  std::exception_ptr error;
  std::mutex errorLock;
  // Takes sides from the shared counter until none are left. An exception must not leave a thread,
  // as that would end the program, so the first one is kept, and moving the counter to the end
  // stops the others after their current side.
  auto work = [&](ModelRunner* runner) {
    try {
      Walker walker(*runner, free, obs, r, settings, out.threshold);
      for (size_t i = next++; i < sides.size(); i = next++) walker.Walk(sides[i]);
    } catch (...) {
      std::lock_guard<std::mutex> lock(errorLock);
      if (!error) error = std::current_exception();
      next = sides.size();
    }
  };
  const int workers = Workers(settings.jobs, sides.size());
  std::vector<std::unique_ptr<ModelRunner>> runners;
  // The runners are built before a thread starts, so a failure here leaves no thread unjoined.
  for (int k = 0; k < workers; ++k) runners.push_back(std::make_unique<ModelRunner>(make, free, obs, settings.seed, settings.StopCheck()));
  std::vector<std::thread> threads;
  for (int k = 1; k < workers; ++k) threads.emplace_back(work, runners[static_cast<size_t>(k)].get());
  // The calling thread acts as the first worker, so only workers - 1 threads are started.
  work(runners[0].get());
  for (std::thread& t : threads) t.join();
  if (error) std::rethrow_exception(error);

  for (size_t j = 0; j < p; ++j) {
    const Side &down = sides[2 * j], &up = sides[2 * j + 1];
    Estimate& e = r.estimates[j];
    Profile prof;
    prof.param = j;
    prof.threshold = out.threshold;
    prof.runs = down.runs + up.runs;
    prof.lowerCostFound = down.lower || up.lower;
    // The lower side was stored outwards, that is descending. Reversed, followed by the estimate
    // and the upper side, it gives ascending values: 4, 3 around 5 with 6, 7 becomes 3, 4, 5, 6,
    // 7.
    for (auto it = down.points.rbegin(); it != down.points.rend(); ++it) prof.points.push_back(*it);
    std::vector<double> x;
    for (const Estimate& e : r.estimates) x.push_back(e.value);
    prof.points.push_back({r.estimates[j].value, r.cost, x});
    prof.points.insert(prof.points.end(), up.points.begin(), up.points.end());
    out.runs += prof.runs;
    if (down.cancelled || up.cancelled) out.cancelled = true;

    prof.low = SideEnd(down, free[j], e.value, r.cost, out.threshold);
    prof.high = SideEnd(up, free[j], e.value, r.cost, out.threshold);
    const bool onLow = down.atBoundFromStart || e.boundHit == "low";
    const bool onHigh = up.atBoundFromStart || e.boundHit == "high";
    if (down.crossed && up.crossed) prof.kind = IntervalKind::Profile;
    else if ((onLow && up.crossed) || (onHigh && down.crossed))
      prof.kind = IntervalKind::ProfileAtBound;
    else if (down.crossed || up.crossed) prof.kind = IntervalKind::ProfileOneSide;
    else prof.kind = IntervalKind::ProfileFlat;
    // The flag stays set once a cancelled side is met, so this parameter and the later ones keep
    // the intervals they had. Their partial profiles are still returned.
    if (!out.cancelled) {
      e.interval = prof.kind;
      if (prof.kind == IntervalKind::ProfileFlat) {
        e.low95 = e.high95 = kNaN;
        e.identifiable = false;
        r.warnings.push_back(free[j].symbol + "'s profile stays below the 95 % threshold across its whole range: "
                             "not identifiable from these observations");
      } else {
        e.low95 = prof.low;
        e.high95 = prof.high;
        if (prof.kind == IntervalKind::ProfileOneSide)
          r.warnings.push_back(free[j].symbol + "'s profile crosses the 95 % threshold on one side only: the " +
                               (down.crossed ? "upper" : "lower") + " end of its interval is its bound, not the data's");
      }
      if (prof.lowerCostFound)
        r.warnings.push_back(free[j].symbol + "'s profile found a lower cost than the fit's: the search stopped short "
                             "of the best point; fit again from the profile's best");
    }
    out.profiles.push_back(std::move(prof));
  }
  r.runs += out.runs;
  return out;
}

}  // namespace nuv::fit
