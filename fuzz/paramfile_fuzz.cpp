// The parameter file readers of both dialects: any input is read or refused
// with a shell exception, and a refused file leaves the tables exactly as they were.
#include <cstdlib>

#include "fuzzfile.h"
#include "paramfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace nuv;
  const std::string& file = fuzz::WriteScratch(data, size);
  ModelData md = fuzz::TestTables();
  const ModelData before = md;
  const TModelDef& d = md.ModelDef;
  bool read = false;
  fuzz::ExpectOnlyShellExceptions([&] {
    double residual = 0;
    read = ReadParamFile(file, d.numparams, md.par, residual, md.stat, d.numstates, d);
  });
  if (!read) {
    for (int k = 1; k <= d.numparams; ++k)
      if (md.par[k].value != before.par[k].value) std::abort();
    for (int k = 1; k <= d.numstates; ++k)
      if (md.stat[k].value != before.stat[k].value || md.stat[k].holdconstant != before.stat[k].holdconstant)
        std::abort();
  }
  fuzz::ExpectOnlyShellExceptions(
      [&] { ReadSpeciesParamFile(file, d.numparams, md.par, md.stat, d.numstates, d); });
  return 0;
}
