// The driver reader in its three forms, asked for drivers at increasing times
// as a run asks: any input gives driver values or a shell exception.

#include "driverfile.h"
#include "fuzzfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace nuv;
  const std::string& file = fuzz::WriteScratch(data, size);
  ModelData md = fuzz::TestTables();
  const int nd = md.ModelDef.numdrivers;
  for (DriverForm form : {DriverForm::Comma, DriverForm::Blank25, DriverForm::Blank20}) {
    DriverFile reader(form, md.caps.drivers);
    fuzz::ExpectOnlyShellExceptions([&] {
      reader.Open(file, nd, md.drive, md.ModelDef, false);
      for (double t = 0; t < 12; t += 0.75) reader.GetDrivers(md.drive, nd, t);
    });
  }
  return 0;
}
