/*
 * Reads the parameter ranges of an experiment, ties each to an entry of the model's parameter
 * table and turns positions from 0 to 1 into values. ReadRanges and DesignParameterIndices both
 * look names up through FindParameter, so a ranges file and a design file follow the same matching
 * rules. The checks in ReadRanges establish what Range::At needs: low below high, a finite
 * distance, and a positive low on a log scale.
 */
#include "ranges.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "csv.h"

namespace nuv::exp {

std::string FoldedName(std::string_view s) {
  const size_t b = s.find_first_not_of(' ');
  const size_t e = s.find_last_not_of(' ');
  std::string r = b == std::string_view::npos ? "" : std::string(s.substr(b, e - b + 1));
  // The cast matters because std::tolower is undefined for negative values other than EOF, which a
  // plain char above 127 can be.
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

int FindParameter(const ModelData& md, std::string_view text) {
  const int np = md.ModelDef.numparams;
  // Symbols must match exactly and are tried before any name. The table starts at 1, which leaves
  // 0 free to mean not found.
  for (int k = np; k >= 1; --k)
    if (md.par[k].symbol == text) return k;
  const std::string wanted = FoldedName(text);
  // Without this, blank text would match a parameter whose name is blank.
  if (wanted.empty()) return 0;
  for (int k = 1; k <= np; ++k)
    if (FoldedName(md.par[k].name) == wanted) return k;
  return 0;
}

std::vector<int> DesignParameterIndices(const std::vector<std::string>& names, const ModelData& md,
                                        const std::string& designFile) {
  std::vector<int> index;
  for (size_t i = 0; i < names.size(); ++i) {
    const int k = FindParameter(md, names[i]);
    if (k == 0)
      throw Exception(designFile + ", line 1: the model " + md.ModelDef.modelname + " has no parameter '" + names[i] +
                      "'");
    // Comparing indices rather than text also catches a symbol and a name that lead to the same
    // entry.
    for (size_t j = 0; j < i; ++j)
      if (index[j] == k)
        throw Exception(designFile + ", line 1: '" + names[j] + "' and '" + names[i] + "' are one parameter (" +
                        md.par[k].symbol + "), named twice");
    index.push_back(k);
  }
  return index;
}

double Range::At(double u) const {
  // Both ends exactly as given, and no value outside them, whatever the
  // rounding (0.001 + 1 * 0.009 is a hair above 0.01).
  if (u <= 0) return low;
  if (u >= 1) return high;
  if (!log) return std::clamp(low + u * (high - low), low, high);
  // Equal steps in u multiply the value by equal factors: from 0.001 to 0.1, u = 0.5 gives 0.01.
  return std::exp(std::log(low) + u * (std::log(high) - std::log(low)));
}

std::vector<Range> ReadRanges(const std::string& fileName, const ModelData& md) {
  CsvReader in(fileName);
  std::vector<Range> ranges;
  std::vector<std::string> f;
  while (in.Next(f)) {
    if (in.line() == 1 && !f.empty() && FoldedName(f[0]) == "parameter") continue;
    if (f.size() < 3 || f.size() > 4)
      throw Exception(in.Where() + "expected parameter,low,high[,scale], found " + std::to_string(f.size()) + " fields");
    Range r;
    r.parameter = f[0];
    r.index = FindParameter(md, f[0]);
    if (r.index == 0)
      throw Exception(in.Where() + "the model " + md.ModelDef.modelname + " has no parameter '" + f[0] + "'");
    for (const Range& other : ranges)
      if (other.index == r.index) throw Exception(in.Where() + "parameter '" + f[0] + "' is named twice");
    if (!ParseNumber(f[1], r.low)) throw Exception(in.Where() + "low '" + f[1].substr(0, 40) + "' is not a finite number");
    if (!ParseNumber(f[2], r.high)) throw Exception(in.Where() + "high '" + f[2].substr(0, 40) + "' is not a finite number");
    if (!(r.low < r.high)) throw Exception(in.Where() + "low must be less than high");
    // Two finite ends can still overflow: -1e308 and 1e308 differ by infinity, and a linear At
    // would then return high for every u inside the range.
    if (!std::isfinite(r.high - r.low))
      throw Exception(in.Where() + "low and high lie too far apart (their distance is no finite number)");
    // A missing and a blank fourth field both mean linear.
    const std::string scale = f.size() == 4 ? FoldedName(f[3]) : "linear";
    if (scale == "log") r.log = true;
    else if (scale != "linear" && !scale.empty())
      throw Exception(in.Where() + "scale '" + f[3].substr(0, 40) + "' is neither linear nor log");
    if (r.log && r.low <= 0) throw Exception(in.Where() + "a log range must lie above 0");
    ranges.push_back(r);
  }
  if (ranges.empty()) throw Exception(fileName + ": no parameter ranges");
  return ranges;
}

}  // namespace nuv::exp
