// Charts drawn offscreen with the program's chart library and written to a
// picture file: PNG, SVG or PDF by the file's extension. The windowed
// programs hand WritePlotFile to their command line as its figure writer.
#pragma once

#include <string>

#include "figure.h"

namespace nuv {

// Draws `figure` and writes it to `file`; Exception naming the file on failure.
// Needs no window: without an application object it makes an offscreen one.
void WritePlotFile(const PlotFigure& figure, const std::string& file);

}  // namespace nuv
