// Fits of the nuv2005d example forest to observations made by runs with known
// parameter values.
#include <gtest/gtest.h>

#include <cmath>

#include "fitfixture.h"
#include "fitreport.h"
#include "mcmc.h"

namespace nuv::fit::testing {
namespace {

// Fits the example forest to observations that model runs with known parameter values produced,
// and compares the outcome with those values. Observations go from a run to a CSV file, are read
// back against the output columns, weighted, and handed to the fit together with the resolved free
// parameters. The tests cover recovery without noise, intervals under noise, bounds, failing
// input, written files and posterior sampling. Estimates are compared with the true values by
// index, so free parameters must be listed in the same order as the truth.
struct Case {
  const char* label;
  Truth truth;
  std::vector<FreeSpec> free;
};

class Recovery : public ::testing::TestWithParam<Case> {};

// Without noise the search finds the values that made the observations.
TEST_P(Recovery, FindsTheTrueValues) {
  const Case& c = GetParam();
  // A parameterised test's names contain slashes, so this becomes a nested folder whose last part
  // ends in the case label; that keeps the cases' files apart.
  TempDir dir;
  const auto make = ExampleForest(365);
  const auto obsFile = MakeObservations(make, c.truth, {"C: Biomass", "N: Biomass", "C: Detrital"},
                                        EveryNth(10, 360, 10), dir.File("obs.csv"));
  auto s = make();
  Observations obs = ReadObservationCsv(obsFile, OutputColumns(s->md, s->outputForm));
  SetWeights(obs, true);
  const auto free = ResolveFree(s->md, c.free);
  const FitResult r = Fit(make, free, obs, {});
  // Fatal on purpose: the loop below indexes the true values by estimate.
  ASSERT_EQ(r.estimates.size(), c.truth.values.size());
  for (size_t j = 0; j < r.estimates.size(); ++j) {
    // The tolerance is relative because the parameters differ in scale: 5e-5 for ggc = 0.5, but
    // 2.5e-7 for ma = 0.0025.
    EXPECT_NEAR(r.estimates[j].value, c.truth.values[j], 1e-4 * std::fabs(c.truth.values[j]))
        << r.estimates[j].par.symbol << "\n" << ResultText(r);
    // Standard errors scale with the residuals, which nearly vanish without noise. A NaN, the mark
    // of a missing standard error, fails this comparison too.
    EXPECT_LT(r.estimates[j].se, 1e-3 * std::fabs(c.truth.values[j])) << ResultText(r);
  }
  EXPECT_LT(r.cost, 1e-6 * r.startCost);
}

// The label becomes the last part of the test's name, so it must be unique and hold only
// characters that GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(
    Nuv2005d, Recovery,
    ::testing::Values(Case{"two", {{"ggc", "ma"}, {0.5, 0.0025}}, {{"ggc", 0.2, 1}, {"ma", 0.001, 0.01}}},
                      Case{"three", {{"ggc", "ma", "ra"}, {0.5, 0.0025, 0.0015}},
                           {{"ggc", 0.2, 1}, {"ma", 0.001, 0.01}, {"ra", 0.0005, 0.005}}}),
    [](const auto& info) { return std::string(info.param.label); });


// Observations of one year of the example forest made with ggc = 0.5 and ma = 0.0025.
class FitTest : public ::testing::Test {
 protected:
  // The noise is relative to each value, and the weights are set from the spread of each series.
  // Every call overwrites the same obs.csv, but the returned observations are already in memory.
  Observations Observe(double noise, const std::vector<double>& times = EveryNth(10, 360, 10)) {
    const auto file = MakeObservations(make, truth, {"C: Biomass", "N: Biomass", "C: Detrital"}, times,
                                       dir.File("obs.csv"), noise);
    Observations o = ReadObservationCsv(file, OutputColumns(s->md, s->outputForm));
    SetWeights(o, true);
    return o;
  }
  // Passing ggcHigh below 0.5 shuts the true ggc out of the search range.
  std::vector<FreeParameter> Free(double ggcHigh = 1) {
    return ResolveFree(s->md, {{"ggc", 0.2, ggcHigh}, {"ma", 0.001, 0.01}});
  }

