// What a fit is given: free parameter specs, parameter lookup, observation files
// and the driver file's observed series.
#include <gtest/gtest.h>

#include "fitfixture.h"
#include "nuviv/nuviv.h"
#include "presets.h"

namespace nuv::fit::testing {
namespace {

// Checks the steps that turn written input into the parameters and observations of a fit. Specs
// are parsed into a name and bounds, then resolved against a session's model, which supplies index
// and start value. Observations come either from a CSV file or from a driver file's observed
// series, and both are matched to the session's output columns. Malformed input must end in a
// FitError, and for observation files the message must name the place.
TEST(FreeSpecTest, SplitsAtTheLastTwoColons) {
  const FreeSpec f = ParseFreeSpec("Wood C:N:10:400.5");
  EXPECT_EQ(f.name, "Wood C:N");
  EXPECT_EQ(f.low, 10);
  EXPECT_EQ(f.high, 400.5);
  // Signs and exponents in either case are part of the number.
  EXPECT_EQ(ParseFreeSpec("ggc:-1e-3:2E1").low, -1e-3);
}

TEST(FreeSpecTest, RefusesMalformedSpecs) {
  // The list covers missing parts, an empty name, bounds that are not numbers, and bounds that are
  // equal or reversed. "0,5" must be refused as a whole, not read as 0.
  for (const char* bad : {"ggc", "ggc:1", ":0:1", "ggc:a:1", "ggc:0:b", "ggc:1:1", "ggc:2:1", "ggc:0,5:1"})
    EXPECT_THROW(ParseFreeSpec(bad), FitError) << bad;
}

class LookupTest : public ::testing::Test {
 protected:
  // Calling make here works because it is declared before s and so is initialised first.
  LookupTest() : s(make()) {}
  SessionFactory make = ExampleForest(365);
  std::unique_ptr<Session> s;
};

TEST_F(LookupTest, FindsParametersBySymbolOrName) {
  // The index comes from a direct symbol lookup, so both spellings are checked against an
  // independent answer.
  const int k = s->md.FindSymbol(kParamSymbol, "ggc");
  EXPECT_EQ(FindParameter(s->md, "ggc"), k);
  EXPECT_EQ(FindParameter(s->md, s->md.par[k].name), k);
  EXPECT_THROW(FindParameter(s->md, "no such thing"), FitError);
}

TEST_F(LookupTest, StartsFromTheParameterFileWithinBounds) {
  const auto free = ResolveFree(s->md, {{"ggc", 0.1, 1}, {"ma", 0.001, 0.01}});
  ASSERT_EQ(free.size(), 2u);
  EXPECT_EQ(free[0].start, 0.45);
  EXPECT_EQ(free[1].start, 0.003);
  try {
    // The file's ggc of 0.45 lies below the lower bound of 0.5, so there is no valid start.
    ResolveFree(s->md, {{"ggc", 0.5, 1}});
    FAIL();
  } catch (const FitError& e) {
    EXPECT_NE(std::string(e.what()).find("outside its bounds"), std::string::npos) << e.what();
  }
  // Naming a parameter twice is an error even when both specs agree.
  EXPECT_THROW(ResolveFree(s->md, {{"ggc", 0.1, 1}, {"ggc", 0.1, 1}}), FitError);
  EXPECT_THROW(ResolveFree(s->md, {{"nope", 0.1, 1}}), FitError);
}

TEST_F(LookupTest, ReadsObservationFilesWithMissingCells) {
  TempDir dir;
  const auto file = dir.Write("obs.csv", "time,\"C: Biomass\",Dc\n10,12000,\n\n20,,9000\r\n30,12100,9100\n");
  const Observations o = ReadObservationCsv(file, OutputColumns(s->md, s->outputForm));
  ASSERT_EQ(o.series.size(), 2u);
  EXPECT_EQ(o.series[1].label, "C: Detrital");
  ASSERT_EQ(o.points.size(), 4u);
  EXPECT_EQ(o.points[1].time, 20);
  EXPECT_EQ(o.points[1].series, 1);
  // Blank lines count, so the number matches what an editor shows.
  EXPECT_EQ(o.points[1].where, file + ", line 4");
}

TEST_F(LookupTest, BadObservationFilesNameTheLine) {
  struct Bad {
    const char* text;
    const char* message;
  };
  // In the fifth case Bc and "C: Biomass" are the symbol and the name of one column, so duplicates
  // must be found after lookup, not by comparing header text.
  const Bad cases[] = {
      {"time,C: Biomass\n10,12000\n20,12x\n", "obs.csv, line 3, column 'C: Biomass': '12x' is not a number"},
      {"time,C: Biomass\n10,12000\nday 20,1\n", "obs.csv, line 3: the time 'day 20' is not a number"},
      {"time,C: Biomass\n10,12000,5\n", "obs.csv, line 2: 3 cells, the header names 2"},
      {"time,Biomass C\n10,1\n", "obs.csv, line 1, column 2: 'Biomass C' is not a column of the output file"},
      {"time,Bc,C: Biomass\n", "obs.csv, line 1, column 3: 'C: Biomass' is named twice"},
      {"time,Bc\n", "holds no observation"},
      {"", "is empty"},
  };
  TempDir dir;
  const auto cols = OutputColumns(s->md, s->outputForm);
  for (const Bad& b : cases) {
    const auto file = dir.Write("obs.csv", b.text);
    try {
      ReadObservationCsv(file, cols);
      // Unlike FAIL, this does not leave the test, so the remaining cases still run.
      ADD_FAILURE() << b.text;
    } catch (const FitError& e) {
      EXPECT_NE(std::string(e.what()).find(b.message), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(ReadObservationCsv(dir.File("missing.csv"), cols), FitError);
}

TEST_F(LookupTest, WeightsAreOneOverTheVariance) {
  TempDir dir;
  // Bc has mean 2 and squared deviations 1 + 1, divided by n - 1 = 1, which gives variance 2 and
  // weight 0.5. Dc does not vary, so one over its variance would divide by zero.
  const auto file = dir.Write("obs.csv", "time,Bc,Dc\n10,1,5\n20,3,5\n");
  Observations o = ReadObservationCsv(file, OutputColumns(s->md, s->outputForm));
  const auto notes = SetWeights(o, true);
  EXPECT_DOUBLE_EQ(o.series[0].weight, 0.5);  // sd² = 2
  EXPECT_EQ(o.series[1].weight, 1);          // no spread: weight 1, with a note
  ASSERT_EQ(notes.size(), 1u);
  // Turning the weighting off must also reset the 0.5 set before.
  SetWeights(o, false);
  EXPECT_EQ(o.series[0].weight, 1);
}

// The observed series a NUVIV driver file carries, paired with output columns.
TEST(DriverObservationsTest, TakesTheRowsWithinTheRunHoldingAValue) {
  ProgramInfo program{"nuviv_r2", "test", FullShell(), [] { return MakeNuvivR2Model(); }};
  Session s(program);
  s.Define();
  TempDir dir;
  std::string text = "Time, a\nday, b\n";
  const int nd = s.md.ModelDef.numdrivers;
  for (int day = 1; day <= 5; ++day) {
    text += std::to_string(day);
    for (int k = 1; k <= nd; ++k) {
      // OTS1 alternates between 7.5 on odd days and 0 on even ones, OTS2 is 1 on every day, and
      // the other drivers are filled with 2. Drivers are numbered from 1.
      const std::string& sym = s.md.drive[k].symbol;
      text += ", " + std::string(sym == "OTS1" ? (day % 2 ? "7.5" : "0") : sym == "OTS2" ? "1" : "2");
    }
    text += "\n";
  }
  const auto drr = dir.Write("obs.drr", text);
  const auto cols = OutputColumns(s.md, s.outputForm);
  const std::string column = cols[static_cast<size_t>(s.md.ModelDef.numdrivers + 1)].name;
  // The last arguments limit the rows to days 1 to 4 and make 0 the mark of a missing value. One
  // pair uses a symbol and the other a name, and both may share one output column.
  const Observations o = ReadDriverObservations(drr, s.md, DriverForm::Comma,
                                                {ParsePair("OTS1=" + column), ParsePair("Observed TS2=" + column)},
                                                cols, 1, 4, 0.0);
  ASSERT_EQ(o.series.size(), 2u);
  std::vector<std::pair<int, double>> got;
  for (const auto& p : o.points) got.push_back({p.series, p.time});
  // OTS1 holds 0 (missing) on even days; day 5 lies after the run.
  const std::vector<std::pair<int, double>> want{{0, 1}, {1, 1}, {1, 2}, {0, 3}, {1, 3}, {1, 4}};
  // The order counts as well: points follow the file row by row and, within a row, the order of
  // the pairs.
  EXPECT_EQ(got, want);
  EXPECT_THROW(ParsePair("OTS1"), FitError);
  // The pair is well formed here, so the error must come from looking up the unknown driver.
  EXPECT_THROW(ReadDriverObservations(drr, s.md, DriverForm::Comma, {{"OTS9", column}}, cols, 1, 4, 0.0), FitError);
}

}  // namespace
}  // namespace nuv::fit::testing
