// Charts drawn offscreen with the program's chart library and written to a
// picture file: PNG, SVG or PDF by the file's extension. The command line
// reaches this through the plot hook of the engine (plothook.h), which
// InstallPlotWriter fills.
#pragma once

#include <string>

#include "plothook.h"

namespace nuv {

// Draws `figure` and writes it to `file`; Exception naming the file on failure.
// Needs no window: without an application object it makes an offscreen one.
void WritePlotFile(const PlotFigure& figure, const std::string& file);

// Makes WritePlotFile the writer the command line uses.
void InstallPlotWriter();

}  // namespace nuv
