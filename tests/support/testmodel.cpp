/*
 * Sets up and evaluates a small carbon model with tables numbered from 1. Define names the states,
 * processes, parameters and drivers, and Derivs reads them by those same numbers, so the two must
 * change together. Slots 1 to 3 of the process table hold the rates of change of the states, and
 * the model's own processes follow from 4. SetTestValues fills in values after Define, and a hook,
 * if set, has the last word on the rates.
 */
#include "testmodel.h"

#include <cmath>

namespace nuv::testing {

void TestModel::Define(ModelData& md) {
  auto& d = md.ModelDef;
  d.modelname = "TestModel";
  d.versionnumber = "1.0.0";
  d.contactperson = "Test contact";
  d.timeunit = "day";
  d.numstates = 3;
  SetState(md, 1, "Plant carbon", "g C m-2", "P");
  SetState(md, 2, "Soil carbon", "g C m-2", "S");
  SetState(md, 3, "Decomposed carbon", "g C m-2", "A");
  d.numprocesses = d.numstates + 4;
  SetProcess(md, 4, "Growth", "g C m-2 d-1", "G", 1,
             {{"Growth rate", "d-1", "r"}, {"Carrying capacity", "g C m-2", "K"}});
  SetProcess(md, 5, "Litterfall", "g C m-2 d-1", "L", 2, {{"Litter rate", "d-1", "kl"}});
  SetProcess(md, 6, "Decomposition", "g C m-2 d-1", "D", 3,
             {{"Decomposition rate", "d-1", "kd"}, {"Temperature response", "-", "q10"}});
  SetProcess(md, 7, "Day of year", "day", "doy", 0);
  d.numdrivers = 2;
  SetDriver(md, 1, "Temperature", "C", "temp");
  SetDriver(md, 2, "Carbon input", "g C m-2 d-1", "input");
  BuildDerivedProcesses(md);
}

void TestModel::Derivs(DerivCall& c) {
  ++calls;
  if (c.discrete) ++discreteCalls;
  const double P = c.stat[1].value, S = c.stat[2].value;
  const double r = c.par[1].value, K = c.par[2].value, kl = c.par[3].value;
  const double kd = c.par[4].value, q10 = c.par[5].value;
  const double temp = c.drive[1].value, input = c.drive[2].value;
  const double G = r * P * (1 - P / K) + input;
  const double L = kl * P;
  // The temperature factor is 1 at 10 degrees and q10 at 20, so with the test values decomposition
  // at 10 degrees is 0.002 * 5000 = 10.
  const double D = kd * S * std::pow(q10, (temp - 10) / 10);
  c.proc[4].value = G;
  c.proc[5].value = L;
  c.proc[6].value = D;
  // Counts from 1 and wraps after 365: time 365.5 gives 365 and time 366 gives 1.
  c.dayofyear = std::floor(std::fmod(c.time - 1, 365.0)) + 1;
  c.proc[7].value = c.dayofyear;
  c.proc[1].value = G - L;
  c.proc[2].value = L - D;
  c.proc[3].value = D;
  if (c.options.HoldStatesConstant)
    for (int k = 1; k <= c.def.numstates; ++k)
      if (c.stat[k].holdconstant) c.proc[k].value = 0;
  // Runs after held states were zeroed, so a hook that writes their rates overrides the hold.
  if (hook) hook(c);
}

void SetTestValues(ModelData& md) {
  md.par[1].value = 0.05;
  md.par[2].value = 1000;
  md.par[3].value = 0.01;
  md.par[4].value = 0.002;
  md.par[5].value = 2;
  md.stat[1].value = 100;
  md.stat[2].value = 5000;
  md.stat[3].value = 0;
}

void UseLinearResponse(TestModel& model) {
  model.hook = [](DerivCall& c) {
    c.proc[1].value = c.par[1].value;
    c.proc[2].value = 10 * c.par[3].value;
    c.proc[3].value = 1 + 1e-8 * c.par[4].value;
  };
}

}  // namespace nuv::testing
