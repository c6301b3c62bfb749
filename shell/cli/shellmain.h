// A program's whole main: binds one model and one shell variant. With "run",
// "--help" or "--version" it works headless; otherwise it opens the window.
#pragma once

#include "variant.h"

namespace nuv {

int ShellMain(int argc, char** argv, const ProgramInfo& program);

}  // namespace nuv
