// The parameter file: model name and version, every state's initial value with
// its hold and reset marks, every parameter value, and the total residual.
// Values are matched to the tables by line position.
#pragma once

#include <string>

#include "dialogs.h"
#include "stypes.h"

namespace nuv {

inline constexpr const char* kIncompatibleParFile =
    "The parameter file selected is not compatible with this model. No parameters read.";
inline constexpr const char* kSpeciesVersionMismatch =
    "Parameter File Version does not match Model Version. No parameters read.";

// Newest form (nuviv, nuv2005d). Throws EInvalidParFile when the file belongs to
// another model or version (tables unchanged), EInOutError when it cannot be
// opened or ends early, EConvertError for a bad number (naming file, line and
// field; the entries read before stay read). A total residual of 0 reads as 999.
bool ReadParamFile(const std::string& fileName, int numparams, paramarray& par,
                   double& totalResidual, statearray& stat, int numstates, const TModelDef& def);

// Writes the whole file; it replaces an existing file only once completely
// written, so a failure never leaves a half-written file in place of a good one.
void WriteParamFile(const std::string& fileName, int numparams, const paramarray& par,
                    double totalResidual, const statearray& stat, int numstates,
                    const TModelDef& def);

// Older nuvspecies form: 20-character columns, no marks, no residual line.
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
