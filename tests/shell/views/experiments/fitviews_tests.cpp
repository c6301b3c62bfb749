// The fit results window on nuv2005d's example forest (four months, eight
// observations): a report with profiles and a posterior's samples, written by
// the command line, show the command line's numbers.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPlainTextEdit>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "cli.h"
#include "experiments/csv.h"
#include "fitviews.h"
#include "nuv2005d/nuv2005d.h"
#include "presets.h"
#include "reportsection.h"
#include "scripteddialogs.h"
#include "tempfolder.h"

namespace nuv::testing {
namespace {

// Runs real fits through RunCommandLine inside a temporary folder, then opens the written CSV
// files in TFmFitResults and holds the plotted and exported numbers against the cells of the
// report. SetUp has to write the observations before Fit can run, and Fit has to finish before a
// window has anything to open. Window and test both start from the same written text, so values
// that are merely passed through are compared exactly, while summaries computed again get a small
// tolerance. The scripted dialogs are shared by the windows of a test: they supply file answers
// and collect messages.
ProgramInfo Nuv2005d() { return {"nuv2005d", "test", CompactShell(), [] { return MakeNuv2005dModel(); }}; }

double N(const std::string& t) { return std::stod(t); }

// Points into the figure's own series, so the result lives no longer than the figure does. Null
// means that no series has the name; callers assert on it before reading points.
const PlotSeries* Named(const PlotFigure* f, const std::string& name) {
  for (const PlotSeries& s : f->series)
    if (s.name == name) return &s;
  return nullptr;
}

struct FitViewsTest : ::testing::Test {
  void SetUp() override {
    std::ifstream in(EXAMPLES_DIR "/fit/nuv2005d_biomass.csv");
    std::ofstream obs(dir.file("obs.csv"));
    std::string l;
    // Copies at most five lines of the example, which keeps the fit short. Both streams close when
    // SetUp returns, so the command line later reads a complete file.
    for (int i = 0; i < 5 && std::getline(in, l); ++i) obs << l << "\n";
  }
  // Frees two parameters, ggc and ma, so the tests can count on two profiles, or on two marginals
  // and a single pair. It returns void because the ASSERT macros need that.
  void Fit(std::vector<std::string> extra) {
    std::vector<std::string> args{"fit", EXAMPLES_DIR "/nuv2005d/temperate_forest.par",
                                  EXAMPLES_DIR "/nuv2005d/temperate_forest.drr", "--stop", "120", "--free",
                                  "ggc:0.2:1", "--free", "ma:0.001:0.01", "--observed", dir.file("obs.csv"),
                                  "--jobs", "2", "--quiet"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::ostringstream out, err;
    ASSERT_EQ(RunCommandLine(args, Nuv2005d(), out, err), 0) << err.str();
  }
  TempFolder dir;
  ScriptedDialogs dialogs;
};

TEST_F(FitViewsTest, ProfilesFromTheReportAreTheCommandLines) {
  Fit({"--profile", "--out", dir.file("fitted.par"), "--report", dir.file("fit.csv")});
  TFmFitResults w(dialogs);
  ASSERT_TRUE(w.OpenFile(dir.file("fit.csv"))) << ::testing::PrintToString(dialogs.texts());
  ASSERT_EQ(w.Profiles->Choice->count(), 2);
  const auto threshold = Section(dir.file("fit.csv"), "quantity");
  // If the report has no threshold row, this stays NaN, which equals nothing, so the comparison
  // below fails instead of passing by accident.
  double cut = NAN;
  for (const auto& q : threshold)
    if (q[0] == "profile_threshold") cut = N(q[1]);
  const auto points = Section(dir.file("fit.csv"), "profile_parameter");
  const auto estimates = Section(dir.file("fit.csv"), "parameter");
  for (int k = 0; k < 2; ++k) {
    w.Profiles->Choice->setCurrentIndex(k);
    const std::string symbol = w.Profiles->Choice->currentText().toStdString();
    // The profile drawn and exported: the report's points of that parameter.
    std::vector<std::pair<double, double>> mine, theirs;
    std::istringstream csv(w.Profiles->Csv());
    std::string line;
    // Drops the heading line, which N could not convert.
    std::getline(csv, line);
    while (std::getline(csv, line)) {
      const auto f = exp::SplitCsv(line);
      mine.push_back({N(f[0]), N(f[1])});
    }
    // A "-" in the third column stands where a number would be; std::stod would throw on it, so
    // such points are left out.
    for (const auto& p : points)
      if (p[0] == symbol && p[2] != "-") theirs.push_back({N(p[1]), N(p[2])});
    EXPECT_EQ(mine, theirs) << symbol;
    // Two empty lists would also be equal, so the number of points is checked as well.
    EXPECT_GT(mine.size(), 3u) << symbol;
    const PlotSeries* t = Named(w.Profiles->Current(), "95 % threshold");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->y[0], cut);
    // The interval's ends are the report's, where the profile gives one.
    for (const auto& e : estimates)
      if (e[0] == symbol && e[10] != "profile flat: not identifiable") {
        // A flat profile has no interval to look for, so the series is required just for the other
        // parameters.
        const PlotSeries* i = Named(w.Profiles->Current(), "95 % interval");
        ASSERT_NE(i, nullptr) << symbol;
        EXPECT_EQ(i->x[0], N(e[5])) << symbol;
      }
  }
  EXPECT_NE(w.Text->toPlainText().indexOf("95 % threshold at cost"), -1);
}

TEST_F(FitViewsTest, PosteriorFromTheSamplesIsTheCommandLines) {
  Fit({"--method", "mcmc", "--chains", "3", "--burn-in", "50", "--draws", "100", "--out", dir.file("post.par"),
       "--samples", dir.file("draws.csv"), "--report", dir.file("post.csv")});
  const auto report = Section(dir.file("post.csv"), "parameter");
  ASSERT_EQ(report.size(), 2u);

  // Opened from the samples with the report: the report's mean and interval.
  TFmFitResults w(dialogs);
  // The answer must be queued first, because OpenFile asks for the report while it opens the
  // samples.
  dialogs.fileAnswers.push_back(dir.file("post.csv"));
  ASSERT_TRUE(w.OpenFile(dir.file("draws.csv"))) << ::testing::PrintToString(dialogs.texts());
  ASSERT_EQ(w.Marginals->Choice->count(), 2);
  ASSERT_EQ(w.Pairs->Choice->count(), 1);
  for (int k = 0; k < 2; ++k) {
    w.Marginals->Choice->setCurrentIndex(k);
    // Relies on the window listing the parameters in the report's order; the next assertion checks
    // that.
    const auto& row = report[static_cast<size_t>(k)];
    ASSERT_EQ(w.Marginals->Choice->currentText().toStdString(), row[0]);
    const PlotSeries* mean = Named(w.Marginals->Current(), "mean");
    const PlotSeries* interval = Named(w.Marginals->Current(), "95 % interval");
    ASSERT_TRUE(mean && interval);
    EXPECT_EQ(mean->x[0], N(row[2]));
    EXPECT_EQ(interval->x[0], N(row[4]));
    // The density's curve stays within the bounds the report gives.
    const PlotSeries* density = Named(w.Marginals->Current(), "posterior");
    ASSERT_NE(density, nullptr);
    // The factors allow for rounding in the last digits. They widen the range only because both
    // bounds are positive, as in 0.2 to 1; with a negative bound they would narrow it.
    EXPECT_GE(density->x.front(), N(row[10]) * (1 - 1e-12));
    EXPECT_LE(density->x.back(), N(row[11]) * (1 + 1e-12));
  }
  // Every draw is in the pair's scatter.
  const std::string pairs = w.Pairs->Csv();
  // One heading line and three chains of 100 draws make 301 line ends; the 50 burn-in steps are
  // not among them.
  EXPECT_EQ(std::count(pairs.begin(), pairs.end(), '\n'), 1 + 3 * 100);

  // From the samples alone, the summaries computed again are the sampler's.
  TFmFitResults alone(dialogs);
  ASSERT_TRUE(alone.OpenFile(dir.file("draws.csv")));
  const fit::Posterior p = fit::ReadPosterior(dir.file("draws.csv"));
  for (size_t j = 0; j < 2; ++j) {
    const fit::ParameterSummary& s = p.result.summary[j];
    const auto& row = report[j];
    // Pairs each recomputed summary with its column in the report. Spelling out the first
    // std::pair lets the compiler deduce the type of the bare braces after it.
    for (auto [mine, col] : {std::pair{s.mean, 2}, {s.sd, 3}, {s.q025, 4}, {s.median, 5}, {s.q975, 6}, {s.rhat, 7},
                             {s.ess, 8}})
      EXPECT_NEAR(mine, N(row[static_cast<size_t>(col)]), 1e-12 * std::abs(mine)) << row[0] << " column " << col;
  }

  // A file of something else is refused with a message naming it.
  TFmFitResults other(dialogs);
  // The observations are a readable CSV file, so the refusal has to come from the content and not
  // from a failed read.
  EXPECT_FALSE(other.OpenFile(dir.file("obs.csv")));
  ASSERT_FALSE(dialogs.texts().empty());
  EXPECT_NE(dialogs.texts().back().find("obs.csv"), std::string::npos);
}

}  // namespace
}  // namespace nuv::testing
