// The fit subcommand: its files, messages and exit status.
#include <gtest/gtest.h>

#include <sstream>

#include "cli.h"
#include "fitfixture.h"

namespace nuv::fit::testing {
namespace {

struct FitCliTest : ::testing::Test {
  int Fit(std::vector<std::string> args) {
    out.str("");
    err.str("");
    args.insert(args.begin(), {"fit", par, drr});
    return RunCommandLine(args, Nuv2005dProgram(), out, err);
  }
  TempDir dir;
  std::string par = EXAMPLES_DIR "/nuv2005d/temperate_forest.par";
  std::string drr = EXAMPLES_DIR "/nuv2005d/temperate_forest.drr";
  std::ostringstream out, err;
};

TEST_F(FitCliTest, FitsWritesTheFilesAndPrintsTheTable) {
  const auto obs = MakeObservations(ExampleForest(365), {{"ggc", "ma"}, {0.5, 0.0025}}, {"C: Biomass", "N: Biomass"},
                                    EveryNth(30, 360, 30), dir.File("obs.csv"), 0.002);
  const auto fitted = dir.File("fitted.par");
  // The fit's runs write no file anywhere: not even a temporary folder is needed.
  const std::string scratch = dir.File("no-such-folder");
  const char* oldTmp = std::getenv("TMPDIR");
  const std::string keptTmp = oldTmp ? oldTmp : "";
  setenv("TMPDIR", scratch.c_str(), 1);
  ASSERT_EQ(Fit({"--free", "ggc:0.2:1", "--free", "Active tissue loss rate:0.001:0.01", "--observed", obs, "--stop",
                 "365", "--out", fitted, "--report", dir.File("report.csv"), "--jobs", "2"}),
            0)
      << err.str();
  if (oldTmp) setenv("TMPDIR", keptTmp.c_str(), 1);
  else unsetenv("TMPDIR");
  EXPECT_FALSE(std::filesystem::exists(scratch));
  const std::string table = out.str();
  EXPECT_EQ(table.rfind("parameter  ", 0), 0u) << table;
  EXPECT_NE(table.find("\nggc "), std::string::npos) << table;
  EXPECT_NE(table.find("\nma "), std::string::npos) << table;
  EXPECT_NE(table.find("cost before "), std::string::npos) << table;
  Session s(Nuv2005dProgram());
  s.Define();
  ASSERT_TRUE(s.ReadParams(fitted));
  EXPECT_NEAR(s.md.par[s.md.FindSymbol(kParamSymbol, "ggc")].value, 0.5, 0.01);
  EXPECT_TRUE(std::filesystem::exists(dir.File("report.csv")));
}

TEST_F(FitCliTest, MistakesAndFailures) {
  const auto obs = dir.Write("obs.csv", "time,Bc\n10,12000\n20,12010\n");
  const auto fitted = dir.File("fitted.par");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {{"--free", "ggc:0.2:1", "--observed", obs, "--out", par}, 2, "--out must not be the parameter file"},
      {{"--free", "ggc:0.2", "--observed", obs, "--out", fitted}, 2, "must be given as NAME:LOW:HIGH"},
      {{"--free", "nope:0:1", "--observed", obs, "--out", fitted}, 2, "'nope' is neither a symbol nor a name"},
      {{"--free", "ggc:0.5:1", "--observed", obs, "--out", fitted}, 2, "outside its bounds"},
      {{"--observed", obs, "--out", fitted}, 2, "at least one --free"},
      {{"--free", "ggc:0.2:1", "--out", fitted}, 2, "give either --observed or --pair"},
      {{"--free", "ggc:0.2:1", "--observed", obs, "--out", fitted, "--method", "newton"}, 2, "--method must be"},
      {{"--free", "ggc:0.2:1", "--observed", obs, "--out", fitted, "--stop", "15"}, 1,
       "does not reach these observation times: 20 ("},
      {{"--free", "ggc:0.2:1", "--observed", dir.Write("bad.csv", "time,Bc\n10,1\n20,\"\n"), "--out", fitted}, 1,
       "bad.csv, line 3, column 'C: Biomass'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Fit(c.args), c.status) << c.message << "\n" << err.str();
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    EXPECT_FALSE(std::filesystem::exists(fitted)) << c.message;
  }
}

// Runs that all fail: exit 1 with the runs' message, and no fitted file.
TEST_F(FitCliTest, EveryRunFailing) {
  std::ifstream in(drr);
  std::ofstream broken(dir.File("broken.drr"));
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) broken << (n == 7 ? "5 x" : line) << "\n";
  broken.close();
  drr = dir.File("broken.drr");
  const auto obs = dir.Write("obs.csv", "time,Bc\n10,12000\n20,12010\n");
  EXPECT_EQ(Fit({"--free", "ggc:0.2:1", "--free", "ma:0.001:0.01", "--observed", obs, "--stop", "30", "--max-runs",
                 "12", "--out", dir.File("fitted.par")}),
            1);
  EXPECT_NE(err.str().find("Every run of the fit failed (12 runs)"), std::string::npos) << err.str();
  EXPECT_FALSE(std::filesystem::exists(dir.File("fitted.par")));
}

}  // namespace
}  // namespace nuv::fit::testing
