// Figures of the many-run results (indices, fits, bands), described without
// any windowing, and written to a picture file (PNG, SVG or PDF, chosen by the
// file's extension) by a writer its caller hands over: the windowed programs
// pass the one that draws with their chart library; builds without windows
// have none, and say so.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace nuv {

struct PlotSeries {
  // Band: the area between `low` and `high` over `x`, filled (y is unused).
  enum class Style { Bars, Line, Points, Band };
  std::string name;  // an empty name keeps the series out of the legend
  Style style = Style::Bars;
  std::vector<double> x, y;
  // Optional error bars (both empty, or one low and high end per point); a
  // band's edges.
  std::vector<double> low, high;
  // Index into the chart's colours; -1: the next one. Series drawn over the
  // same quantity (a median and its bands) share one.
  int colour = -1;
  // 0 (clear) to 255 (solid): bands are drawn see-through.
  int opacity = 255;
};

struct PlotFigure {
  std::string title, xLabel, yLabel;
  // Bar charts: the tick labels at x = 1, 2, ...; empty for a numeric x axis.
  std::vector<std::string> categories;
  std::vector<PlotSeries> series;
  int width = 900, height = 540;  // pixels (PDF: points)
};

// Draws `figure` into `file`; throws Exception when it cannot.
using PlotWriter = std::function<void(const PlotFigure& figure, const std::string& file)>;

// Writes the figure with `writer`; throws Exception when there is no writer
// or the extension is not .png, .svg or .pdf.
void WritePlot(const PlotWriter& writer, const PlotFigure& figure, const std::string& file);
// True for a .png, .svg or .pdf file name (any case).
bool IsPlotFileName(const std::string& file);

}  // namespace nuv
