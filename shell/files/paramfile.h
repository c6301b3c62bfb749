// The parameter file: model name and version, every state's initial value with
// its hold and reset marks, every parameter value, and the total residual.
// Values are matched to the tables by line position, and each line's name must
// be the name of the entry it fills (blanks and letter case aside).
#pragma once

#include <string>

#include "dialogs.h"
#include "stypes.h"

namespace nuv {

inline constexpr const char* kIncompatibleParFile =
    "The parameter file selected is not compatible with this model. No parameters read.";
inline constexpr const char* kSpeciesVersionMismatch =
    "Parameter File Version does not match Model Version. No parameters read.";

// The form with hold and reset marks and the total residual. The file is read whole into a copy and taken
// into the tables only when all of it has been read: on any failure the tables
// are exactly as they were. Throws EInvalidParFile when the file is empty,
// belongs to another model or version, or its lines do not name this model's
// entries in order (another program, another species count, a line added or
// lost: the message names the line, the name found and the name expected);
// EInOutError when it cannot be opened, is not a regular file or ends early;
// EConvertError for a bad or non-finite number, a NUL byte or an over-long
// line (naming file, line and field). A total residual of 0 reads as 999.
bool ReadParamFile(const std::string& fileName, int numparams, paramarray& par,
                   double& totalResidual, statearray& stat, int numstates, const TModelDef& def);

// Writes the whole file; it replaces an existing file only once completely
// written, so a failure never leaves a half-written file in place of a good one.
void WriteParamFile(const std::string& fileName, int numparams, const paramarray& par,
                    double totalResidual, const statearray& stat, int numstates,
                    const TModelDef& def);

// The form of values only: 20-character columns, no marks, no residual line.
// Read whole into a copy and checked line by line as the form with marks is.
enum class SpeciesParRead {
  Read,      // values read
  Created,   // the file did not exist: created empty, nothing read
  Mismatch,  // another version: nothing read (the caller shows kSpeciesVersionMismatch)
};
SpeciesParRead ReadSpeciesParamFile(const std::string& fileName, int numparams, paramarray& par,
                                    statearray& stat, int numstates, const TModelDef& def);
void WriteSpeciesParamFile(const std::string& fileName, int numparams, const paramarray& par,
                           const statearray& stat, int numstates, const TModelDef& def);

}  // namespace nuv
