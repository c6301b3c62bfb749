/*
 * Pairs the multi-species model with the simple shell, whose per-run seeds feed the model's random
 * event draws.
 */
#include "nuvspecies/nuvspecies.h"
#include "presets.h"
#include "shell/cli/shellmain.h"

int main(int argc, char** argv) {
  const nuv::ProgramInfo program{"nuvspecies", NUV_VERSION, nuv::SimpleShell(), [] { return nuv::MakeSpeciesModel(); }};
  return nuv::ShellMain(argc, argv, program);
}
