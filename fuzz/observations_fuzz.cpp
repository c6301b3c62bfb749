// The observations reader of the fit, against the test model's output
// columns: any input gives finite observations in time order, each of a
// series of an output column, or a shell exception.
#include <cmath>
#include <cstdlib>

#include "fuzzfile.h"
#include "observations.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace nuv;
  const std::string& file = fuzz::WriteScratch(data, size);
  static const std::vector<OutputColumn> cols = OutputColumns(fuzz::TestTables(), OutputForm{});
  fuzz::ExpectOnlyShellExceptions([&] {
    const fit::Observations obs = fit::ReadObservationCsv(file, cols);
    double last = -INFINITY;
    for (const fit::ObservedPoint& p : obs.points) {
      if (!std::isfinite(p.time) || !std::isfinite(p.value) || p.time < last) std::abort();
      if (p.series < 0 || static_cast<size_t>(p.series) >= obs.series.size()) std::abort();
      last = p.time;
    }
    for (const fit::ObservedSeries& s : obs.series)
      if (s.column < 1 || static_cast<size_t>(s.column) >= cols.size()) std::abort();
  });
  return 0;
}
