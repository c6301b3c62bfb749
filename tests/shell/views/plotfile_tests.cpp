// Charts written to picture files: the band style fills between its edges;
// marked points keep off the frame, and the legend covers no data.
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <qcustomplot.h>

#include "plotfile.h"

namespace nuv {
namespace {

TEST(PlotFile, ABandIsFilledBetweenItsEdgesAndLeavesTheRestWhite) {
  QTemporaryDir dir;
  PlotFigure f;
  f.width = 400;
  f.height = 300;
  // A band from 0 to 1 over the left half's x, a median line, and a line up
  // to 4 that widens the y axis so the band fills only its lower part.
  PlotSeries band;
  band.style = PlotSeries::Style::Band;
  band.x = {0, 10};
  band.low = {0, 0};
  band.high = {1, 1};
  band.colour = 0;
  band.opacity = 255;
  PlotSeries median;
  median.style = PlotSeries::Style::Line;
  median.name = "P";
  median.x = {0, 10};
  median.y = {0.5, 0.5};
  median.colour = 0;
  PlotSeries top;
  top.style = PlotSeries::Style::Line;
  top.name = "Q";
  top.x = {0, 10};
  top.y = {4, 4};
  f.series = {band, median, top};
  const std::string file = dir.filePath("bands.png").toStdString();
  WritePlotFile(f, file);
  QImage image(QString::fromStdString(file));
  ASSERT_FALSE(image.isNull());
  // Scan the middle column: the band's colour low down, white between the band
  // and the top line.
  const int x = image.width() / 2;
  int inBand = 0, white = 0;
  const QColor blue(31, 119, 180);
  for (int y = 0; y < image.height(); ++y) {
    const QColor c = image.pixelColor(x, y);
    if (c == blue) ++inBand;
    if (c == QColor(Qt::white)) ++white;
  }
  EXPECT_GT(inBand, 20);
  EXPECT_GT(white, 20);
}


PlotSeries Series(PlotSeries::Style style, const std::string& name, std::vector<double> x, std::vector<double> y) {
  PlotSeries s;
  s.style = style;
  s.name = name;
  s.x = std::move(x);
  s.y = std::move(y);
  return s;
}

TEST(PlotFile, MarkedPointsKeepOffTheFrameAndTheLegendOffTheData) {
  QCustomPlot plot;
  plot.resize(600, 400);
  // A profile: fitted points joined by a line from end to end of the range,
  // a threshold across the whole width and an interval's ends from top to
  // bottom: something in every corner.
  PlotFigure profile;
  profile.title = "Profile";
  profile.series = {Series(PlotSeries::Style::Line, "profile", {0, 2, 5, 8, 10}, {9, 6, 5, 6, 9}),
                    Series(PlotSeries::Style::Points, "fits", {0, 2, 5, 8, 10}, {9, 6, 5, 6, 9}),
                    Series(PlotSeries::Style::Line, "threshold", {0, 10}, {7, 7}),
                    Series(PlotSeries::Style::Line, "interval", {1.5, 1.5}, {5, 9}),
                    Series(PlotSeries::Style::Line, "", {8.5, 8.5}, {5, 9})};
  // Lines over time with an empty corner.
  PlotFigure rising;
  rising.series = {Series(PlotSeries::Style::Line, "a", {0, 10}, {0, 10}),
                   Series(PlotSeries::Style::Line, "b", {0, 10}, {1, 9})};
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    DrawFigure(plot, profile);
    plot.replot();
    EXPECT_LT(plot.xAxis->range().lower, 0);
    EXPECT_GT(plot.xAxis->range().upper, 10);
    EXPECT_LT(plot.yAxis->range().lower, 5);
    EXPECT_GT(plot.yAxis->range().upper, 9);
    ASSERT_TRUE(plot.legend->visible());
    EXPECT_FALSE(plot.legend->outerRect().intersects(plot.axisRect()->rect()))
        << "the legend lies over the data";
    EXPECT_GT(plot.axisRect()->rect().width(), 350);
    EXPECT_GT(plot.legend->outerRect().height(), 30);
    EXPECT_LT(plot.legend->outerRect().height(), 150);

    // Drawn again with a corner free, the legend goes back into it, and a
    // series over time fills its span.
    DrawFigure(plot, rising);
    plot.replot();
    EXPECT_EQ(plot.xAxis->range().lower, 0);
    EXPECT_EQ(plot.xAxis->range().upper, 10);
    EXPECT_EQ(plot.legend->layout(), plot.axisRect()->insetLayout());
    EXPECT_EQ(plot.plotLayout()->columnCount(), 1);
    EXPECT_TRUE(plot.axisRect()->rect().contains(plot.legend->outerRect()));
  }
}

}  // namespace
}  // namespace nuv
