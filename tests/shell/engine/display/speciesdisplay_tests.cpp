// The multi-species output display's chart computation, list columns, cell
// text and display step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nuvspecies/nuvspecies.h"
#include "recordingdialogs.h"
#include "outputfile.h"
#include "displaycalc.h"

namespace nuv {
namespace {

// A one-species table with one series "Sp. 1 C" over three years.
struct SpeciesTable : ::testing::Test {
  SpeciesTable() : md(kSpeciesCapacities) {
    // The table takes its header from md, so the model has to fill md before t.Define reads it.
    model->Define(md);
    t.Define(md, OutputForm{20, true});
    c = t.Lookup("Sp. 1 C");
    const double ys[3] = {10, 20, 5};
    for (int r = 0; r < 3; ++r) {
      // Columns other than time and the plotted one hold 1, so a chart that read the wrong column
      // would show 1, 1, 1 instead of 10, 20, 5.
      std::vector<double> row(static_cast<size_t>(t.cols()), 1.0);
      row[0] = r;
      row[static_cast<size_t>(c)] = ys[r];
      t.AppendRow(row.data());
    }
    plot.Add("Sp. 1 C");
  }
  std::unique_ptr<Model> model = MakeSpeciesModel();
  ModelData md;
  OutputTable t;
  PlotList plot;
  int c = -1;
};

// Relative divides by the first value (10, 20, 5 gives 1, 2, 0.5) and cumulative subtracts it (0,
// 10, -5). The extent takes in 0 even where no value reaches it: the actual values start at 5, yet
// ymin is 0.
TEST_F(SpeciesTable, ValuesPlottedUnscaledInEachMode) {
  ASSERT_GT(c, 0);
  const struct {
    int mode;
    std::vector<double> y;
    double ymin, ymax;
  } cases[] = {{kActual, {10, 20, 5}, 0, 20},
               {kRelative, {1, 2, 0.5}, 0, 2},
               {kCumulative, {0, 10, -5}, -5, 10}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.mode);
    const ChartResult r = ComputeSpeciesChart(t, plot, "Time", k.mode);
    EXPECT_FALSE(r.failed);
    EXPECT_TRUE(r.series[0].active);
    EXPECT_FALSE(r.series[1].active);
    EXPECT_EQ(r.series[0].y, k.y);
    EXPECT_EQ(r.series[0].x, (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(r.series[0].title, "Sp. 1 C");
    EXPECT_EQ(r.bottomTitle, "Time (year)");
    // The extent is reported but the axis stays automatic, and S stays 1, whereas ComputeChart
    // plots 2000 as 2 with S 1000.
    EXPECT_FALSE(r.leftManual);
    EXPECT_EQ(r.S, 1);
    EXPECT_EQ(r.ymin, k.ymin);
    EXPECT_EQ(r.ymax, k.ymax);
  }
}

TEST_F(SpeciesTable, InvalidSeriesOrZeroFirstValueFailsTheUpdate) {
  PlotList bad;
  bad.Add("No Such Series");
  EXPECT_TRUE(ComputeSpeciesChart(t, bad, "Time", kActual).failed);
  EXPECT_TRUE(ComputeSpeciesChart(t, plot, "Nothing", kActual).failed);
  // The fixture's rows start at 10, so they must go before a row of zeros can supply the first
  // value. Relative mode would divide by that 0 and fails; cumulative mode only subtracts it and
  // succeeds.
  t.ClearRows();
  std::vector<double> row(static_cast<size_t>(t.cols()), 0.0);
  t.AppendRow(row.data());
  EXPECT_TRUE(ComputeSpeciesChart(t, plot, "Time", kRelative).failed);
  EXPECT_FALSE(ComputeSpeciesChart(t, plot, "Time", kCumulative).failed);
}

// The two 533 rows differ only in slack: 0.2 keeps the whole part, 3, while 0.1 rounds up to 4.
// However narrow the list, as at 50 pixels, one column remains.
TEST(SpeciesListColumns, WholePartWithinSlackElseRounded) {
  const struct {
    int width;
    double slack;
    int columns;
  } cases[] = {{300, 0.2, 2}, {390, 0.2, 3}, {533, 0.2, 3}, {533, 0.1, 4},
               {100, 0.2, 1}, {50, 0.1, 1},  {1500, 0.1, 10}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.width);
    EXPECT_EQ(SpeciesListColumns(k.width, k.slack), k.columns);
  }
}

TEST(SpeciesCellText, FourSignificantDigitsTimeIncluded) {
  EXPECT_EQ(SpeciesCellText(3000), "3000");
  EXPECT_EQ(SpeciesCellText(1234.5678), "1235");
  EXPECT_EQ(SpeciesCellText(0.012345), "0.01235");
  EXPECT_EQ(SpeciesCellText(125), "125");
}

// A refused step is replaced by the time step h, with one message. 0.3 over 0.1 is refused because
// the quotient in doubles falls just below 3; 0.2 over 0.1 is exactly 2 and passes.
TEST(DisplayStep, ProposedStepCheckedAgainstTimeStep) {
  const std::string below =
      "Display Step must be greater than or equal to the Time Step. Display step set to current "
      "Time step.";
  const std::string multiple = "Display Step must be a multiple of Time Step.";
  const struct {
    double proposed, h, result;
    std::string warning;
  } cases[] = {{2.5, 1, 1, multiple}, {0.5, 1, 1, below}, {0.3, 0.1, 0.1, multiple},
               {5, 1, 5, ""},         {1, 1, 1, ""},      {0.2, 0.1, 0.2, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.proposed);
    testing::RecordingDialogs d;
    EXPECT_EQ(CheckDisplayStep(c.proposed, c.h, d), c.result);
    if (c.warning.empty()) {
      EXPECT_TRUE(d.texts().empty());
    } else {
      ASSERT_EQ(d.texts().size(), 1u);
      EXPECT_EQ(d.texts()[0], c.warning);
    }
  }
}

TEST(DisplayStep, RowFilterKeepsMultiplesFromStartTime) {
  std::vector<double> shown;
  for (int t = 0; t <= 20; ++t)
    if (ShownAtDisplayStep(t, 0, 5)) shown.push_back(t);
  EXPECT_EQ(shown, (std::vector<double>{0, 5, 10, 15, 20}));
  // Multiples count from the start time, not from 0: 5 lies one before the start at 6.
  EXPECT_FALSE(ShownAtDisplayStep(5, 6, 5));
  // The row filter, unlike the step check, accepts parts just below a whole number.
  EXPECT_TRUE(ShownAtDisplayStep(0.3, 0, 0.1));
  EXPECT_FALSE(ShownAtDisplayStep(0.35, 0, 0.1));
}

}  // namespace
}  // namespace nuv
