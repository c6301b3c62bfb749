// The summary reader of the sensitivity analysis, against a small design of
// two parameters: any input gives finite outputs for runs of the design's
// kind, or a shell exception.
#include <cmath>
#include <cstdlib>

#include "experiments/analyse.h"
#include "fuzzfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace nuv;
  const std::string& file = fuzz::WriteScratch(data, size);
  static const exp::Design design = [] {
    exp::Design d;
    d.parameters = {"r", "K"};
    for (long i = 1; i <= 8; ++i) {
      d.runs.push_back(i);
      d.values.push_back({0.1 * static_cast<double>(i), 100.0 + static_cast<double>(i)});
    }
    return d;
  }();
  fuzz::ExpectOnlyShellExceptions([&] {
    const exp::Outputs o = exp::ReadOutputs(file, design);
    for (const auto& [run, values] : o.byRun) {
      if (values.size() != o.columns.size()) std::abort();
      for (double v : values)
        if (!std::isfinite(v)) std::abort();
    }
    // The indices take whatever the reader gives without a crash.
    exp::MorrisIndices(design, o);
  });
  return 0;
}
