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
  enum class Style { Bars, Line, Points };
  std::string name;
  Style style = Style::Bars;
  std::vector<double> x, y;
  // Optional error bars (both empty, or one low and high end per point).
  std::vector<double> low, high;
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
