// Charts drawn with the program's chart library and written to a picture
// file: PNG, SVG or PDF by the file's extension. The windowed programs hand
// WritePlotFile to their command line as its figure writer; the windows draw
// the same figures on screen (DrawFigure) and export every chart through
// WriteChartPicture.
#pragma once

#include <functional>
#include <string>

#include "figure.h"

class QCustomPlot;
class QCPPainter;
class QPixmap;

namespace nuv {

// Draws `figure` and writes it to `file`; Exception naming the file on failure.
// Needs no window: without an application object it makes an offscreen one.
void WritePlotFile(const PlotFigure& figure, const std::string& file);

// Draws `figure` into `plot`, replacing whatever it showed before (the
// figure's own size is not applied; the plot keeps its size).
void DrawFigure(QCustomPlot& plot, const PlotFigure& figure);

// Writes a picture of w x h pixels by the file's extension: PNG from
// `pixmap`, SVG or PDF by `paint` on a vector device of that size. The file
// is replaced only once written whole. Exception naming the file, or saying
// what is wrong with the size or the extension.
void WritePicture(const std::string& file, int w, int h, const std::string& title,
                  const std::function<QPixmap()>& pixmap, const std::function<void(QCPPainter&)>& paint);
// The same for a chart, laid out at w x h.
void WriteChartPicture(QCustomPlot& plot, const std::string& file, int w, int h, const std::string& title);

}  // namespace nuv
