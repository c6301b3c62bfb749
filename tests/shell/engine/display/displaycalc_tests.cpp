// The display's computations: decimal scale and axis range, rounding of the
// shown values, column lookup, plot list and the three plot modes.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "displaycalc.h"
#include "numfmt.h"
#include "outputfile.h"
#include "stypes.h"

namespace nuv {
namespace {

struct ScaleCase {
  double lo, hi;        // column minimum and maximum
  double S;             // power of ten taken out
  double axisMin, axisMax;
  const char* title;
};

TEST(DecimalScale, ExtentScaleAndAxisRange) {
  const ScaleCase cases[] = {
      {1200, 3400, 1000, 0.98, 3.62, "x 10^ 3"},   // padded by a tenth of the range
      {0.002, 0.009, 0.001, 0, 9, "x 10^ -3"},     // 2 < 9/3: the axis starts at 0
      {0.04, 5000, 1000, 0, 5, "x 10^ 3"},         // the smaller shares the larger's scale
      {-3400, -1200, 1000, -3.62, -0.98, "x 10^ 3"},
      {-9, -2, 1, -9, 0, "x 10^ 0"},               // -2 > -9/3: the axis ends at 0
      {0, 5, 1, -0.5, 5.5, "x 10^ 0"},
      {0, 0, 1, 0, 0, "x 10^ 0"},
      {4, 10, 1, 3.4, 10.6, "x 10^ 0"},            // 10 is not above 10
      {0.5, 0.5, 0.1, 5, 5, "x 10^ -1"},
  };
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lo << " .. " << c.hi);
    DecimalScale d = ScaleExtent(c.lo, c.hi);
    EXPECT_DOUBLE_EQ(d.S, c.S);
    PadAxisRange(d.ymin, d.ymax);
    EXPECT_NEAR(d.ymin, c.axisMin, 1e-12);
    EXPECT_NEAR(d.ymax, c.axisMax, 1e-12);
    EXPECT_EQ(ScaleTitle(d.S), c.title);
  }
  // The small series of a shared scale lands near 4 x 10^-5.
  EXPECT_NEAR(ScaleExtent(0.04, 5000).ymin, 4e-5, 1e-18);
}

TEST(DecimalScale, InfiniteExtentIsAnErrorNotALoop) {
  EXPECT_THROW(ScaleExtent(1, INFINITY), std::exception);
}

TEST(ShownValues, RoundedValueEqualsTheGridTextReadBack) {
  std::vector<double> values = {1234.56789, 1.234565, 0.5, 1e-7, 123456789, -2.5e30, 999999.5,
                                9.9999951, 1e22, 3.14159265358979e-200, 0.1 + 0.2, -0.000123456789};
  std::mt19937_64 gen(7);
  std::uniform_real_distribution<double> mant(-10, 10);
  std::uniform_int_distribution<int> expo(-30, 30);
  for (int i = 0; i < 20000; ++i) values.push_back(mant(gen) * std::pow(10.0, expo(gen)));
  for (double v : values) {
    const double shown = StrToFloat(FloatToStr(v, 6));
    ASSERT_EQ(RoundSignificant(v, 6), shown) << FloatToStr(v, 17);
  }
}

// The widest text of a column is the first longest one, over blocks noted
// apart and merged in table order.
TEST(ShownValues, WidestTextsKeepTheFirstLongest) {
  WidestTexts first({15, 6}), second({15, 6});
  const double rows[][2] = {{1, 0.5}, {2, -1.25}, {10, 2.5}, {365, -0.000123456}, {1000, -0.000654321}};
  for (int r = 0; r < 3; ++r) first.Note(rows[r]);
  for (int r = 3; r < 5; ++r) second.Note(rows[r]);
  EXPECT_EQ(first.length(1), 5);  // "-1.25"
  first.Merge(second);
  EXPECT_EQ(first.length(0), 4);
  EXPECT_EQ(first.value(0), 1000);
  EXPECT_EQ(first.length(1), static_cast<int>(FloatToStr(-0.000123456, 6).size()));
  EXPECT_EQ(first.value(1), -0.000123456);  // the later text of the same length stays out
}

