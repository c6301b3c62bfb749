/*
 * Starts the R1 model in the full shell, passing a factory rather than a finished model.
 */
#include "nuviv/nuviv.h"
#include "presets.h"
#include "shell/cli/shellmain.h"

int main(int argc, char** argv) {
  const nuv::ProgramInfo program{"nuviv_r1", NUV_VERSION, nuv::FullShell(), [] { return nuv::MakeNuvivR1Model(); }};
  return nuv::ShellMain(argc, argv, program);
}
