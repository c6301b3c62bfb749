#include "models/nuviv/nuviv.h"
#include "shell/cli/shellmain.h"

int main(int argc, char** argv) {
  const nuv::ProgramInfo program{"nuviv_r2", NUV_VERSION, nuv::NewestVariant(), [] { return nuv::MakeNuvivR2Model(); }};
  return nuv::ShellMain(argc, argv, program);
}
