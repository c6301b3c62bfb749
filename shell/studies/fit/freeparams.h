// The free parameters of a fit: which parameter, its bounds and its start.
#pragma once

#include <string>
#include <vector>

#include "stypes.h"

namespace nuv::fit {

// A fit's error: bad input, or a fit that cannot go on. The message says why.
class FitError : public Exception {
 public:
  using Exception::Exception;
};

struct FreeSpec {
  std::string name;
  double low = 0;
  double high = 0;
};

// Splits NAME:LOW:HIGH at its last two colons, so that names holding a colon
// ("Wood C:N") stay whole. FitError when the text has no two colons, a bound is
// not a finite number, LOW is not below HIGH or their distance is not finite.
FreeSpec ParseFreeSpec(const std::string& text);

// The parameter named by its symbol or, failing that, by its name (ignoring
// letter case and surrounding blanks), as the experiments' ranges name them. Returns the 1-based table index; FitError when the model
// has no such parameter.
int FindParameter(const ModelData& md, const std::string& symbolOrName);

struct FreeParameter {
  int index = 0;          // in the parameter table
  std::string symbol;
  std::string name;
  double low = 0, high = 0;
  double start = 0;       // the value in the parameter table
};

// Resolves the specs against the tables: FitError for a name the model lacks, a
// parameter given twice, or a start outside its bounds.
std::vector<FreeParameter> ResolveFree(const ModelData& md, const std::vector<FreeSpec>& specs);

}  // namespace nuv::fit
