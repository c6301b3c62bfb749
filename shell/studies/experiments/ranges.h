// The parameter ranges of an experiment (RANGES.csv: parameter,low,high[,scale])
// and the lookup of a parameter by its symbol or its name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "stypes.h"

namespace nuv::exp {

// A name as the tables and the files are matched by it: the blanks at either
// end dropped, the letters in lower case.
std::string FoldedName(std::string_view s);

// Index (1-based) of the parameter whose symbol is `text` (the last such entry,
// as the symbol lookup does), else of the parameter whose name is `text` (blanks
// around names and the case of letters not counted); 0 when there is none.
int FindParameter(const ModelData& md, std::string_view text);

// The parameter table index of each parameter a design names (by symbol or
// name, as its ranges file did). Exception naming `designFile` for a parameter
// the model lacks, and for one parameter named twice (say, once by its symbol
// and once by its name), whose second value would silently win.
std::vector<int> DesignParameterIndices(const std::vector<std::string>& names, const ModelData& md,
                                        const std::string& designFile);

struct Range {
  std::string parameter;  // as written in the ranges file
  int index = 0;          // in the parameter table
  double low = 0, high = 0;
  bool log = false;
  // The value at position u (0..1) of the range, on its scale.
  double At(double u) const;
};

// Reads and checks a ranges file against the model's parameters. A header line
// "parameter,low,high[,scale]" is optional. Exception naming file and line.
std::vector<Range> ReadRanges(const std::string& fileName, const ModelData& md);

}  // namespace nuv::exp
