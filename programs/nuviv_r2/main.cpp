/*
 * Differs from the nuviv_r1 program only in its program name and the R2 model factory.
 */
#include "nuviv/nuviv.h"
#include "presets.h"
#include "shell/cli/shellmain.h"

int main(int argc, char** argv) {
  const nuv::ProgramInfo program{"nuviv_r2", NUV_VERSION, nuv::FullShell(), [] { return nuv::MakeNuvivR2Model(); }};
  return nuv::ShellMain(argc, argv, program);
}
