// The NUVIV derivatives routine of both revisions on single calls: the call
// contract (fresh process values, the hold rule, states back to their own
// entries) and a summer day of the example forest.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "nuviv/equations.h"
#include "model.h"
#include "nuviv/model_r1.h"
#include "nuviv/model_r2.h"
#include "paramfile.h"

namespace {

using namespace nuv;

// Holds what differs between the revisions, so one set of tests can run on both. The tests find
// entries by symbol name and so do not depend on how a revision numbers its tables.
struct Revision {
  const char* name;
  std::string exampleDir;
  std::unique_ptr<nuviv::RevisionModel> (*make)();
  void (*load)(const DerivCall&, nuviv::WorkingValues&);
  void (*store)(DerivCall&, const nuviv::WorkingValues&);
  std::vector<double> summerDrivers;
  std::vector<const char*> uncomputedProcesses;
};

// GoogleTest prints a failing test's parameter with this operator; without it the struct would
// appear as raw bytes.
std::ostream& operator<<(std::ostream& os, const Revision& r) { return os << r.name; }

// Gives each model class a plain function with one common signature, which the make pointer can
// hold.
template <class M>
std::unique_ptr<nuviv::RevisionModel> Make() {
  return std::make_unique<M>();
}

// Driver lists follow each revision's own driver order and count: 14 values for r2, 12 for r1.
const Revision kRevisions[] = {
    {"r2", NUVIV_EXAMPLE_DIR, Make<nuviv::r2::NuvivModel>, nuviv::r2::LoadWorkingValues,
     nuviv::r2::StoreStatesAndProcesses,
     {20, 12, 24, 400, 0.002, 0.002, 0.00003, 0, 0.03, 0.008, 0, 1, 0, 0}, {"gWstar", "calib"}},
    {"r1", NUVIV_R1_EXAMPLE_DIR, Make<nuviv::r1::NuvivModel>, nuviv::r1::LoadWorkingValues,
     nuviv::r1::StoreStatesAndProcesses,
     {20, 12, 24, 400, 0.002, 0.002, 0.00003, 0, 0.03, 0.008, 0, 0.8}, {"gWstar"}},
};

// The revision's example forest in full leaf, with a fixed summer day.
class NuvivCall : public ::testing::TestWithParam<Revision> {
 protected:
  NuvivCall() : md(kNuvivCapacities), model(GetParam().make()) {
    model->Define(md);
    double residual = 0;
    ReadParamFile(GetParam().exampleDir + "/temperate_forest.par", md.ModelDef.numparams, md.par,
                  residual, md.stat, md.ModelDef.numstates, md.ModelDef);
    const auto& summer = GetParam().summerDrivers;
    // The sizes must agree because the loop below indexes the list by driver number. EXPECT is
    // used since GoogleTest's fatal assertions cannot be used in a constructor.
    EXPECT_EQ(static_cast<int>(summer.size()), md.ModelDef.numdrivers);
    for (int k = 1; k <= md.ModelDef.numdrivers; ++k) md.drive[k].value = summer[static_cast<size_t>(k - 1)];
    S("DDay") = 1500;
  }

  void Call(double t, bool discrete = false) {
    DerivCall c{md.drive, md.par, md.stat, t, t, md.proc, discrete, options, md.ModelDef, md.dayofyear};
    EvaluateModel(*model, c);
  }

  int State(const char* s) const { return md.FindSymbol(kStateSymbol, s); }
  double& S(const char* s) { return md.stat[State(s)].value; }
  double& P(const char* s) { return md.par[md.FindSymbol(kParamSymbol, s)].value; }
  double Proc(const char* s) const { return md.proc[md.FindSymbol(kProcessSymbol, s)].value; }
  // A state's derivative is stored in the process table under the state's own index.
  double Rate(const char* s) const { return md.proc[State(s)].value; }

