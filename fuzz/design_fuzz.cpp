// The design reader: any input gives a design of increasing run ids and finite
// values that reads back number for number once written, or a shell exception.
#include <cmath>
#include <cstdlib>

#include "experiments/design.h"
#include "fuzzfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace nuv;
  const std::string& file = fuzz::WriteScratch(data, size);
  fuzz::ExpectOnlyShellExceptions([&] {
    const exp::Design d = exp::ReadDesign(file);
    if (d.runs.size() != d.values.size()) std::abort();
    for (size_t i = 0; i < d.runs.size(); ++i) {
      if (d.runs[i] < 1 || (i > 0 && d.runs[i] <= d.runs[i - 1])) std::abort();
      if (d.values[i].size() != d.parameters.size()) std::abort();
      for (double v : d.values[i])
        if (!std::isfinite(v)) std::abort();
    }
    const std::string text = exp::DesignText(d);
    const exp::Design back = exp::ReadDesign(fuzz::WriteScratch(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    if (back.runs != d.runs || back.values != d.values || back.parameters != d.parameters) std::abort();
  });
  return 0;
}
