/*
 * Reads the drivers through the session's one shared reader, closing and resetting it whether
 * GetDrivers returns or throws.
 */
#include "driversat.h"

#include "session.h"

namespace nuv {

void ReadDriversAt(Session& s, Dialogs& dialogs, paramarray& drive, double time) {
  DriverFile& df = s.drivers;
  df.ResetReader();
  s.OpenDriverFile(df, drive, dialogs);
  try {
    df.GetDrivers(drive, s.md.ModelDef.numdrivers, time);
  } catch (...) {
    df.Close();
    df.ResetReader();
    throw;
  }
  df.Close();
  df.ResetReader();
}

}  // namespace nuv
