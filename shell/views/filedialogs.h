// The programs' file dialogs: titles, filters, default extensions and prompts.
#pragma once

#include "uidialogs.h"

namespace nuv {

// The filter alternates a label and its pattern, split by bars, so adding a file type means adding
// both halves.
inline FileDialogSetup OpenParamFileSetup() {
  return {"Choose Parameter File", "Parameter FIles (*.par)|*.par|All Files|*.*", "par",
          /*mustExist*/ true, /*createPrompt*/ true, /*overwritePrompt*/ false};
}
// The three trailing flags are positional, in the order named in OpenParamFileSetup: mustExist,
// createPrompt, overwritePrompt. Here only the last is on.
inline FileDialogSetup SaveParamFileSetup() {
  return {"Save Parameter File", "Parameter Files (*.par)|*.par|All Files|*.*", "", false, false,
          true};
}
inline FileDialogSetup OpenDriverFileSetup() {
  return {"Open Driver File", "Driver files (*.drr)|*.drr|All files|*.*", "drr", false, false,
          false};
}
inline FileDialogSetup SaveDriverFileSetup() {
  return {"Save Driver File as", "Driver Files (*.drr)|*.drr|All Files (*.*)|*.*", "", false,
          false, false};
}
inline FileDialogSetup SaveOutputFileSetup() {
  return {"Save Output File as", "Output Files (*.out)|*.out|All Files (*.*)|*.*", "out", false,
          false, true};
}
// Of the three flags only mustExist is on, the reverse of SaveOutputFileSetup, which turns on only
// overwritePrompt.
inline FileDialogSetup OpenOutputFileSetup() {
  return {"Open Output File", "Output Files (*.out)|*.out|All Files (*.*)|*.*", "", true, false,
          false};
}

}  // namespace nuv
