/*
 * Fills and searches the model's 1-based tables. A definition routine sets numstates and then the
 * processes in ascending order, because SetProcess places parameters by summing the counts of
 * earlier processes. BuildDerivedProcesses comes last, naming the first numstates processes after
 * the states and totalling the parameters.
 */
#include "stypes.h"

namespace nuv {

void CopyStateValues(const statearray& from, statearray& to, int n) {
  for (int k = 1; k <= n; ++k) {
    to[k].value = from[k].value;
    to[k].holdconstant = from[k].holdconstant;
    to[k].reset = from[k].reset;
  }
}

ModelData::ModelData(const Capacities& c)
    : caps(c), stat(c.states), proc(c.processes), par(c.params), drive(c.drivers) {}

// Table::clear resets the entries without shrinking the table, so indexes up to the capacity stay
// valid.
void ModelData::Clear() {
  ModelDef = TModelDef{};
  stat.clear();
  proc.clear();
  par.clear();
  drive.clear();
  dayofyear = 0;
}

namespace {
// The scan goes on after a match, so the last duplicate wins. Entries start at 1, which leaves 0
// free to mean no match, also for an empty range.
template <class T>
int LastMatch(const Table<T>& t, int from, int to, std::string_view symbol) {
  int found = 0;
  for (int k = from; k <= to; ++k)
    if (t[k].symbol == symbol) found = k;
  return found;
}
}  // namespace

int ModelData::FindSymbol(int kind, std::string_view symbol) const {
  int found = 0;
  switch (kind) {
    case kDriverSymbol: found = LastMatch(drive, 1, ModelDef.numdrivers, symbol); break;
    case kStateSymbol: found = LastMatch(stat, 1, ModelDef.numstates, symbol); break;
    case kParamSymbol: found = LastMatch(par, 1, ModelDef.numparams, symbol); break;
    case kProcessSymbol:
      found = LastMatch(proc, ModelDef.numstates + 1, ModelDef.numprocesses, symbol);
      break;
    default: break;
  }
  if (found == 0)
    throw Exception("Could not find symbol, " + std::string(symbol) + " in array.");
  return found;
}

// With numstates 2 and processes 3 and 4 holding 3 and 2 parameters, ParCount(3) is 0, ParCount(4)
// is 3 and ParCount(5) is 5.
int ModelData::ParCount(int n) const {
  int sum = 0;
  for (int k = ModelDef.numstates + 1; k <= n - 1; ++k) sum += proc[k].parameters;
  return sum;
}

void BuildDerivedProcesses(ModelData& md) {
  const int ns = md.ModelDef.numstates;
  for (int k = 1; k <= ns; ++k) md.proc[k].name = "d" + md.stat[k].name + "dt";
  for (int k = 1; k <= ns; ++k) md.proc[k].units = md.stat[k].units + "t-1";
  for (int k = 1; k <= ns; ++k) md.proc[k].symbol = "d" + md.stat[k].symbol + "dt";
  md.ModelDef.numparams = 0;
  for (int k = 1; k <= md.ModelDef.numprocesses; ++k) md.ModelDef.numparams += md.proc[k].parameters;
}

void SetState(ModelData& md, int k, std::string name, std::string units, std::string symbol) {
  auto& s = md.stat[k];
  s.name = std::move(name);
  s.units = std::move(units);
  s.symbol = std::move(symbol);
}

void SetDriver(ModelData& md, int k, std::string name, std::string units, std::string symbol) {
  auto& d = md.drive[k];
  d.name = std::move(name);
  d.units = std::move(units);
  d.symbol = std::move(symbol);
}

void SetParam(ModelData& md, int k, std::string name, std::string units, std::string symbol) {
  auto& p = md.par[k];
  p.name = std::move(name);
  p.units = std::move(units);
  p.symbol = std::move(symbol);
}

void SetProcess(ModelData& md, int k, std::string name, std::string units, std::string symbol,
                int colour, std::initializer_list<ParamText> params) {
  auto& p = md.proc[k];
  p.name = std::move(name);
  p.units = std::move(units);
  p.symbol = std::move(symbol);
  p.colour = static_cast<uint8_t>(colour);
  p.parameters = static_cast<int32_t>(params.size());
  // The parameters go in after those of earlier processes: a count of 3 puts the first in entry 4.
  // Changing an earlier process's parameter count afterwards would move this start, so later
  // processes would have to be set again.
  int j = md.ParCount(k);
  for (const ParamText& t : params)
    SetParam(md, ++j, std::string(t.name), std::string(t.units), std::string(t.symbol));
}

}  // namespace nuv
