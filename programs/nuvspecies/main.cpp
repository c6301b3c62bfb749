#include "models/nuvspecies/equations.h"
#include "shell/engine/shellmain.h"

int main(int argc, char** argv) {
  const nuv::ProgramInfo program{"nuvspecies", NUV_VERSION, nuv::SpeciesVariant(), [] { return nuv::MakeSpeciesModel(); }};
  return nuv::ShellMain(argc, argv, program);
}