  TempDir dir;
  // Members are initialised in the order of declaration, so make must stay above s, which calls
  // it.
  SessionFactory make = ExampleForest(365);
  std::unique_ptr<Session> s = make();
  Truth truth{{"ggc", "ma"}, {0.5, 0.0025}};
};

// With noise of known size the 95 % intervals hold the true values, and the
// Jacobian's runs on two threads give the same numbers as on one.
TEST_F(FitTest, IntervalsHoldTheTrueValuesUnderNoise) {
  const Observations obs = Observe(0.002);
  FitSettings one;
  const FitResult r = Fit(make, Free(), obs, one);
  for (size_t j = 0; j < 2; ++j) {
    EXPECT_LE(r.estimates[j].low95, truth.values[j]) << ResultText(r);
    EXPECT_GE(r.estimates[j].high95, truth.values[j]) << ResultText(r);
    // An interval narrower than the true value itself keeps the two checks above from passing on a
    // uselessly wide one.
    EXPECT_LT(r.estimates[j].high95 - r.estimates[j].low95, truth.values[j]) << ResultText(r);
  }
  ASSERT_EQ(r.correlation.size(), 2u);
  EXPECT_EQ(r.correlation[0][0], 1);
  EXPECT_DOUBLE_EQ(r.correlation[0][1], r.correlation[1][0]);
  EXPECT_GE(r.collinearity, 1);

  FitSettings two;
  two.jobs = 2;
  const FitResult r2 = Fit(make, Free(), obs, two);
  // Exact equality is intended: the number of threads must not change a single bit of the result.
  for (size_t j = 0; j < 2; ++j) EXPECT_EQ(r2.estimates[j].se, r.estimates[j].se);
}

TEST_F(FitTest, StaysWithinBounds) {
  const Observations obs = Observe(0, EveryNth(30, 360, 30));
  for (Method m : {Method::Bobyqa, Method::NelderMead, Method::Sbplx, Method::Global}) {
    FitSettings settings;
    settings.method = m;
    // No convergence is asserted under this small cap; the bounds must hold even for a search that
    // is cut short.
    settings.maxRuns = 40;
    int runs = 0;
    // Each call overwrites the count, so after the fit it holds the last one reported, which must
    // equal the runs of the search.
    settings.progress = [&](const FitProgress& p) { runs = p.runs; };
    const FitResult r = Fit(make, Free(0.47), obs, settings);  // the true ggc lies above the bound
    for (const Estimate& e : r.estimates) {
      EXPECT_GE(e.value, e.par.low) << MethodName(m);
      EXPECT_LE(e.value, e.par.high) << MethodName(m);
    }
    // The cost falls towards 0.5, so the search should end on the bound at 0.47 exactly, not
    // merely near it. Only this method is required to get there within 40 runs.
    if (m == Method::Bobyqa) {
      EXPECT_EQ(r.estimates[0].value, 0.47);
      EXPECT_EQ(r.estimates[0].boundHit, "high");
    }
    EXPECT_LE(r.searchRuns, 40);
    EXPECT_EQ(runs, r.searchRuns);
  }
}

TEST_F(FitTest, ObservationTimesBeyondTheRunAreNamed) {
  Observations obs = Observe(0, {10, 20});
  obs.points.push_back({0, 400, 1, "obs.csv, line 9"});
  try {
    Fit(make, Free(), obs, {});
    FAIL();
  } catch (const FitError& e) {
    EXPECT_NE(std::string(e.what()).find("400 (obs.csv, line 9)"), std::string::npos) << e.what();
  }
}

// A driver file that breaks on day 100 fails every run: the fit ends with the
// runs' own message.
TEST_F(FitTest, EveryRunFailing) {
  // These come from the intact driver file, and both times lie before day 100; a run that breaks
  // later must still count as failed.
  const Observations obs = Observe(0, {10, 20});
  std::ifstream in(EXAMPLES_DIR "/nuv2005d/temperate_forest.drr");
  std::ofstream out(dir.File("broken.drr"));
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) out << (n == 102 ? "100 x" : line) << "\n";
  // Closing flushes the file, which must be complete before a session reads it.
  out.close();
  const auto broken = ExampleForest(365, dir.File("broken.drr"));
  FitSettings settings;
  settings.maxRuns = 20;
  try {
    Fit(broken, Free(), obs, settings);
    FAIL();
  } catch (const FitError& e) {
    EXPECT_NE(std::string(e.what()).find("Every run of the fit failed (20 runs)"), std::string::npos) << e.what();
    // The line number shows that the cause reported by the runs is passed on, not just their
    // count.
    EXPECT_NE(std::string(e.what()).find("line 102"), std::string::npos) << e.what();
  }
}

