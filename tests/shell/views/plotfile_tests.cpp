// Charts written to picture files: the band style fills between its edges.
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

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

}  // namespace
}  // namespace nuv