  ModelData md;
  std::unique_ptr<nuviv::RevisionModel> model;
  TRunOptions options;
};

TEST_P(NuvivCall, UncomputedProcessesAreZero) {
  // Filled with a non-zero value so that a zero afterwards must have been written by the call.
  for (auto& p : md.proc) p.value = 99;
  Call(180, true);
  for (const char* s : GetParam().uncomputedProcesses) EXPECT_EQ(Proc(s), 0) << s;
}

TEST_P(NuvivCall, ResultsDoNotDependOnWhatTheProcessTableHeld) {
  // The call writes normalised efforts back into md.stat, so both runs must start from this copy
  // for an exact comparison to be fair.
  const statearray start = md.stat;
  Call(180);
  const processarray first = md.proc;
  md.stat = start;
  for (auto& p : md.proc) p.value = -12345;
  Call(180);
  for (int k = 1; k <= md.ModelDef.numprocesses; ++k)
    EXPECT_EQ(md.proc[k].value, first[k].value) << md.proc[k].symbol;
}

TEST_P(NuvivCall, HeldStatesHaveZeroDerivativeButAreStillWritten) {
  const statearray start = md.stat;
  Call(180);
  // Without hold these rates must differ from zero, or the zeros checked later would prove
  // nothing.
  ASSERT_NE(Rate("BC"), 0);
  ASSERT_NE(Rate("DC"), 0);

  md.stat = start;
  options.HoldStatesConstant = true;
  for (const char* s : {"BC", "DC", "VC", "DDay"}) md.stat[State(s)].holdconstant = true;
  // Efforts that do not sum to one: the normalised effort goes back to the table.
  for (const char* s : {"VNO3", "VP", "VI", "VW", "VDON", "VNfix"}) S(s) = 0;
  S("VC") = 0.5;
  S("VNH4") = 0.5;
  // Before its start day the degree-day sum goes back to 0, held or not.
  S("DDay") = 500;
  P("JDstart") = 200;
  Call(180);
  EXPECT_EQ(Rate("BC"), 0);
  EXPECT_EQ(Rate("DC"), 0);
  EXPECT_EQ(Rate("VC"), 0);
  EXPECT_NE(S("VC"), 0.5);
  // The hold rule stops the derivative only; the normalised effort still replaces the 0.5 in the
  // state table.
  EXPECT_EQ(S("VC"), model->LastWorkingValues().VC);
  EXPECT_EQ(S("DDay"), 0);
  // BN carries no hold flag, so it keeps its rate although the option is on.
  EXPECT_NE(Rate("BN"), 0);
}

TEST_P(NuvivCall, StatesGoBackToTheirOwnEntries) {
  // Values that the routine passes through unchanged in a non-discrete call.
  for (int k = 1; k <= md.ModelDef.numstates; ++k) md.stat[k].value = 1000 + k;
  nuviv::WorkingValues w;
  DerivCall c{md.drive, md.par, md.stat, 180, 180, md.proc, false, options, md.ModelDef, md.dayofyear};
  // Load and store are called directly, with no evaluation between them. Every entry has a
  // different value, so two swapped states would show up.
  GetParam().load(c, w);
  // Two fields are checked by name, because the same mix-up in both load and store would cancel
  // out in the round trip below.
  EXPECT_EQ(w.BC, 1000 + State("BC"));
  EXPECT_EQ(w.cumNSNfix, 1000 + State("cumNSNfix"));
  // A separate table receives the states, so the expected values can only have come through w.
  statearray empty(md.caps.states);
  DerivCall back{md.drive, md.par, empty, 180, 180, md.proc, false, options, md.ModelDef, md.dayofyear};
  GetParam().store(back, w);
  for (int k = 1; k <= md.ModelDef.numstates; ++k) EXPECT_EQ(empty[k].value, 1000 + k) << k;
}

TEST_P(NuvivCall, TheExampleForestGrowsOnASummerDay) {
  Call(180);
  EXPECT_GT(Proc("UC"), 1);
  EXPECT_GT(Proc("NPP"), 0);
  EXPECT_GT(Proc("L"), 2);
  EXPECT_GT(Proc("UW"), 0);
  EXPECT_GT(Proc("UNtot"), 0);
  EXPECT_GT(Proc("UPO4"), 0);
  // The PHI iteration must end within its limit on an ordinary day, and the loop below then looks
  // for infinities and NaN in the whole process table.
  EXPECT_LE(model->LastWorkingValues().phiPasses, nuviv::kMaxPhiPasses);
  for (int k = 1; k <= md.ModelDef.numprocesses; ++k)
    EXPECT_TRUE(std::isfinite(md.proc[k].value)) << md.proc[k].symbol;
}

// The revision name becomes part of the test name, so it must be unique and limited to letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Revisions, NuvivCall, ::testing::ValuesIn(kRevisions),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
