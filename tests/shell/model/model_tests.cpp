/*
 * Checks how the model tables are laid out, searched and copied, and how derivatives are computed
 * from them. The fixture lets the test model define its tables in md and then loads known numbers,
 * so expected values can be worked out by hand. Most of the later tests install a hook, which runs
 * after the model's equations and can read or change the tables of that call. DerivativeWrapper
 * and EvaluateModel are then called directly, and the results are read from dy, md or the
 * exception thrown.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "fpcheck.h"
#include "model.h"
#include "testmodel.h"

namespace nuv {
namespace {

struct Defined : ::testing::Test {
  ModelData md{Capacities{100, 50, 300, 300}};
  testing::TestModel model;
  TRunOptions opt;
  void SetUp() override {
    model.Define(md);
    testing::SetTestValues(md);
  }
};

TEST_F(Defined, DerivedProcessesFollowTheStates) {
  EXPECT_EQ(md.proc[1].name, "dPlant carbondt");
  EXPECT_EQ(md.proc[1].symbol, "dPdt");
  EXPECT_EQ(md.proc[1].units, "g C m-2t-1");
  EXPECT_EQ(md.proc[1].units.size(), 10u);
  EXPECT_EQ(md.proc[3].parameters, 0);
  EXPECT_EQ(md.ModelDef.numparams, 5);
}

TEST_F(Defined, ParCountPlacesParametersByProcess) {
  // ParCount(n) is the number of parameters owned by the processes before n, so ParCount(n) + 1 is
  // the first parameter of process n. ParCount(6) is 3, which makes parameter 4, kd, the first one
  // of process 6.
  EXPECT_EQ(md.ParCount(md.ModelDef.numstates + 1), 0);
  EXPECT_EQ(md.ParCount(5), 2);
  EXPECT_EQ(md.ParCount(6), 3);
  EXPECT_EQ(md.ParCount(md.ModelDef.numprocesses + 1), md.ModelDef.numparams);
  EXPECT_EQ(md.par[md.ParCount(6) + 1].symbol, "kd");
  EXPECT_EQ(md.ParCount(2), 0);  // n <= numstates+1
}

TEST_F(Defined, FindSymbolLooksInOneTableAndReturnsTheLastMatch) {
  EXPECT_EQ(md.FindSymbol(kDriverSymbol, "input"), 2);
  EXPECT_EQ(md.FindSymbol(kStateSymbol, "S"), 2);
  EXPECT_EQ(md.FindSymbol(kProcessSymbol, "D"), 6);
  // Parameter 1 already has the symbol r, so the search has two matches and must give 5.
  md.par[5].symbol = "r";
  EXPECT_EQ(md.FindSymbol(kParamSymbol, "r"), 5);
  // Derived processes are not model processes.
  EXPECT_THROW(md.FindSymbol(kProcessSymbol, "dPdt"), Exception);
  try {
    md.FindSymbol(kStateSymbol, "Q");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Could not find symbol, Q in array.");
  }
  EXPECT_THROW(md.FindSymbol(7, "P"), Exception);
  EXPECT_THROW(md.FindSymbol(kStateSymbol, "p"), Exception);  // case-sensitive
}

TEST_F(Defined, CopyingATableMovesTheWholeCapacity) {
  // The last slot lies far beyond the states in use, so a copy that stopped at the defined states
  // would lose it.
  md.stat[md.caps.states].value = 42;
  md.stat[md.caps.states].reset = true;
  statearray copy = md.stat;
  EXPECT_EQ(copy.capacity(), 100);
  EXPECT_EQ(copy[100].value, 42);
  EXPECT_TRUE(copy[100].reset);
}

TEST_F(Defined, WrapperDiscardsStateWritesAndKeepsParameterWrites) {
  model.hook = [](DerivCall& c) {
    c.stat[1].value = -1;
    c.par[1].value = 0.07;
  };
  DerivativeWrapper f(md, model, opt);
  double y[4] = {0, 200, 5000, 0}, dy[4] = {};
  f(y, 1, 1, dy);
  EXPECT_EQ(md.stat[1].value, 100);
  EXPECT_EQ(md.par[1].value, 0.07);
  // The derivative is that of y, not of the global state.
  EXPECT_NEAR(dy[1], 0.05 * 200 * (1 - 0.2) - 0.01 * 200, 1e-12);
}

TEST_F(Defined, WrapperGivesAFreshProcessTableEveryCall) {
  double seen = -1;
  model.hook = [&](DerivCall& c) {
    seen = c.proc[7].value;  // read before written: fresh table gives 0
  };
  DerivativeWrapper f(md, model, opt);
  double y[4] = {0, 100, 5000, 0}, dy[4] = {};
  f(y, 1, 1, dy);
  EXPECT_EQ(seen, 1);  // the equations set it, the hook sees the new value
  // The hook reads before it writes, so the second call would see 99 if the first call's table
  // were reused.
  model.hook = [&](DerivCall& c) { seen = c.proc[6].value; c.proc[6].value = 99; };
  f(y, 1, 1, dy);
  f(y, 1, 1, dy);
  EXPECT_NE(seen, 99);
}

TEST_F(Defined, HoldConstantZeroesMarkedDerivatives) {
  // The run option and the mark on the state are both set; state 1 has no mark and keeps its
  // derivative.
  opt.HoldStatesConstant = true;
  md.stat[2].holdconstant = true;
  DerivativeWrapper f(md, model, opt);
  double y[4] = {0, 100, 5000, 0}, dy[4] = {};
  f(y, 1, 1, dy);
  EXPECT_EQ(dy[2], 0);
  EXPECT_NE(dy[1], 0);
}

TEST_F(Defined, FloatingPointFailuresBecomeExceptions) {
  struct Case {
    double a, b;
    const char* message;
  };
  const Case cases[] = {
      {1.0, 0.0, kZeroDivideMessage},
      {0.0, 0.0, kInvalidOpMessage},
      {1e308, 1e-308, kOverflowMessage},
  };
  for (const Case& cs : cases) {
    // Volatile operands force the division to happen at run time, where it raises the
    // floating-point flag. 1e308 / 1e-308 would be 1e616, beyond the range of a double.
    volatile double a = cs.a, b = cs.b;
    model.hook = [&](DerivCall& c) { c.proc[4].value = a / b; };
    DerivCall c{md.drive, md.par, md.stat, 1, 1, md.proc, false, opt, md.ModelDef, md.dayofyear};
    try {
      EvaluateModel(model, c);
      ADD_FAILURE() << cs.message;
    } catch (const EMathError& e) {
      EXPECT_STREQ(e.what(), cs.message);
    }
  }
  volatile double neg = -1;
  model.hook = [&](DerivCall& c) { c.proc[4].value = std::sqrt(neg); };
  DerivCall c{md.drive, md.par, md.stat, 1, 1, md.proc, false, opt, md.ModelDef, md.dayofyear};
  EXPECT_THROW(EvaluateModel(model, c), EInvalidOp);
  // Flags are cleared afterwards: a sound evaluation succeeds.
  model.hook = nullptr;
  EXPECT_NO_THROW(EvaluateModel(model, c));
}

TEST(RunOptions, DefaultsMatchTheDialog) {
  TRunOptions o;
  EXPECT_TRUE(o.NormalRun);
  EXPECT_EQ(o.TimeStep, 1);
  EXPECT_EQ(o.DiscreteStep, 1);
  EXPECT_EQ(o.OutputTimeStep, 1);
  EXPECT_EQ(o.ErrorMult, 1);
}

}  // namespace
}  // namespace nuv