// The fitted file carries the estimates and the cost, and reads back.
TEST_F(FitTest, WritesTheFittedFileAndReport) {
  const Observations obs = Observe(0.01, {30, 60, 90, 120, 150, 180, 210, 240, 270, 300, 330, 360});
  FitSettings settings;
  settings.maxRuns = 60;
  const FitResult r = Fit(make, Free(), obs, settings);
  WriteFittedParams(make, r, dir.File("fitted.par"));
  auto back = make();
  ASSERT_TRUE(back->ReadParams(dir.File("fitted.par")));
  // A relative tolerance of 1e-14 requires the file to carry nearly all digits of a double.
  EXPECT_NEAR(back->md.par[r.estimates[0].par.index].value, r.estimates[0].value, 1e-14 * r.estimates[0].value);
  // The fit's cost travels in the file as the total residual.
  EXPECT_NEAR(back->TotalResidual, r.cost, 1e-14 * r.cost);
  // The fixture's session has never been run, so its states are still the initial ones.
  EXPECT_EQ(back->md.stat[3].value, s->md.stat[3].value);  // the initial states, not the run's end

  WriteFittedParams(make, r, dir.File("fitted.par"));  // over its own earlier output
  WriteReport(dir.File("report.csv"), r, obs);
  std::ifstream report(dir.File("report.csv"));
  std::string text((std::istreambuf_iterator<char>(report)), {});
  // Searching backwards from position 0 can only match at the start, which makes this a prefix
  // test.
  EXPECT_EQ(text.rfind("parameter,name,start,estimate,std_error,low_95,high_95", 0), 0u);
  // The leading newline ties the second table's header to the start of a line, and its first row
  // must be the earliest time, day 30.
  EXPECT_NE(text.find("\ncolumn,time,observed,start,fitted,residual,weight\nC: Biomass,30,"), std::string::npos)
      << text;
}

// With plenty of data the posterior is close to normal: its standard
// deviations agree with the least-squares standard errors.
TEST(Nuv2005dPosterior, AgreesWithTheStandardErrors) {
  TempDir dir;
  const auto make = ExampleForest(180);
  const auto file = MakeObservations(make, {{"ggc", "ma"}, {0.5, 0.0025}}, {"C: Biomass", "N: Biomass", "C: Detrital"},
                                     EveryNth(5, 180, 5), dir.File("obs.csv"), 0.002);
  auto s = make();
  Observations obs = ReadObservationCsv(file, OutputColumns(s->md, s->outputForm));
  SetWeights(obs, true);
  const auto free = ResolveFree(s->md, {{"ggc", 0.2, 1}, {"ma", 0.001, 0.01}});
  FitSettings settings;
  settings.jobs = 2;
  const FitResult r = Fit(make, free, obs, settings);
  // The checks below measure against the standard errors, which a search that has not converged
  // does not give.
  ASSERT_TRUE(r.converged) << ResultText(r);
  McmcSettings mcmc;
  mcmc.burnIn = 200;
  mcmc.draws = 600;
  const McmcResult m = SampleMcmc(make, free, obs, r, settings, mcmc);
  EXPECT_TRUE(m.converged) << McmcText(m, free);
  for (size_t j = 0; j < free.size(); ++j) {
    // The limits are fractions of the standard error, 20 % for the spread and half of one for the
    // mean, since a finite number of draws leaves sampling error in both.
    EXPECT_NEAR(m.summary[j].sd, r.estimates[j].se, 0.2 * r.estimates[j].se) << McmcText(m, free) << ResultText(r);
    EXPECT_NEAR(m.summary[j].mean, r.estimates[j].value, 0.5 * r.estimates[j].se) << McmcText(m, free);
  }
}

}  // namespace
}  // namespace nuv::fit::testing
