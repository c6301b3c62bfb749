// The drivers at one time, read for the windows that compute at a chosen time
// (the parameter editor's processes, the calibration) outside a run.
#pragma once

#include "stypes.h"

namespace nuv {

class Dialogs;
struct Session;

// Opens the session's driver file (its questions go to `dialogs`), sets
// `drive` to the values at `time` and closes the file. The reader only moves
// forward, so it starts from the first row and is left rewound for the next
// reader, also when reading fails (the reader's error then follows).
void ReadDriversAt(Session& s, Dialogs& dialogs, paramarray& drive, double time);

}  // namespace nuv
