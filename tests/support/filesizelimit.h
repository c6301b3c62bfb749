// A small file size limit for the test's process, standing in for a full
// disk; lifted again when the guard ends.
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <cstdint>

namespace nuv::testing {

struct FileSizeLimit {
  explicit FileSizeLimit(uintmax_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = static_cast<rlim_t>(bytes);
    ok = setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, SIG_DFL);
  }
  rlimit old{};
  bool ok = false;
};

}  // namespace nuv::testing
