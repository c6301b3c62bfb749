/*
 * Checks a plot's file name by its ending, whatever the case of its letters, and passes the figure
 * to the writer supplied by the caller.
 */
#include "figure.h"

#include <algorithm>
#include <cctype>

#include "stypes.h"

namespace nuv {

bool IsPlotFileName(const std::string& file) {
  const size_t dot = file.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = file.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == "png" || ext == "svg" || ext == "pdf";
}

void WritePlot(const PlotWriter& writer, const PlotFigure& figure, const std::string& file) {
  if (!IsPlotFileName(file)) throw Exception(file + ": a plot is written as .png, .svg or .pdf");
  // Tested after the name, so a wrong ending is reported even without a writer.
  if (!writer) throw Exception("This build has no chart library: no plot can be drawn.");
  writer(figure, file);
}

}  // namespace nuv
