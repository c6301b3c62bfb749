// The headless command line every program offers:
//   PROGRAM run PAR DRR OUT [options]    one run without windows
//   PROGRAM --help | --version
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "figure.h"
#include "variant.h"

namespace nuv {

// True when the arguments ask for the command line rather than the window.
bool IsCommandLine(const std::vector<std::string>& args);

// Runs the command line; returns the exit status: 0 success, 1 the run failed,
// 2 usage error. `plot` draws the figures of --plot (none without windows).
int RunCommandLine(const std::vector<std::string>& args, const ProgramInfo& program,
                   std::ostream& out, std::ostream& err, PlotWriter plot = {});

std::string Usage(const ProgramInfo& program);

}  // namespace nuv
