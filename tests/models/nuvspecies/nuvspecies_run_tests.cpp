// Runs of the multi-species program on its example files through the command line.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli.h"
#include "nuvspecies/equations.h"
#include "presets.h"
#include "session.h"
#include "tempfolder.h"
#include "variant.h"

namespace nuv {
namespace {

// Drives the species program end to end: it builds argument lists, calls RunCommandLine in process
// and reads the output files back from a temporary folder. Run goes through the whole command line
// and keeps the error text for failure messages, while the parameter file test opens a Session
// directly to look at the tables. Other tests compare raw bytes for reproducibility, parse the
// rows as numbers for long-run behaviour, and check the exit status and text of usage errors.
const std::string kExamples = NUV_SPECIES_EXAMPLES;

ProgramInfo SpeciesProgram() {
  return ProgramInfo{"nuvspecies", "test", SimpleShell(), [] { return MakeSpeciesModel(); }};
}

class SpeciesRun : public ::testing::Test {
 protected:
  // Runs the program; returns the exit status.
  int Run(const std::string& par, const std::string& out, int species, int stop, const std::string& seed) {
    std::vector<std::string> args = {"run",       kExamples + "/" + par, kExamples + "/species.drr",
                                     out,         "--species",           std::to_string(species),
                                     "--start",   "0",                   "--stop",
                                     std::to_string(stop), "--seed",     seed};
    std::ostringstream o, e;
    const int rc = RunCommandLine(args, SpeciesProgram(), o, e);
    messages_ = e.str();
    return rc;
  }
  std::string Out(const std::string& name) const { return dir_.file(name); }

  // Binary mode keeps line endings untranslated, so comparing two results really compares bytes. A
  // file that can't be opened yields an empty string.
  static std::string Slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }

  // The data rows of an output file as numbers (two header lines skipped).
  static std::vector<std::vector<double>> Rows(const std::string& path) {
    std::ifstream f(path);
    std::string line;
    std::getline(f, line);
    std::getline(f, line);
    std::vector<std::vector<double>> rows;
    while (std::getline(f, line)) {
      std::istringstream is(line);
      std::vector<double> r;
      // std::stod also accepts "nan" and "inf", so a diverged run still parses and is caught by
      // the isfinite check. Other text that isn't a number throws.
      std::string field;
      while (is >> field) r.push_back(std::stod(field));
      rows.push_back(r);
    }
    return rows;
  }

  // GoogleTest builds a new fixture for each test, so output names can't collide between tests.
  nuv::testing::TempFolder dir_;
  std::string messages_;
};

TEST_F(SpeciesRun, ExampleParameterFilesFitTheirSpeciesCounts) {
  for (int J : {1, 3}) {
    Session s(SpeciesProgram());
    // The count must be set before Define, which sizes the tables from it; ReadParams then fills
    // the tables laid out for J species.
    s.model->speciesCapability()->SetSpeciesCount(J);
    s.Define();
    ASSERT_TRUE(s.ReadParams(kExamples + "/species" + std::to_string(J) + ".par"));
    const SpeciesLayout L{J};
    EXPECT_EQ(s.md.stat[L.Bc(1)].value, 3000);
    EXPECT_EQ(s.md.stat[L.EN()].value, 1);
    EXPECT_EQ(s.md.par[L.speciesParam(J, kQmin)].value, J == 1 ? 30 : 20);
    EXPECT_EQ(s.md.par[L.speciesParam(1, kAllom)].value, 1);
    EXPECT_EQ(s.md.par[L.sharedParam(kKl)].value, 0.5);
    // Offset 9 is 2 * (5 - 1) + 1, the second immigration value of the fifth species, present even
    // when J is 1. A dropped or extra line earlier in the file would shift it.
    EXPECT_EQ(s.md.par[L.sharedParam(kImm0first + 9)].value, 10);  // the last line: immk5
  }
}

TEST_F(SpeciesRun, SeededRunsReproduceByteForByte) {
  ASSERT_EQ(Run("species3.par", Out("a.out"), 3, 60, "7"), 0) << messages_;
  ASSERT_EQ(Run("species3.par", Out("b.out"), 3, 60, "7"), 0) << messages_;
  ASSERT_EQ(Run("species3.par", Out("c.out"), 3, 60, "8"), 0) << messages_;
  const std::string a = Slurp(Out("a.out"));
  // Without this check, two missing or empty files would compare as equal.
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, Slurp(Out("b.out")));
  EXPECT_NE(a, Slurp(Out("c.out")));
}

TEST_F(SpeciesRun, FiveHundredYearsOfThreeSpeciesStayFiniteWithDisturbances) {
  ASSERT_EQ(Run("species3.par", Out("long.out"), 3, 500, "7"), 0) << messages_;
  const auto rows = Rows(Out("long.out"));
  // Columns: time, 4 drivers, 12 states, then every process.
  const SpeciesLayout L{3};
  // Zero-based column of process 1: for three species 1 + 4 + 12 = 17. Layout positions count from
  // 1, hence the - 1 in the lookups below.
  const int firstProcess = 1 + 4 + L.numstates();
  // Years 0 to 500 inclusive make 501 rows.
  ASSERT_GE(rows.size(), 501u);
  int disturbances = 0;
  double minC[4] = {1e300, 1e300, 1e300, 1e300}, maxC[4] = {0, 0, 0, 0};
  for (const auto& r : rows) {
    ASSERT_EQ(static_cast<int>(r.size()), firstProcess + L.numprocesses());
    for (double v : r) ASSERT_TRUE(std::isfinite(v));
    for (int s = 1; s <= 3; ++s) {
      // Counts species and years separately, so one year that hits all three species adds 3.
      if (r[firstProcess + L.sharedProcess(kDB1 + s - 1) - 1] > 0) ++disturbances;
      const double C = r[5 + L.Bc(s) - 1];
      minC[s] = std::min(minC[s], C);
      maxC[s] = std::max(maxC[s], C);
    }
  }
  EXPECT_GT(disturbances, 10);
  for (int s = 1; s <= 3; ++s) {
    EXPECT_GT(maxC[s], 0) << s;
    EXPECT_LT(maxC[s], 1e5) << s;  // no runaway growth
  }
}

// The command line takes the species count's limits from the model: out of
// range is a usage error naming them, and the usage lists them.
TEST(SpeciesCommandLine, TheSpeciesCountIsCheckedAgainstTheModelsLimits) {
  // The first two cases sit just outside each end of the range; the third shows that the design
  // command applies the same limits as run.
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"run", "a.par", "a.drr", "a.out", "--species", "0"}, "--species must be from 1 to 5"},
      {{"run", "a.par", "a.drr", "a.out", "--species", "6"}, "--species must be from 1 to 5"},
      {{"design", "--method", "lhs", "--ranges", "r.csv", "--n", "2", "--species", "9"}, "--species must be from 1 to 5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    std::ostringstream out, err;
    EXPECT_EQ(RunCommandLine(c.args, SpeciesProgram(), out, err), 2);
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
  }
  // The line is matched whole, spacing and line end included, so a change to the usage layout has
  // to be repeated here.
  EXPECT_NE(Usage(SpeciesProgram()).find("  --species N           number of species, 1 to 5 (default 1)\n"),
            std::string::npos);
}

}  // namespace
}  // namespace nuv
