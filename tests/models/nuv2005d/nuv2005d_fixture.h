// A defined NUV2005 daily model with the example forest's parameters and a
// summer day's drivers and states, and helpers to evaluate it once.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "nuv2005d/equations.h"
#include "model.h"

namespace nuv::nuv2005d::testing {

// The constructor defines the model's tables and fills them with one consistent set of parameters,
// drivers and states, each value placed by its symbol. A test then overrides what it needs through
// Par, Drv or State, calls Eval, and reads the outcome with Proc or D. GoogleTest builds a new
// object for each test, so such overrides don't carry over to the next one.
class Nuv2005dTest : public ::testing::Test {
 protected:
  Nuv2005dTest() : md(kNuv2005dCapacities) {
    // Define has to come before the loops, because they find their entries by searching md for the
    // symbol.
    model.Define(md);
    for (const auto& [symbol, value] : Parameters()) Par(symbol) = value;
    for (const auto& [symbol, value] : Drivers()) Drv(symbol) = value;
    for (const auto& [symbol, value] : States()) State(symbol) = value;
  }

  // The order of the pairs is free, since each is looked up by symbol. If a symbol were listed
  // twice, the later value would win.
  static std::vector<std::pair<std::string, double>> Parameters() {
    return {
        {"fcmin", 0.1}, {"Jdegstart", 60}, {"Ddbud", 120}, {"Ddfull", 450}, {"tau", 0.05},
        {"Bamax", 600}, {"c", 0.1}, {"qmin", 35}, {"qmax", 300}, {"qa", 50}, {"qw", 300},
        {"bbc", 0.017}, {"bbn", 60}, {"ggc", 0.45}, {"kc", 400}, {"ggnh4", 0.06}, {"knh4", 50},
        {"ggno3", 0.03}, {"kno3", 100}, {"ki", 0.5}, {"ks", 0.0001}, {"gnfix", 0}, {"rnfix", 6},
        {"knfix", 1}, {"betaSle", 0.5}, {"Jdestart", 0}, {"Jdeend", 366}, {"betaSlr", 0.2},
        {"Jdrstart", 120}, {"Jdrend", 300}, {"betaSld", 0.3}, {"Jddstart", 260}, {"Jddend", 300},
        {"betaSlw", 0.5}, {"Jdwstart", 0}, {"Jdwend", 366}, {"ma", 0.003}, {"mw", 0.00003},
        {"ra", 0.0012}, {"rw", 0.00002}, {"aa", 0.01}, {"h", 200}, {"Q10gc", 1.5}, {"Q10gn", 2},
        {"Q10ra", 2}, {"Q10rw", 2}, {"Q10d", 2}, {"Q10Nfix", 2}, {"Ww", 50}, {"bmsp", -5},
        {"alphaSD", 1}, {"Wrmin", 10}, {"Wropt", 100}, {"Jdharvest", 200}, {"gammaH", 0.005},
        {"z", 0.5}, {"rhos", 1200000}, {"thetas", 0.5}, {"epsilonC", 0.4}, {"epsilonN", 0.8},
        {"phi", 10}, {"psi", 0.00011}, {"alphaNH4", 0.01}, {"alphaNO3", 0.005}, {"knh4m", 50},
        {"kno3m", 50}, {"Vnh4smax", 0.00001}, {"etaenh4", 200}, {"alphaDOC", 0.001},
        {"Vdocsmax", 0.0001}, {"etaDoc", 1000}, {"qDOM", 25}, {"gammaNitr", 0.1},
        {"knh4Nitr", 100}, {"lambdaMax", 0.95}, {"lambdaOpt", 0.6}, {"lambdaMin", 0.1},
        {"dnitr", 1}, {"Tnitmax", 45}, {"Tnitopt", 30}, {"anitr", 2}, {"bnitr", 2},
        {"gammaDenit", 1}, {"aFno3", 0.05}, {"bFno3", 1}, {"aFco2", 0.001}, {"bFco2", 1.3},
        {"aFh2o", 0.5}, {"bFh2o", 1.885}, {"cFh2o", 0.1}, {"dFh2o", 9},
        {"eFh2o", 3.14159265358979},
    };
  }

  static std::vector<std::pair<std::string, double>> Drivers() {
    return {{"Ec", 390},       {"Tamax", 25},     {"Tamin", 15},      {"Io", 20},
            {"Rnh4e", 0.001},  {"Rno3e", 0.0015}, {"Rdoce", 0.005},   {"Rdone", 0.0003},
            {"Rnh4u", 0.0001}, {"Rno3u", 0.0005}, {"Rdocu", 0.005},   {"Rdonu", 0.0002},
            {"Wr", 140},       {"Drd", 1.5},      {"Drc", 0.6}};
  }

  // The efforts Vc and Vn must sum to 1, here 0.7 + 0.3, and Jday agrees with the time 180 that
  // Eval passes. States not listed, such as CumNPP, keep what Define gave them.
  static std::vector<std::pair<std::string, double>> States() {
    return {{"Enh4", 0.5},  {"Eno3", 0.2}, {"Bc", 12000}, {"Bn", 54.5}, {"Dc", 9000},
            {"Dn", 320},    {"Vc", 0.7},   {"Vn", 0.3},   {"mrNup", 0.2}, {"Jday", 180},
            {"Dday", 1500}, {"CumUcv", 10}, {"CumRN", 1}};
  }

  // Returns a reference into md, so a test can assign through it. The symbol has to exist in the
  // table, because the lookup result is used directly as the index.
  double& Par(const std::string& s) { return md.par[md.FindSymbol(kParamSymbol, s)].value; }
  double& Drv(const std::string& s) { return md.drive[md.FindSymbol(kDriverSymbol, s)].value; }
  double& State(const std::string& s) { return md.stat[md.FindSymbol(kStateSymbol, s)].value; }
  // Returns a copy, as processes are results of Eval and not inputs to it.
  double Proc(const std::string& s) const { return md.proc[md.FindSymbol(kProcessSymbol, s)].value; }
  // The derivative of state k (its derived process).
  double D(int k) const { return md.proc[k].value; }

  // One evaluation on the model's own tables, through the shell's checked call,
  // so that a floating-point failure fails the test as an exception.
  void Eval(bool discrete = false) {
    // Both time arguments are 180, to match the Jday state. A test that moves the date has to
    // consider both places.
    DerivCall c{md.drive, md.par, md.stat, 180, 180, md.proc, discrete, options, md.ModelDef, md.dayofyear};
    EvaluateModel(model, c);
  }

  ModelData md;
  Nuv2005dModel model;
  TRunOptions options;
};

}  // namespace nuv::nuv2005d::testing
