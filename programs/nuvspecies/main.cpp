#include "models/nuvspecies/equations.h"
#include "shell/cli/shellmain.h"

int main(int argc, char** argv) {
  nuv::ProgramInfo program{"nuvspecies", NUV_VERSION, nuv::SpeciesVariant(), [] { return nuv::MakeSpeciesModel(); }};
  // The calibrate dialog calibrates the model.
  program.calibrate = nuv::CalibrateSpeciesModel;
  return nuv::ShellMain(argc, argv, program);
}