TEST(AxisLabels, Formats) {
  struct Case {
    double v;
    const char* pattern;
    const char* text;
  };
  const Case cases[] = {
      {1234567.26, "#,##0.0", "1,234,567.3"}, {0, "#,##0.0", "0.0"},
      {-1500, "#,##0.0", "-1,500.0"},         {999.96, "#,##0.0", "1,000.0"},
      {3.62, "####0.#####", "3.62"},          {0.000004, "####0.#####", "0"},
      {12345.123456, "####0.#####", "12345.12346"}, {-0.5, "####0.#####", "-0.5"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatAxisValue(c.v, c.pattern), c.text) << c.v;
}

TEST(ListColumns, OneColumnPer200PixelsRoundedToEven) {
  const std::pair<int, int> cases[] = {{0, 1}, {100, 1}, {299, 1}, {300, 2}, {500, 2}, {700, 4}, {1210, 6}};
  for (auto [w, n] : cases) EXPECT_EQ(ListColumnsFor(w), n) << w;
}

TEST(PlotListTest, LimitRemoveAndStaleEntries) {
  PlotList p;
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(p.Add("s" + std::to_string(i)));
  EXPECT_FALSE(p.Add("s10"));
  EXPECT_EQ(p.count(), 10);
  p.Remove("s3");
  EXPECT_EQ(p.count(), 9);
  EXPECT_EQ(p[3], "s4");
  EXPECT_EQ(p[8], "s9");
  p.Remove("absent");
  EXPECT_EQ(p.count(), 9);
  p.Clear();
  EXPECT_EQ(p.count(), 0);
  EXPECT_EQ(p.all()[0], "s0");  // entries past the count are not cleared
}

// A table of Time, Temperature, A, B, A (two columns named A).
struct TableFixture : ::testing::Test {
  ModelData md{Capacities{150, 75, 500, 500}};
  OutputTable t;
  void SetUp() override {
    md.ModelDef.timeunit = "day";
    md.ModelDef.numdrivers = 1;
    SetDriver(md, 1, "Temperature", "C", "T");
    md.ModelDef.numstates = 2;
    SetState(md, 1, "A", "g", "a");
    SetState(md, 2, "B", "g", "b");
    md.ModelDef.numprocesses = 3;
    SetProcess(md, 3, "A", "g d-1", "a2", 0);
    BuildDerivedProcesses(md);
    t.Define(md, OutputForm{});
  }
  void Row(std::vector<double> v) { t.AppendRow(v.data()); }
};

TEST_F(TableFixture, HeaderAndLookup) {
  ASSERT_EQ(t.cols(), 5);
  EXPECT_EQ(t.name(0), "Time");
  EXPECT_EQ(t.units(0), "day");
  EXPECT_EQ(t.name(4), "A");
  EXPECT_EQ(t.Lookup("A"), 4);  // the last of two equal names
  EXPECT_EQ(t.Lookup("Time"), 0);
  EXPECT_EQ(t.Lookup("dAdt"), -1);  // derived processes are not in the file
  EXPECT_EQ(t.Lookup("Nothing"), -1);
}

TEST_F(TableFixture, CellsKeepTheirStatedDigits) {
  Row({1.25, 1234.56789, 1, 2, 3});
  Row({123456789012.5, -0.000123456789, 1, 2, 3});
  EXPECT_EQ(t.text(0, 0), "1.25");
  EXPECT_EQ(t.text(1, 0), "1234.57");
  EXPECT_EQ(t.text(0, 1), "123456789012.5");
  EXPECT_EQ(t.text(1, 1), "-0.000123457");
  EXPECT_DOUBLE_EQ(t.at(1, 0), 1234.57);
  EXPECT_DOUBLE_EQ(t.columnmax(1), 1234.57);
  EXPECT_DOUBLE_EQ(t.columnmin(1), -0.000123457);
}

struct ModeCase {
  int mode;
  bool nuv2005d;
  std::vector<double> y;  // plotted values of series B
  bool leftManual;
  const char* leftTitle;
};

TEST_F(TableFixture, ThreePlotModes) {
  Row({1, 0, 0, 2000, 0});
  Row({2, 0, 0, 3000, 0});
  Row({3, 0, 0, 4000, 0});
  PlotList p;
  p.Add("B");
  const ModeCase cases[] = {
      // The left axis names the series' units and the decimal scale, when there is one.
      {kActual, false, {2, 3, 4}, true, "g (x 10^3)"},
      // relative: extent 1..2 has scale 1, which the title leaves out
      {kRelative, false, {1, 1.5, 2}, true, "y/y0"},
      {kCumulative, false, {0, 1000, 2000}, false, "y-y0 (g)"},
      {kActual, true, {2, 3, 4}, true, "g (x 10^3)"},
      // nuv2005d: relative change unscaled, automatic axis
      {kRelative, true, {1, 1.5, 2}, false, "y/y0"},
      {kCumulative, true, {0, 1000, 2000}, false, "y-y0 (g)"},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.nuv2005d ? " nuv2005d" : ""));
    const ChartResult r = ComputeChart(t, p, "Time", c.mode, c.nuv2005d);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.bottomTitle, "Time (day)");
    ASSERT_TRUE(r.series[0].active);
    EXPECT_FALSE(r.series[1].active);
    EXPECT_EQ(r.series[0].title, "B");
    EXPECT_EQ(r.series[0].x, (std::vector<double>{1, 2, 3}));
    ASSERT_EQ(r.series[0].y.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(r.series[0].y[i], c.y[i], 1e-12);
    EXPECT_EQ(r.leftManual, c.leftManual);
    EXPECT_EQ(r.leftTitle, c.leftTitle);
  }
}

