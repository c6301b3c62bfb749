// Shared by the fuzz harnesses: the readers take file names, so every input
// is written to one scratch file per process first; and the small test
// model's tables to read into.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "stypes.h"
#include "testmodel.h"

namespace nuv::fuzz {

// The scratch file goes when the process ends normally.
struct Scratch {
  std::string name;
  ~Scratch() { std::remove(name.c_str()); }
};

inline const std::string& ScratchFile() {
  static const Scratch scratch{"/tmp/nuv_fuzz_" + std::to_string(::getpid()) + ".txt"};
  return scratch.name;
}

inline const std::string& WriteScratch(const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(ScratchFile().c_str(), "wb");
  if (f) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  return ScratchFile();
}

// The test model's definition, made once.
inline const ModelData& TestTables() {
  static const ModelData md = [] {
    ModelData m(Capacities{150, 75, 500, 500});  // room for the widest model
    testing::TestModel().Define(m);
    return m;
  }();
  return md;
}

// Any failure the readers may raise is one of the shell's exceptions; anything
// else (a crash, a sanitizer report, a foreign exception) is a finding.
template <class F>
void ExpectOnlyShellExceptions(F&& f) {
  try {
    f();
  } catch (const Exception&) {
  }
}

}  // namespace nuv::fuzz
