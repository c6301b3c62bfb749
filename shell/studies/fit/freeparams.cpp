/*
 * Turns the text for a free parameter into a spec, and specs into table entries with bounds and a
 * start. ParseFreeSpec checks the text alone; ResolveFree then needs the model's tables to find
 * each parameter and to check its start.
 */
#include "freeparams.h"

#include <cmath>

#include "experiments/ranges.h"
#include "numfmt.h"
#include "textio.h"

namespace nuv::fit {

namespace {

std::string Trim(std::string_view s) { return std::string(textio::Trim(s)); }

}  // namespace

FreeSpec ParseFreeSpec(const std::string& text) {
  const auto second = text.rfind(':');
  // In "Wood C:N:0.1:5" the last two colons are at 12 and 8, which leaves "Wood C:N" as the name.
  // A colon at position 0 is ruled out first, because second - 1 would wrap round and find that
  // same colon again.
  const auto first = second == std::string::npos || second == 0 ? std::string::npos : text.rfind(':', second - 1);
  if (first == std::string::npos)
    throw FitError("Free parameter '" + text + "' must be given as NAME:LOW:HIGH");
  FreeSpec f;
  f.name = Trim(std::string_view(text).substr(0, first));
  const std::string low = text.substr(first + 1, second - first - 1);
  const std::string high = text.substr(second + 1);
  if (f.name.empty()) throw FitError("Free parameter '" + text + "' has no name");
  if (!TryStrToFloat(low, f.low)) throw FitError("Free parameter '" + text + "': lower bound '" + low + "' is not a number");
  if (!TryStrToFloat(high, f.high)) throw FitError("Free parameter '" + text + "': upper bound '" + high + "' is not a number");
  if (!std::isfinite(f.low) || !std::isfinite(f.high))
    throw FitError("Free parameter '" + text + "': the bounds must be finite numbers");
  if (!(f.low < f.high)) throw FitError("Free parameter '" + text + "': the lower bound must be below the upper bound");
  // Two finite bounds can still overflow: -1e308 and 1e308 lie 2e308 apart, which is infinite as a
  // double, and scaling to [0, 1] divides by that distance.
  if (!std::isfinite(f.high - f.low))
    throw FitError("Free parameter '" + text + "': the bounds lie too far apart (their distance is no finite number)");
  return f;
}

int FindParameter(const ModelData& md, const std::string& symbolOrName) {
  const int k = exp::FindParameter(md, symbolOrName);
  // The table counts from 1, so 0 is free to mean not found.
  if (k == 0)
    throw FitError("Parameter '" + symbolOrName + "' is neither a symbol nor a name of a parameter of " +
                   md.ModelDef.modelname);
  return k;
}

std::vector<FreeParameter> ResolveFree(const ModelData& md, const std::vector<FreeSpec>& specs) {
  std::vector<FreeParameter> out;
  for (const FreeSpec& s : specs) {
    FreeParameter f;
    f.index = FindParameter(md, s.name);
    const Tparamvariable& p = md.par[f.index];
    f.symbol = p.symbol;
    f.name = p.name;
    f.low = s.low;
    f.high = s.high;
    f.start = p.value;
    // Compares table indices rather than texts, so a parameter given once by symbol and once by
    // name is caught as well.
    for (const FreeParameter& o : out)
      if (o.index == f.index) throw FitError("Parameter '" + s.name + "' is free twice");
    if (f.start < f.low || f.start > f.high)
      throw FitError("The start of " + f.symbol + " (" + FloatToStr(f.start) + ", from the parameter file) lies outside its bounds " +
                     FloatToStr(f.low) + " to " + FloatToStr(f.high));
    out.push_back(std::move(f));
  }
  if (out.empty()) throw FitError("No free parameter: name at least one with NAME:LOW:HIGH");
  return out;
}

}  // namespace nuv::fit
