// The NUVIV vocabulary of both revisions: counts, table layout, labels and the
// index constants the equations address the tables by.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "nuviv/nuviv.h"
#include "nuviv/vocabulary.h"
#include "stypes.h"

namespace {

using nuv::ModelData;

// The expected symbol, name and units of one table entry. The index is the entry's place in its
// table, counted from 1; ExpectLabel compares only the three texts, so the caller uses the index
// to pick the record.
struct Label {
  int index;
  const char* symbol;
  const char* name;
  const char* units;
};

// Pairs an index constant from the vocabulary header with the symbol it should address. The kind
// tells FindSymbol which table to search, as the same number can be a valid index in several
// tables.
struct ConstantCase {
  int kind;
  int constant;
  const char* symbol;
};

// What one definition routine should produce. The instances below are filled by position, so a
// change in the order of these members must be repeated in both of them.
struct Revision {
  const char* label;
  void (*define)(ModelData&);
  // modelProcesses leaves out the derived processes, of which there is one per state; the table's
  // own count includes them.
  int states, drivers, modelProcesses, params;
  Label firstState, lastState, firstDriver, lastDriver, firstProcess, lastProcess, firstParam,
      lastParam;
  // Number of parameters owned by the first and by the last model process.
  int firstProcessParams, lastProcessParams;
  std::vector<ConstantCase> constants;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the short label for a
// failing case instead of the object's raw bytes.
void PrintTo(const Revision& r, std::ostream* os) { *os << r.label; }

namespace r1 = nuv::nuviv::r1;
namespace r2 = nuv::nuviv::r2;

// The numbers hang together: 80 states and 165 model processes make 245, the index of the last
// process, and the first model process follows the states at 81. The last process owns 48 of the
// 215 parameters, so 167 come before its own. Adding a state shifts the process indices as well.
const Revision kR2{
    "r2", r2::DefineModel, 80, 14, 165, 215,
    {1, "BC", "biomass C", "g C m-2"},
    {80, "cumDNtr", "Cum DNtr", "g m-2"},
    {1, "ISW", "total short wave", "MJ m-2 day-1"},
    {14, "OTS2", "Observed TS2", "various"},
    {81, "Ta", "Temperature ave", "oC"},
    {245, "calib", "Calibration", "none"},
    {1, "BAmax", "Max BA", "gDW m-2"},
    {215, "BCtar", "Biomass C target", "g C m-2"},
    0, 48,
    {
        {nuv::kStateSymbol, r2::st::EDOM_, "EDOM"},
        {nuv::kStateSymbol, r2::st::W, "W"},
        {nuv::kStateSymbol, r2::st::DDay, "DDay"},
        {nuv::kStateSymbol, r2::st::cumDNtr, "cumDNtr"},
        {nuv::kDriverSymbol, r2::dr::rain, "rain"},
        {nuv::kDriverSymbol, r2::dr::OTS1, "OTS1"},
        {nuv::kProcessSymbol, r2::pr::UC, "UC"},
        {nuv::kProcessSymbol, r2::pr::LAMBDA_Nfix, "LAMBDA_Nfix"},
        {nuv::kProcessSymbol, r2::pr::DNtr, "DNtr"},
        {nuv::kParamSymbol, r2::pa::gC, "gC"},
        {nuv::kParamSymbol, r2::pa::phiNII, "phiNII"},
        {nuv::kParamSymbol, r2::pa::kNH4Nitr, "kNH4Nitr"},
        {nuv::kParamSymbol, r2::pa::CP4, "CP4"},
        {nuv::kParamSymbol, r2::pa::lambda, "lambda"},
        {nuv::kParamSymbol, r2::pa::calibrate, "calibrate"},
    },
};

// Here 67 states and 163 model processes put the last process at 230, and its 10 parameters follow
// the 147 owned by earlier processes. EDOM_ carries an underscore only as a C++ name; the symbol
// in the table is "EDOM".
const Revision kR1{
    "r1", r1::DefineModel, 67, 12, 163, 157,
    {1, "BC", "biomass C", "g C m-2"},
    {67, "cumNSNfix", "Cum N_S Nfix", "gN m-2"},
    {1, "ISW", "total short wave", "MJ m-2 day-1"},
    {12, "DOT", "Dept of thaw", "m"},
    {68, "Ta", "Temperature ave", "oC"},
    {230, "RL", "Root Length", "m m-2 soil"},
    {1, "BAmax", "Max BA", "gDW m-2"},
    {157, "scET", "scaler ET", "none"},
    0, 10,
    {
        {nuv::kStateSymbol, r1::st::EDOM_, "EDOM"},
        {nuv::kStateSymbol, r1::st::cumNin, "cumNin"},
        {nuv::kStateSymbol, r1::st::DDay, "DDay"},
        {nuv::kDriverSymbol, r1::dr::DOT, "DOT"},
        {nuv::kProcessSymbol, r1::pr::UC, "UC"},
        {nuv::kProcessSymbol, r1::pr::RL, "RL"},
        {nuv::kParamSymbol, r1::pa::gC, "gC"},
        {nuv::kParamSymbol, r1::pa::alphaNH4, "alphaNH4"},
        {nuv::kParamSymbol, r1::pa::alphaPO4, "alphaPO4"},
        {nuv::kParamSymbol, r1::pa::Pnomax, "Pnomax"},
        {nuv::kParamSymbol, r1::pa::scET, "scET"},
    },
};

// Each test gets a fresh ModelData filled by its revision's definition routine, so no test sees
// tables changed by another.
class NuvivVocabulary : public ::testing::TestWithParam<Revision> {
 protected:
  void SetUp() override { GetParam().define(md); }
  ModelData md{nuv::kNuvivCapacities};
};

// A template because states, drivers, processes and parameters are held in separate tables; a
// record only needs symbol, name and units. The trace adds the symbol to a failure, which would
// otherwise point at the same line for every entry.
template <class T>
void ExpectLabel(const T& rec, const Label& l) {
  SCOPED_TRACE(l.symbol);
  EXPECT_EQ(rec.symbol, l.symbol);
  EXPECT_EQ(rec.name, l.name);
  EXPECT_EQ(rec.units, l.units);
}

TEST_P(NuvivVocabulary, IdentityAndCounts) {
  const Revision& r = GetParam();
  const auto& d = md.ModelDef;
  EXPECT_EQ(d.modelname, "NUVIV");
  EXPECT_EQ(d.versionnumber, "1.0.0");
  EXPECT_EQ(d.timeunit, "day");
  EXPECT_FALSE(d.contactperson.empty());
  EXPECT_EQ(d.numstates, r.states);
  EXPECT_EQ(d.numdrivers, r.drivers);
  EXPECT_EQ(d.numprocesses, r.states + r.modelProcesses);
  EXPECT_EQ(d.numparams, r.params);
  // ParCount(n) is the number of parameters owned by the processes before n. Asking for one past
  // the last process therefore gives the whole table.
  EXPECT_EQ(md.ParCount(d.numprocesses + 1), d.numparams);
}

TEST_P(NuvivVocabulary, FirstAndLastEntriesOfEveryTable) {
  const Revision& r = GetParam();
  ExpectLabel(md.stat[r.firstState.index], r.firstState);
  ExpectLabel(md.stat[r.lastState.index], r.lastState);
  ExpectLabel(md.drive[r.firstDriver.index], r.firstDriver);
  ExpectLabel(md.drive[r.lastDriver.index], r.lastDriver);
  ExpectLabel(md.proc[r.firstProcess.index], r.firstProcess);
  ExpectLabel(md.proc[r.lastProcess.index], r.lastProcess);
  ExpectLabel(md.par[r.firstParam.index], r.firstParam);
  ExpectLabel(md.par[r.lastParam.index], r.lastParam);
  EXPECT_EQ(md.proc[r.firstProcess.index].parameters, r.firstProcessParams);
  EXPECT_EQ(md.proc[r.lastProcess.index].parameters, r.lastProcessParams);
  // The last process's parameters close the parameter table.
  EXPECT_EQ(md.ParCount(r.lastProcess.index) + r.lastProcessParams, r.params);
  // Nothing is counted before the first model process, so the derived processes ahead of it own no
  // parameters.
  EXPECT_EQ(md.ParCount(r.firstProcess.index), 0);
}

TEST_P(NuvivVocabulary, DerivedProcessesFollowTheirStates) {
  const auto& d = md.ModelDef;
  // Samples the first state, two states that have the same index in both revisions, and the last
  // one, which is 67 or 80.
  for (int k : {1, 29, 66, d.numstates}) {
    SCOPED_TRACE(k);
    EXPECT_EQ(md.proc[k].name, "d" + md.stat[k].name + "dt");
    // The suffix is joined without a space, so "g C m-2" becomes "g C m-2t-1"; the literal check
    // at the end of this test pins that form.
    EXPECT_EQ(md.proc[k].units, md.stat[k].units + "t-1");
    EXPECT_EQ(md.proc[k].symbol, "d" + md.stat[k].symbol + "dt");
    EXPECT_EQ(md.proc[k].parameters, 0);
  }
  EXPECT_EQ(md.proc[29].symbol, "dWdt");
  EXPECT_EQ(md.proc[66].symbol, "dDDaydt");
  EXPECT_EQ(md.proc[1].units, "g C m-2t-1");
}

// The constants are fixed numbers in the code while the tables are filled at run time. An entry
// inserted in a table without renumbering the constants after it shows up here as a mismatch.
TEST_P(NuvivVocabulary, IndexConstantsMatchTheTables) {
  for (const ConstantCase& c : GetParam().constants) {
    SCOPED_TRACE(c.symbol);
    EXPECT_EQ(md.FindSymbol(c.kind, c.symbol), c.constant);
  }
}

TEST_P(NuvivVocabulary, SymbolsAreUniqueWithinEachTable) {
  const auto& d = md.ModelDef;
  // Looks each symbol up and expects its own index back. If entries 3 and 7 shared a symbol, the
  // lookup could return only one of the two indices, so the other entry would fail. symbolOf is
  // generic because each table needs its own accessor.
  auto expectUnique = [&](int kind, int from, int to, auto symbolOf) {
    for (int k = from; k <= to; ++k) {
      SCOPED_TRACE(symbolOf(k));
      EXPECT_EQ(md.FindSymbol(kind, symbolOf(k)), k);
    }
  };
  expectUnique(nuv::kStateSymbol, 1, d.numstates, [&](int k) { return md.stat[k].symbol; });
  expectUnique(nuv::kDriverSymbol, 1, d.numdrivers, [&](int k) { return md.drive[k].symbol; });
  // Starts after the derived processes, whose symbols are built from those of the states.
  expectUnique(nuv::kProcessSymbol, d.numstates + 1, d.numprocesses,
               [&](int k) { return md.proc[k].symbol; });
  expectUnique(nuv::kParamSymbol, 1, d.numparams, [&](int k) { return md.par[k].symbol; });
}

INSTANTIATE_TEST_SUITE_P(BothRevisions, NuvivVocabulary, ::testing::Values(kR2, kR1),
                         [](const auto& info) { return std::string(info.param.label); });

// Second revision: parameter placement by owning process.
TEST(NuvivR2Vocabulary, ParametersSitRightAfterTheirProcesses) {
  ModelData md(nuv::kNuvivCapacities);
  r2::DefineModel(md);
  // The 34 parameters of earlier processes put UC's first one at index 35, which is where gC is
  // expected.
  EXPECT_EQ(md.ParCount(r2::pr::UC), 34);
  // UC is the 25th model process, after the 80 derived ones.
  EXPECT_EQ(r2::pr::UC, 105);
  EXPECT_EQ(md.par[35].symbol, "gC");
  // The 167 parameters before calib place its first at 168. Its 48 parameters then run to 215, the
  // end of the table.
  EXPECT_EQ(md.ParCount(r2::pr::calib) + 1, 168);
  EXPECT_EQ(r2::pa::calibrate, 168);
  EXPECT_EQ(md.proc[r2::pr::AW].parameters, 24);
  EXPECT_EQ(md.proc[r2::pr::UNmtot].parameters, 14);
  EXPECT_EQ(md.proc[r2::pr::RL].parameters, 14);
  EXPECT_EQ(md.proc[r2::pr::DNtr].colour, 4);
  EXPECT_EQ(md.proc[r2::pr::calib].colour, 2);
  EXPECT_EQ(md.proc[r2::pr::thetaN].colour, 2);
  // Labels kept as recorded, inconsistencies included.
  EXPECT_EQ(md.stat[r2::st::DN].units, "gC m-2");
  EXPECT_EQ(md.stat[r2::st::cumNfix].units, "g P m-2");
  EXPECT_EQ(md.stat[r2::st::RA_NH4].name, "Ave yield NH4");
  EXPECT_EQ(md.par[r2::pa::NRC].name, "latent heat of fusion H2O");
  EXPECT_EQ(md.par[r2::pa::etaPO4].units, "umol PO4 L-1");
}

// First revision: the labels and layout that differ from the second.
TEST(NuvivR1Vocabulary, DiffersFromTheSecondRevision) {
  ModelData md(nuv::kNuvivCapacities);
  r1::DefineModel(md);
  // Entries 61 to 65 are given as plain numbers, so they check the layout independently of the
  // index constants.
  const Label states[] = {
      {r1::st::RA_NH4, "RA_NH4", "Ave requirement NH4", "none"},
      {r1::st::RA_NO3, "RA_NO3", "Ave requirement NO3", "none"},
      {r1::st::RA_DON, "RA_DON", "Ave requirement DON", "none"},
      {r1::st::RA_Nfix, "RA_Nfix", "Ave requirement Nfix", "none"},
      {61, "cumNin", "cum N inputs", "g N m-2"},
      {62, "cumNout", "cum N losses", "g N m-2"},
      {63, "cumPin", "cum P inputs", "g P m-2"},
      {64, "cumPout", "cum P losses", "g P m-2"},
      {65, "cumNfix", "cum N fixation", "g P m-2"},
  };
  for (const Label& l : states) ExpectLabel(md.stat[l.index], l);
  const Label params[] = {
      {r1::pa::SDOM, "SDOM", "DOM sorption cap", "g DOM-M Mg-1 dry soil"},
      {r1::pa::etaDOMR, "etaDOMR", "DOMR affinity const", "umol DOM L-1"},
      {r1::pa::etaPO4, "etaPO4", "PO4 partition const", "g sorbed g-1 solution"},
      {r1::pa::c_smax, "c_smax", "max leaf cond", "m day-1"},
      {r1::pa::phiN, "phiN", "microb C:N", "g C/g N"},
      {r1::pa::phiP, "phiP", "microb C:P", "g C/g N"},
      {r1::pa::NRC, "NRC", "net rad coef", "mm m2 MJ-1"},
      {r1::pa::rr, "rr", "root radius", "mm"},
      {r1::pa::DPO4, "DPO4", "diffusion PO4", "m gP L m-3 umol-1 d-1"},
  };
  for (const Label& l : params) ExpectLabel(md.par[l.index], l);

  // Up to UNmtot the parameters sit where they do in the second revision.
  EXPECT_EQ(r1::pa::phiN, r2::pa::phiN);
  // The shift grows from one to two along the list: by alphaNH4 this revision has one parameter
  // fewer than the second, by alphaPO4 two fewer.
  EXPECT_EQ(r1::pa::alphaNH4, r2::pa::alphaNH4 - 1);
  EXPECT_EQ(r1::pa::alphaPO4, r2::pa::alphaPO4 - 2);
  // One fewer than the 14 this process owns in the second revision.
  EXPECT_EQ(md.proc[r1::pr::UNmtot].parameters, 13);
  EXPECT_EQ(md.proc[r1::pr::UPO4m].parameters, 3);
  EXPECT_EQ(md.proc[r1::pr::RL].parameters, 10);
  // FindSymbol throws for a symbol its table lacks instead of returning a marker value, so absence
  // is tested through the exception.
  for (const char* gone : {"phiNII", "phiPII", "CP1", "CP2", "SPO4", "CP4", "JdayD", "alloT"})
    EXPECT_THROW(md.FindSymbol(nuv::kParamSymbol, gone), nuv::Exception) << gone;
  for (const char* gone : {"cum1", "cumDNtr"})
    EXPECT_THROW(md.FindSymbol(nuv::kStateSymbol, gone), nuv::Exception) << gone;
  EXPECT_THROW(md.FindSymbol(nuv::kDriverSymbol, "OTS1"), nuv::Exception);
  EXPECT_THROW(md.FindSymbol(nuv::kProcessSymbol, "DNtr"), nuv::Exception);
}


// ---------------------------------------------------------------------------
// The two revisions side by side: every quantity both carry has the same
// place among the shared ones, the same owner, colour class and labels,
// except the quantities the second revision relabelled.

// One entry of a table as the definition routine left it.
struct Described {
  // Parameters are the only entries with an owner. The symbol is kept rather than the process
  // index, because the same process has different indices in the two revisions.
  std::string symbol, name, units, owner;  // owner: the owning process's symbol (parameters)
  // Filled only for processes. Other kinds keep 0 in both revisions, so comparing colours has no
  // effect for them.
  int colour = 0;
};

// Brings the four tables into one form, in table order, so that a single comparison loop can serve
// them all. Absolute indices are dropped since they differ between the revisions. An unknown kind
// gives an empty list.
std::vector<Described> Entries(const ModelData& md, int kind) {
  const auto& d = md.ModelDef;
  std::vector<Described> out;
  switch (kind) {
    case nuv::kStateSymbol:
      for (int k = 1; k <= d.numstates; ++k) out.push_back({md.stat[k].symbol, md.stat[k].name, md.stat[k].units, ""});
      break;
    case nuv::kDriverSymbol:
      for (int k = 1; k <= d.numdrivers; ++k)
        out.push_back({md.drive[k].symbol, md.drive[k].name, md.drive[k].units, ""});
      break;
    case nuv::kProcessSymbol:  // the model processes (the derived ones follow their states)
      for (int k = d.numstates + 1; k <= d.numprocesses; ++k)
        out.push_back({md.proc[k].symbol, md.proc[k].name, md.proc[k].units, "", md.proc[k].colour});
      break;
    case nuv::kParamSymbol:
      // Parameters are reached through their processes rather than by a plain count, because that
      // is how the owner becomes known. The derived processes own none and can be skipped.
      for (int n = d.numstates + 1; n <= d.numprocesses; ++n)
        for (int j = 1; j <= md.proc[n].parameters; ++j) {
          // ParCount(n) is the offset of the block owned by process n, and j counts from 1 inside
          // it: for UC in the second revision, 34 + 1 gives par[35].
          const auto& p = md.par[md.ParCount(n) + j];
          out.push_back({p.symbol, p.name, p.units, md.proc[n].symbol});
        }
      break;
  }
  return out;
}

// A quantity whose name or units differ between the revisions, with the exact texts expected on
// each side.
struct Relabelled {
  int kind;
  const char* symbol;
  const char* first[2];   // name, units in the first revision
  const char* second[2];  // name, units in the second
};

// An exact list, not just a set of permitted differences: the comparison test requires the given
// texts on both sides and also requires every row to be met. Where only the units changed, the
// name is still written out twice.
const Relabelled kRelabelled[] = {
    {nuv::kStateSymbol, "RA_NH4", {"Ave requirement NH4", "none"}, {"Ave yield NH4", "none"}},
    {nuv::kStateSymbol, "RA_NO3", {"Ave requirement NO3", "none"}, {"Ave yield NO3", "none"}},
    {nuv::kStateSymbol, "RA_DON", {"Ave requirement DON", "none"}, {"Ave yield DON", "none"}},
    {nuv::kStateSymbol, "RA_Nfix", {"Ave requirement Nfix", "none"}, {"Ave yield Nfix", "none"}},
    {nuv::kParamSymbol, "SDOM", {"DOM sorption cap", "g DOM-M Mg-1 dry soil"}, {"DOM sorption cap", "g DOM-C Mg-1 dry soil"}},
    {nuv::kParamSymbol, "etaDOM", {"DOM affinity const", "umol DOM L-1"}, {"DOM affinity const", "umol DOM-C L-1"}},
    {nuv::kParamSymbol, "SDOMR", {"DOMR sorption cap", "g DOM-M Mg-1 dry soil"}, {"DOMR sorption cap", "g DOM-C Mg-1 dry soil"}},
    {nuv::kParamSymbol, "etaDOMR", {"DOMR affinity const", "umol DOM L-1"}, {"DOMR affinity const", "umol DOM-C L-1"}},
    {nuv::kParamSymbol, "etaPO4", {"PO4 partition const", "g sorbed g-1 solution"}, {"PO4 partition const", "umol PO4 L-1"}},
    {nuv::kParamSymbol, "c_smax", {"max leaf cond", "m day-1"}, {"max leaf cond", "m hr-1"}},
    {nuv::kParamSymbol, "phiN", {"microb C:N", "g C/g N"}, {"microb return C:N", "g C/g N"}},
    {nuv::kParamSymbol, "phiP", {"microb C:P", "g C/g N"}, {"microb return C:P", "g C/g N"}},
    {nuv::kParamSymbol, "NRC", {"net rad coef", "mm m2 MJ-1"}, {"latent heat of fusion H2O", "mm m2 MJ-1"}},
    {nuv::kParamSymbol, "rr", {"root radius", "mm"}, {"root radius", "m"}},
    {nuv::kParamSymbol, "DNH4", {"diffusion NH4", "m gN L m-3 umol-1 d-1"}, {"diffusion NH4", "m2 d-1"}},
    {nuv::kParamSymbol, "DNO3", {"diffusion NO3", "m gN L m-3 umol-1 d-1"}, {"diffusion NO3", "m2 d-1"}},
    {nuv::kParamSymbol, "DDOM", {"diffusion DON", "m gN L m-3 umol-1 d-1"}, {"diffusion DON", "m2 d-1"}},
    {nuv::kParamSymbol, "DPO4", {"diffusion PO4", "m gP L m-3 umol-1 d-1"}, {"diffusion PO4", "m2 d-1"}},
};

// Returns null when the labels must be the same in both revisions. The kind is part of the key
// because symbols are checked to be unique only within one table. The pointer refers to the static
// array, so it stays valid.
const Relabelled* FindRelabelled(int kind, const std::string& symbol) {
  for (const Relabelled& r : kRelabelled)
    if (r.kind == kind && symbol == r.symbol) return &r;
  return nullptr;
}

// Compares the tables after leaving out whatever only one revision has. Absolute positions may
// therefore differ, but the relative order of the shared entries may not.
TEST(NuvivRevisions, SharedQuantitiesAgreeExceptTheRelabelledOnes) {
  ModelData first(nuv::kNuvivCapacities), second(nuv::kNuvivCapacities);
  r1::DefineModel(first);
  r2::DefineModel(second);
  int relabelledSeen = 0;
  for (int kind : {nuv::kStateSymbol, nuv::kDriverSymbol, nuv::kProcessSymbol, nuv::kParamSymbol}) {
    SCOPED_TRACE(kind);
    const std::vector<Described> a = Entries(first, kind), b = Entries(second, kind);
    // The shared entries, in the order each revision lists them.
    std::vector<Described> sharedA, sharedB;
    // Collects matching pairs in the first revision's order, so sharedA[i] and sharedB[i] always
    // describe the same symbol. This gives one pair per symbol as long as symbols are unique
    // within a table.
    for (const Described& x : a)
      for (const Described& y : b)
        if (x.symbol == y.symbol) {
          sharedA.push_back(x);
          sharedB.push_back(y);
        }
    // The same shared symbols, now in the second revision's order. If the first lists a, b, c and
    // the second b, x, a, c, this holds b, a, c: x drops out, and the comparison with a, b, c
    // fails at the first entry.
    std::vector<std::string> orderB;
    for (const Described& y : b)
      for (const Described& x : sharedA)
        if (x.symbol == y.symbol) orderB.push_back(y.symbol);
    // Has to stop the test on failure, since orderB is indexed by positions in sharedA below.
    ASSERT_EQ(sharedA.size(), orderB.size());
    for (size_t i = 0; i < sharedA.size(); ++i) {
      const Described &x = sharedA[i], &y = sharedB[i];
      SCOPED_TRACE(x.symbol);
      EXPECT_EQ(orderB[i], x.symbol);  // same place among the shared entries
      EXPECT_EQ(x.owner, y.owner);
      EXPECT_EQ(x.colour, y.colour);
      if (const Relabelled* r = FindRelabelled(kind, x.symbol)) {
        // Counted so that the check after the loops can find rows of the list that matched
        // nothing.
        ++relabelledSeen;
        EXPECT_EQ(x.name, r->first[0]);
        EXPECT_EQ(x.units, r->first[1]);
        EXPECT_EQ(y.name, r->second[0]);
        EXPECT_EQ(y.units, r->second[1]);
      } else {
        EXPECT_EQ(x.name, y.name);
        EXPECT_EQ(x.units, y.units);
      }
    }
  }
  // A row whose symbol is misspelt or no longer shared would otherwise go unnoticed, as it is
  // never looked up. All 18 rows must be met.
  EXPECT_EQ(relabelledSeen, static_cast<int>(std::size(kRelabelled)));
}

// The quantities of one revision alone: where the first revision's tables
// leave the second's, and what the second adds.
TEST(NuvivRevisions, EachRevisionCarriesItsOwnQuantitiesWhereTheListsPutThem) {
  ModelData first(nuv::kNuvivCapacities), second(nuv::kNuvivCapacities);
  r1::DefineModel(first);
  r2::DefineModel(second);
  // The four accumulators of the first revision sit where the second has cum1..cumNitr.
  const std::pair<int, int> swapped[] = {{r1::st::cumNin, r2::st::cum1},
                                         {r1::st::cumNout, r2::st::cum2},
                                         {r1::st::cumPin, r2::st::cumLCWC},
                                         {r1::st::cumPout, r2::st::cumNitr}};
  // Equal indices keep the states after these four, up to cumNSNfix, at the same place in both
  // revisions.
  for (const auto& [a, b] : swapped) EXPECT_EQ(a, b);
  EXPECT_EQ(r1::st::cumNSNfix, r2::st::cumNSNfix);
  // The first revision's states end at cumNSNfix (67), so the states the second adds come after it
  // and leave the shared indices alone.
  EXPECT_EQ(r1::kNumStates, r2::st::cumNSNfix);
  // Drivers follow the same pattern: DOT, the 12th, is the first revision's last, and the second
  // goes on to 14.
  EXPECT_EQ(r1::kNumDrivers, r2::dr::DOT);
  // The second revision's two extra processes close its list.
  EXPECT_EQ(r2::pr::RL - r2::kNumStates, r1::pr::RL - r1::kNumStates);
  // RL is the 163rd model process in both revisions, index 243 in the second, which leaves 244 and
  // 245 for the additions, with calib at the end.
  EXPECT_EQ(r2::pr::calib, r2::kNumStates + r2::kNumModelProcesses);
  EXPECT_EQ(second.proc[r2::pr::RL].parameters, first.proc[r1::pr::RL].parameters + 4);
}

}  // namespace
