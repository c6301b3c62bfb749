// The ranges reader of the designs, against the test model's parameters: any
// input gives ranges a design can be made of, or a shell exception.
#include <cmath>
#include <cstdlib>

#include "experiments/ranges.h"
#include "fuzzfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace nuv;
  const std::string& file = fuzz::WriteScratch(data, size);
  const ModelData& md = fuzz::TestTables();
  fuzz::ExpectOnlyShellExceptions([&] {
    const std::vector<exp::Range> ranges = exp::ReadRanges(file, md);
    for (size_t i = 0; i < ranges.size(); ++i) {
      const exp::Range& r = ranges[i];
      if (r.index < 1 || r.index > md.ModelDef.numparams) std::abort();
      if (!(r.low < r.high) || !std::isfinite(r.high - r.low) || (r.log && !(r.low > 0))) std::abort();
      for (size_t j = 0; j < i; ++j)
        if (ranges[j].index == r.index) std::abort();
      for (double u : {0.0, 0.25, 0.5, 1.0})
        if (!std::isfinite(r.At(u)) || r.At(u) < r.low || r.At(u) > r.high) std::abort();
    }
  });
  return 0;
}