TEST_F(TableFixture, RelativeExtentOfNuv2005dUsesPlainColumns) {
  Row({1, 0, 0, 2000, 0});
  Row({2, 0, 0, 4000, 0});
  PlotList p;
  p.Add("B");
  // Scaled relative change: extent of y/y0 is 1..2 (scale 1); unscaled: 2000..4000 (scale 1000).
  EXPECT_DOUBLE_EQ(ComputeChart(t, p, "Time", kRelative, false).S, 1);
  EXPECT_DOUBLE_EQ(ComputeChart(t, p, "Time", kRelative, true).S, 1000);
}

TEST_F(TableFixture, AnyColumnCanBeEitherAxis) {
  Row({1, 10, 0, 5, 0});
  Row({2, 20, 0, 6, 0});
  PlotList p;
  p.Add("Time");
  const ChartResult r = ComputeChart(t, p, "Temperature", kActual, false);
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(r.bottomTitle, "Temperature (C)");
  EXPECT_EQ(r.series[0].x, (std::vector<double>{10, 20}));
  EXPECT_EQ(r.series[0].y, (std::vector<double>{1, 2}));
}

TEST_F(TableFixture, FailuresKeepWhatWasPlotted) {
  PlotList p;
  p.Add("B");
  // An empty table.
  EXPECT_TRUE(ComputeChart(t, p, "Time", kActual, false).failed);
  Row({1, 0, 0, 0, 7});
  Row({2, 0, 0, 1, 8});
  // A first value of 0 in relative mode, scaled or unscaled alike.
  EXPECT_TRUE(ComputeChart(t, p, "Time", kRelative, false).failed);
  EXPECT_TRUE(ComputeChart(t, p, "Time", kRelative, true).failed);
  // A name without a column: the series before it stay plotted.
  p.Clear();
  p.Add("A");
  p.Add("Nothing");
  const ChartResult r = ComputeChart(t, p, "Time", kActual, false);
  EXPECT_TRUE(r.failed);
  EXPECT_FALSE(r.scaled);
  EXPECT_TRUE(r.series[1].active);
  // An X series without a column: fails at the first series' points.
  p.Clear();
  p.Add("A");
  const ChartResult rx = ComputeChart(t, p, "Nothing", kActual, false);
  EXPECT_TRUE(rx.failed);
  EXPECT_TRUE(rx.scaled);
  EXPECT_TRUE(rx.leftManual);
  // No series: nothing to plot, no failure.
  p.Clear();
  const ChartResult e = ComputeChart(t, p, "Time", kActual, false);
  EXPECT_FALSE(e.failed);
  EXPECT_FALSE(e.series[0].active);
  EXPECT_FALSE(e.leftManual);
}

}  // namespace
}  // namespace nuv
