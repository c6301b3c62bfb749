// The programs' main while no window is linked: the command line only.
#include <iostream>

#include "cli.h"
#include "shellmain.h"

namespace nuv {

int ShellMain(int argc, char** argv, const ProgramInfo& program) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!IsCommandLine(args)) {
    std::cerr << program.name << ": this build has no windows.\n\n" << Usage(program);
    return 2;
  }
  return RunCommandLine(args, program, std::cout, std::cerr);
}

}  // namespace nuv
