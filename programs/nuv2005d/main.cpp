#include "models/nuv2005d/equations.h"
#include "shell/cli/shellmain.h"

int main(int argc, char** argv) {
  const nuv::ProgramInfo program{"nuv2005d", NUV_VERSION, nuv::Nuv2005dVariant(), [] { return nuv::MakeNuv2005dModel(); }};
  return nuv::ShellMain(argc, argv, program);
}
