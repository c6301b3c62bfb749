// A small file size limit for the test's process, standing in for a full
// disk; lifted again when the guard ends. It leaves SIGXFSZ as it is: the code
// under test must ignore it itself, as the programs do at their start
// (IgnoreFileSizeSignal), or the process dies of it.
#pragma once

#include <sys/resource.h>

#include <cstdint>

namespace nuv::testing {

struct FileSizeLimit {
  explicit FileSizeLimit(uintmax_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = static_cast<rlim_t>(bytes);
    ok = setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old);
  }
  rlimit old{};
  bool ok = false;
};

}  // namespace nuv::testing
