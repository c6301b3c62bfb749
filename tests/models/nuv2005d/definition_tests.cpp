// The tables the definition routine of the NUV2005 daily model fills.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "nuv2005d/equations.h"

namespace nuv::nuv2005d {
namespace {

// Gives each test its own tables, already filled once. Define is called in the constructor body,
// when both members exist, so their order of declaration does not matter. The tables are read from
// index 1.
class Nuv2005dDefinition : public ::testing::Test {
 protected:
  Nuv2005dDefinition() : md(kNuv2005dCapacities) { model.Define(md); }
  ModelData md;
  Nuv2005dModel model;
};

TEST_F(Nuv2005dDefinition, IdentityAndCounts) {
  const TModelDef& d = md.ModelDef;
  EXPECT_EQ(d.modelname, "NUV2005 Daily 1 layers");
  EXPECT_EQ(d.versionnumber, "3.12");
  EXPECT_EQ(d.timeunit, "days");
  EXPECT_FALSE(d.contactperson.empty());
  EXPECT_EQ(d.numstates, 63);
  EXPECT_EQ(d.numdrivers, 15);
  // One derivative for each of the 63 states, then 83 processes of the model's own: 63 + 83 = 146.
  EXPECT_EQ(d.numprocesses, 146);
  EXPECT_EQ(d.numparams, 92);
  // The counts must fit the capacities the tables were made with; a state or process added to the
  // model may need a larger capacity too.
  EXPECT_LE(d.numstates, md.caps.states);
  EXPECT_LE(d.numprocesses, md.caps.processes);
}

struct Row {
  int index;
  const char* symbol;
  const char* name;
  const char* units;
};

TEST_F(Nuv2005dDefinition, States) {
  // A sample that includes the first and last rows, so a row inserted or lost in between shifts
  // the later indices and shows up here.
  const Row rows[] = {
      {1, "Enh4", "N: NH4 Inorganic", "g N m-2"},
      {9, "mrNup", "N: Mean Un cost", "g C-1 g N"},
      {10, "Jday", "Julian Day", "day"},
      {11, "Dday", "Degree Day", "deg C"},
      {12, "CumUcv", "Cum GPP", "g C m-2 yr-1"},
      {20, "CumRN", "Cum N Inputs Air+Upslop", "g N m-2 yr-1"},
      {36, "CumNfix", "Cum N fixation", "g N m-2 yr-1"},
      {63, "CumLno3", "Cum NO3 Loss total", "g N m-2 yr-1"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.symbol);
    EXPECT_EQ(md.stat[r.index].symbol, r.symbol);
    EXPECT_EQ(md.stat[r.index].name, r.name);
    EXPECT_EQ(md.stat[r.index].units, r.units);
    // Looking up the symbol must lead back to the same 1-based row.
    EXPECT_EQ(r.index, md.FindSymbol(kStateSymbol, r.symbol));
  }
}

TEST_F(Nuv2005dDefinition, Drivers) {
  // Names are compared character by character, including those that stop in mid-word such as "D:
  // DOC Atmospheric Inpu"; completing one in the model fails here.
  const Row rows[] = {
      {1, "Ec", "D: C Atmospheric CO2", "ml m-3"},
      {4, "Io", "D: I Above canopy irrad", "MJ m-2 day-1"},
      {7, "Rdoce", "D: DOC Atmospheric Inpu", "g N m-2 day-1"},
      {11, "Rdocu", "D: DOC upslope input", "g C m-2 day-1"},
      {13, "Wr", "D: H2O content", "mm H2O"},
      {15, "Drc", "D: FlxH2O to channel", "mm H2O day-1"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.symbol);
    EXPECT_EQ(md.drive[r.index].symbol, r.symbol);
    EXPECT_EQ(md.drive[r.index].name, r.name);
    EXPECT_EQ(md.drive[r.index].units, r.units);
  }
}

// `parameters` is how many parameters the process owns. These counts fix where the parameters of
// later processes begin, as ParameterPositions checks.
struct ProcessRow {
  int index;
  const char* symbol;
  const char* name;
  const char* units;
  int colour;
  int parameters;
};

TEST_F(Nuv2005dDefinition, ModelProcesses) {
  // Rows start at 64 because 1 to 63 hold the derivatives of the states. The trailing space in
  // "Nitrification Moisture " is part of the expected name.
  const ProcessRow rows[] = {
      {64, "Ta", "Average daily air temp", "deg C", 2, 0},
      {65, "fc", "Daily canopy fraction", "unitless", 2, 1},
      {66, "dum3", "Season Length", "none", 2, 4},
      {67, "Ba", "C Active Tissue", "g C m-2", 0, 2},
      {90, "dum", "Temperature Response", "none", 2, 6},
      {93, "Lcve", "Litt C Evergreen", "g C m-2 day-1", 3, 0},
      {106, "Hcv", "C Biomass harvest", "g C m-2 day-1", 1, 2},
      {112, "UNm", "N Ntot Immobilization", "g N m-2 day-1", 1, 5},
      {137, "Msnitr", "Nitrification Moisture ", "unitless", 4, 0},
      {139, "Lnitr", "N NH4 Nitrification", "g N m-2 day-1", 0, 10},
      {140, "Ldenit", "N NO3 Denitrification", "g N m-2 day-1", 0, 10},
      {146, "Ent", "N Ecosystem total", "g N m-2", 3, 0},
  };
  for (const ProcessRow& r : rows) {
    SCOPED_TRACE(r.symbol);
    const Tprocessvariable& p = md.proc[r.index];
    EXPECT_EQ(p.symbol, r.symbol);
    EXPECT_EQ(p.name, r.name);
    EXPECT_EQ(p.units, r.units);
    EXPECT_EQ(p.colour, r.colour);
    EXPECT_EQ(p.parameters, r.parameters);
  }
}

// Process k describes the derivative of state k. Its name and symbol are the state's between "d"
// and "dt", and its units have "t-1" added without a space: Enh4 gives dEnh4dt, and "g N m-2"
// gives "g N m-2t-1".
TEST_F(Nuv2005dDefinition, DerivedProcesses) {
  EXPECT_EQ(md.proc[1].name, "dN: NH4 Inorganicdt");
  EXPECT_EQ(md.proc[1].units, "g N m-2t-1");
  EXPECT_EQ(md.proc[1].symbol, "dEnh4dt");
  EXPECT_EQ(md.proc[63].symbol, "dCumLno3dt");
  EXPECT_EQ(md.proc[63].units, "g N m-2 yr-1t-1");
  // Derivatives own no parameters, so the first parameter belongs to a process from 64 on.
  for (int k = 1; k <= 63; ++k) {
    EXPECT_EQ(md.proc[k].parameters, 0) << k;
    EXPECT_EQ(md.proc[k].colour, 0) << k;
  }
}

// Every parameter sits where the equations read it, and the parameters follow
// their processes in table order.
TEST_F(Nuv2005dDefinition, ParameterPositions) {
  // ParCount(n) is the number of parameters owned by the processes before n, so those of n start
  // at ParCount(n) + 1. Ta (64) has none and fc (65) has one, hence 0 for 65 and 1 for 66. Index
  // 147, one past the last process, gives the total.
  EXPECT_EQ(md.ParCount(64), 0);
  EXPECT_EQ(md.ParCount(65), 0);
  EXPECT_EQ(md.ParCount(66), 1);
  EXPECT_EQ(md.ParCount(147), 92);

  struct ParamRow {
    int position;  // 1-based
    int index;     // the equations' constant
    const char* symbol;
    const char* name;
    const char* units;
  };
  // Positions follow from the counts in ModelProcesses: fc takes 1, dum3 takes 2 to 5 and Ba takes
  // 6 and 7, so c, the last of Ba, is at 7.
  const ParamRow rows[] = {
      {1, pa::fcmin, "fcmin", "Minimum canopy fraction", "unitless"},
      {2, pa::Jdegstart, "Jdegstart", "Julian day start Dday count", "day"},
      {7, pa::c, "c", "Allometric parameter", "none"},
      {22, pa::gnfix, "gnfix", "N fixation constant", "g2 N g-1 C m-2 day-1"},
      {42, pa::h, "h", "Acclim damping coefficient", "day"},
      {54, pa::Jdharvest, "Jdharvest", "Julian day harvest", "Julian day"},
      {62, pa::psi, "psi", "Decomp rate", "day-1"},
      {73, pa::gammaNitr, "gammaNitr", "Nitrification rate", "day-1"},
      {81, pa::anitr, "anitr", "Nitr Temp resp param", "unitless"},
      {82, pa::bnitr, "bnitr", "Nitr Temp resp param", "unitless"},
      {92, pa::eFh2o, "eFh2o", "Soil water parameter", "unitless"},
  };
  for (const ParamRow& r : rows) {
    SCOPED_TRACE(r.symbol);
    // If a constant and its table position drift apart, the equations read another parameter's
    // value with no error raised, so both are checked against the same number.
    EXPECT_EQ(r.index, r.position);
    EXPECT_EQ(md.par[r.position].symbol, r.symbol);
    EXPECT_EQ(md.par[r.position].name, r.name);
    EXPECT_EQ(md.par[r.position].units, r.units);
  }
  // The last parameter belongs to "N NO3 Denitrification".
  const int denit = md.FindSymbol(kProcessSymbol, "Ldenit");
  // Ldenit starts after 82 parameters and owns 10, ending at 92; the processes behind it have
  // none.
  EXPECT_EQ(md.ParCount(denit) + md.proc[denit].parameters, 92);
}

TEST_F(Nuv2005dDefinition, SymbolsAreUniqueAcrossAllTables) {
  // A multiset keeps duplicates, so a symbol used twice, even in two different tables, is counted
  // as 2 and fails.
  std::multiset<std::string> all;
  for (int k = 1; k <= 63; ++k) all.insert(md.stat[k].symbol);
  for (int k = 1; k <= 15; ++k) all.insert(md.drive[k].symbol);
  // The derivatives are left out because their symbols are made from those of the states.
  for (int k = 64; k <= 146; ++k) all.insert(md.proc[k].symbol);
  for (int k = 1; k <= 92; ++k) all.insert(md.par[k].symbol);
  for (const std::string& s : all) EXPECT_EQ(all.count(s), 1u) << s;
  EXPECT_EQ(all.size(), 63u + 15u + 83u + 92u);
  EXPECT_EQ(all.count("Ec"), 1u);
}

// The fixture has already called Define, so this is the second call on the same tables. It must
// renew the descriptions but leave values and hold marks alone. The counts must not add up, which
// would give 184 parameters, and the derivative's symbol must not gain a second "d" and "dt".
TEST_F(Nuv2005dDefinition, DefineKeepsValuesAndIsRepeatable) {
  md.stat[3].value = 123;
  md.stat[3].holdconstant = true;
  md.par[5].value = 7;
  md.drive[2].value = 4;
  model.Define(md);
  EXPECT_EQ(md.stat[3].value, 123);
  EXPECT_TRUE(md.stat[3].holdconstant);
  EXPECT_EQ(md.par[5].value, 7);
  EXPECT_EQ(md.drive[2].value, 4);
  EXPECT_EQ(md.ModelDef.numparams, 92);
  EXPECT_EQ(md.proc[1].symbol, "dEnh4dt");
}

// Uses its own tables instead of the fixture, so that the model made by the factory is the one
// that fills them.
TEST(Nuv2005dFactory, MakesTheModel) {
  auto m = MakeNuv2005dModel();
  ASSERT_NE(m, nullptr);
  ModelData md(kNuv2005dCapacities);
  m->Define(md);
  EXPECT_EQ(md.ModelDef.numprocesses, 146);
  // It offers no choice of species and no calibration of its own.
  EXPECT_EQ(m->speciesCapability(), nullptr);
  EXPECT_EQ(m->calibrationCapability(), nullptr);
}

}  // namespace
}  // namespace nuv::nuv2005d
