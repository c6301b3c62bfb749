// Intervals, sensitivities, profiles and posteriors on a model linear in its
// parameters, against their closed forms.
#include <gtest/gtest.h>

#include <boost/math/distributions/students_t.hpp>
#include <cmath>

#include "fitreport.h"
#include "linearfixture.h"
#include "mcmc.h"
#include "profile.h"

namespace nuv::fit::testing {
namespace {

using LinearFit = LinearFixture;

double T975(double dof) { return boost::math::quantile(boost::math::complement(boost::math::students_t(dof), 0.025)); }
double T95(double dof) { return boost::math::quantile(boost::math::complement(boost::math::students_t(dof), 0.05)); }

// Interior estimates get the Wald interval of closed-form least squares; an
// estimate on its bound gets a one-sided interval from the bound into the
// range; a parameter the observations hardly see gets none.
TEST_F(LinearFit, IntervalsRespectBoundsAndSensitivity) {
  const Observations obs = Observe(1.0, 2.0);
  const Slope p = FitSlope(obs, 0, kP0, PX), s = FitSlope(obs, 1, kS0, SX);
  struct Case {
    const char* label;
    double rHigh;  // the true r is 2
    IntervalKind rKind;
  };
  for (const Case& c : {Case{"interior", 5, IntervalKind::Wald}, Case{"on the high bound", 1.9, IntervalKind::OneSided}}) {
    SCOPED_TRACE(c.label);
    const auto free = Free({{"r", 0.5, c.rHigh}, {"kl", 0.001, 0.2}, {"kd", 0, 1}});
    const FitResult r = Fit(make, free, obs, {});
    ASSERT_TRUE(r.converged) << ResultText(r);
    const double dof = static_cast<double>(obs.points.size() - 3);
    const Estimate &er = r.estimates[0], &ekl = r.estimates[1], &ekd = r.estimates[2];
    // kd moves A by 1e-8 of itself: not identifiable, no interval, and the
    // others' standard errors as if it were fixed.
    EXPECT_FALSE(ekd.identifiable) << ResultText(r);
    EXPECT_EQ(ekd.interval, IntervalKind::NotIdentifiable);
    EXPECT_TRUE(std::isnan(ekd.se) && std::isnan(ekd.low95) && std::isnan(ekd.high95));
    EXPECT_LT(ekd.relativeChange, kLeastRelativeChange);
    EXPECT_NE(ResultText(r).find("kd is not identifiable"), std::string::npos) << ResultText(r);
    EXPECT_GT(er.sensitivity, 10);
    EXPECT_GT(ekl.sensitivity, 10);
    EXPECT_TRUE(ekl.identifiable && er.identifiable);
    EXPECT_EQ(er.interval, c.rKind) << ResultText(r);
    EXPECT_GE(er.low95, er.par.low);
    EXPECT_LE(er.high95, er.par.high);
    if (c.rKind == IntervalKind::Wald) {
      const double sigma = std::sqrt(r.cost / dof);
      EXPECT_NEAR(er.value, p.b, 1e-6 * p.b);
      EXPECT_NEAR(ekl.value, s.b, 1e-6 * s.b);
      EXPECT_NEAR(r.cost, p.cost + s.cost, 1e-6 * r.cost);
      EXPECT_NEAR(er.se, sigma / std::sqrt(p.precision), 1e-4 * er.se);
      EXPECT_NEAR(ekl.se, sigma / std::sqrt(s.precision), 1e-4 * ekl.se);
      EXPECT_NEAR(er.high95 - er.value, T975(dof) * er.se, 1e-9);
    } else {
      EXPECT_EQ(er.boundHit, "high");
      EXPECT_EQ(er.high95, 1.9);
      EXPECT_NEAR(er.low95, 1.9 - T95(dof) * er.se, 1e-12);
      EXPECT_NE(ResultText(r).find("one-sided at the bound (not a Wald interval)"), std::string::npos);
    }
  }
}

// A search stopped by its largest number of runs has not converged: no
// standard errors, no intervals, and it says so.
TEST_F(LinearFit, StoppedSearchGivesNoStandardErrors) {
  const Observations obs = Observe(1.0, 2.0);
  FitSettings settings;
  settings.maxRuns = 6;
  const FitResult r = Fit(make, Free({{"r", 0.5, 5}, {"kl", 0.001, 0.2}}), obs, settings);
  EXPECT_FALSE(r.converged);
  EXPECT_FALSE(r.cancelled);
  for (const Estimate& e : r.estimates) EXPECT_TRUE(std::isnan(e.se) && std::isnan(e.low95)) << ResultText(r);
  EXPECT_NE(ResultText(r).find("not converged (the largest number of runs was reached)"), std::string::npos)
      << ResultText(r);
}

// For a linear model the profile is an exact parabola: its interval is the
// Wald interval. A parameter on its bound is profiled from the bound; one the
// observations do not see has a flat profile.
TEST_F(LinearFit, ProfilesMatchTheClosedForm) {
  const Observations obs = Observe(1.0, 2.0);
  const auto free = Free({{"r", 0.5, 1.95}, {"kl", 0.001, 0.2}, {"kd", 0, 1}});
  FitSettings settings;
  settings.jobs = 2;
  FitResult r = Fit(make, free, obs, settings);
  ASSERT_TRUE(r.converged);
  const Estimate wald = r.estimates[1];
  const ProfileResult pr = ProfileAll(make, free, obs, r, settings);
  ASSERT_EQ(pr.profiles.size(), 3u);
  const auto& kl = r.estimates[1];
  EXPECT_EQ(kl.interval, IntervalKind::Profile) << ResultText(r, &pr);
  EXPECT_NEAR(kl.low95, wald.low95, 1e-3 * wald.se);
  EXPECT_NEAR(kl.high95, wald.high95, 1e-3 * wald.se);
  // r sits on its high bound 1.95 (truth 2): from the profile, the interval
  // runs from its crossing up to the bound.
  const auto& er = r.estimates[0];
  EXPECT_EQ(er.interval, IntervalKind::ProfileAtBound) << ResultText(r, &pr);
  EXPECT_EQ(er.high95, 1.95);
  EXPECT_LT(er.low95, 1.95);
  EXPECT_EQ(r.estimates[2].interval, IntervalKind::ProfileFlat) << ResultText(r, &pr);
  EXPECT_TRUE(std::isnan(r.estimates[2].low95));
  for (const Profile& p : pr.profiles) {
    EXPECT_FALSE(p.lowerCostFound);
    for (size_t k = 1; k < p.points.size(); ++k) EXPECT_LT(p.points[k - 1].value, p.points[k].value);
  }
}

// With a uniform prior over wide bounds and the error sd fixed, the posterior
// of a linear model is normal about the least-squares estimate with its
// covariance; with the sd sampled it is Student's t with n − p degrees of
// freedom, a little wider.
TEST_F(LinearFit, PosteriorMatchesTheClosedForm) {
  const Observations obs = Observe(1.0, 2.0);
  const Slope p = FitSlope(obs, 0, kP0, PX), s = FitSlope(obs, 1, kS0, SX);
  const auto free = Free({{"r", 0.5, 5}, {"kl", 0.001, 0.2}});
  FitSettings settings;
  settings.jobs = 2;
  settings.seed = 11;
  const FitResult r = Fit(make, free, obs, settings);
  const double dof = static_cast<double>(obs.points.size() - 2);
  const double sigma = std::sqrt((p.cost + s.cost) / dof);
  for (bool sampled : {false, true}) {
    SCOPED_TRACE(sampled ? "sd sampled" : "sd fixed");
    McmcSettings mcmc;
    mcmc.burnIn = 300;
    mcmc.draws = 1000;
    mcmc.sampleSigma = sampled;
    const McmcResult m = SampleMcmc(make, free, obs, r, settings, mcmc);
    ASSERT_TRUE(m.converged) << McmcText(m, free);
    const double widen = sampled ? std::sqrt(dof / (dof - 2)) : 1;
    const double sd[] = {sigma / std::sqrt(p.precision) * widen, sigma / std::sqrt(s.precision) * widen};
    const double mean[] = {p.b, s.b};
    for (size_t j = 0; j < 2; ++j) {
      EXPECT_NEAR(m.summary[j].mean, mean[j], 0.15 * sd[j]) << McmcText(m, free);
      EXPECT_NEAR(m.summary[j].sd, sd[j], 0.1 * sd[j]) << McmcText(m, free);
      EXPECT_NEAR(m.summary[j].q975 - m.summary[j].q025, 2 * 1.96 * sd[j], 0.15 * 2 * 1.96 * sd[j]);
      EXPECT_GT(m.summary[j].ess, 200);
    }
    EXPECT_EQ(m.sigma.empty(), !sampled);
    if (sampled) {
      EXPECT_NEAR(m.sigma[0][m.sigma[0].size() / 2], sigma, 0.5 * sigma);
    }
  }
}

}  // namespace
}  // namespace nuv::fit::testing
