/*
 * Runs the nuv2005d model under the compact shell; main's exit status is whatever ShellMain
 * returns.
 */
#include "nuv2005d/nuv2005d.h"
#include "presets.h"
#include "shell/cli/shellmain.h"

int main(int argc, char** argv) {
  const nuv::ProgramInfo program{"nuv2005d", NUV_VERSION, nuv::CompactShell(), [] { return nuv::MakeNuv2005dModel(); }};
  return nuv::ShellMain(argc, argv, program);
}
