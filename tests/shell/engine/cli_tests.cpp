/*
 * Calls the run subcommand inside the test process, on files that the fixture writes beforehand,
 * and checks the exit status, the two text streams and the output. The session has to be made and
 * its parameters and drivers saved first, since the program under test reads them from disk.
 * Status 0 means success, 2 a refused command line and 1 input that fails once it is read. Help,
 * the version and the test for a command line need no files.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "cli.h"
#include "enginefixture.h"
#include "paramfile.h"

namespace nuv {
namespace {

struct CliTest : testing::SessionFixture {
  std::ostringstream out, err;
  void SetUp() override {
    Make();
    WriteDailyDrivers(30);
    s->WriteParams(s->parFileName);
  }
  // The streams are emptied first, so a check sees this call's text alone. v picks the program
  // variant, on which the options allowed depend.
  int Cli(std::vector<std::string> extra, ShellVariant v = NewestVariant()) {
    std::vector<std::string> args{"run", s->parFileName, s->drvFileName, s->outFileName};
    args.insert(args.end(), extra.begin(), extra.end());
    out.str("");
    err.str("");
    return RunCommandLine(args, testing::TestProgram(v), out, err);
  }
};

TEST_F(CliTest, RunsWithTheGivenSettings) {
  ASSERT_EQ(Cli({"--start", "1", "--stop", "10", "--output-step", "3", "--quiet"}), 0) << err.str();
  // Output begins at 0, one before the start time 1, and steps by 3; the next row, 12, would be
  // past the stop time 10.
  EXPECT_EQ(testing::RowTimes(*s), (std::vector<double>{0, 3, 6, 9}));
  EXPECT_EQ(out.str(), "");
}

TEST_F(CliTest, UsageErrorsExitWithTwo) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Several messages tell of a value being adjusted, but here the run is refused with status 2.
  // For instance 0.75 is one and a half steps of 0.5, so it is no multiple.
  const Case cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"--stop", "1"}, "the stop time must be greater than the start time"},
      {{"--stop", "x"}, "--stop: 'x' is not a number"},
      {{"--stop", "10", "--output-step", "0.5"},
       "Output time step is less than integrator time step. Output time step increased to time step. "},
      {{"--stop", "10", "--output-step", "20"},
       "Output time step is greater than run length. Output time step decreased to run length. "},
      {{"--stop", "10", "--time-step", "0.5", "--discrete-step", "0.75"},
       "Discrete time step must be a multiple of integrator time step. Discrete time step changed to current integrator time step. "},
      {{"--stop", "10", "--output-offset", "11"},
       "Invalid output offset. Output offset is greater than simulation length. "},
      {{"--species", "2"}, "--species is not available in this program"},
      {{"--steady-state", "1"}, "--steady-state needs --check-every"},
      {{"--stop"}, "--stop needs a value"},
      {{"--seed", "-1"}, "--seed must not be negative"},
      {{"extra.txt"}, "run needs a parameter file, a driver file and an output file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(Cli(c.args), 2);
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
  }
  EXPECT_EQ(Cli({"--yearly", "1"}, Nuv2005dVariant()), 2);
  EXPECT_EQ(Cli({"--hold"}, SpeciesVariant()), 2);
}

TEST_F(CliTest, BadInputFailsWithItsMessage) {
  // Another model's parameter file.
  std::string par = testing::ReadText(s->parFileName);
  // The new name is padded with a space to the 9 characters of TestModel, so the rest of the file
  // keeps its place.
  par.replace(0, 9, "OtherOne ");
  testing::WriteText(dir.file("other.par"), par);
  std::vector<std::string> args{"run", dir.file("other.par"), s->drvFileName, s->outFileName};
  EXPECT_EQ(RunCommandLine(args, testing::TestProgram(), out, err), 1);
  EXPECT_NE(err.str().find(kIncompatibleParFile), std::string::npos);

  // A missing driver file: no run, no output file.
  args = {"run", s->parFileName, dir.file("none.drr"), dir.file("new.out")};
  EXPECT_EQ(RunCommandLine(args, testing::TestProgram(), out, err), 1);
  EXPECT_FALSE(std::filesystem::exists(dir.file("new.out")));

  // A malformed driver row: the run fails and keeps its rows.
  testing::WriteText(s->drvFileName,
                     "h\nh\n1, 10, 1\n2, 10, 2\n3, 10\n");
  // The third row lacks its second comma, so the run fails on the way.
  EXPECT_EQ(Cli({"--stop", "5"}), 1);
  EXPECT_NE(err.str().find("Error reading driver file. Comma not found."), std::string::npos) << err.str();
}

TEST(CliHelp, HelpAndVersion) {
  std::ostringstream out, err;
  EXPECT_EQ(RunCommandLine({"--help"}, testing::TestProgram(), out, err), 0);
  EXPECT_NE(out.str().find("testprog run PAR DRR OUT"), std::string::npos);
  out.str("");
  EXPECT_EQ(RunCommandLine({"--version"}, testing::TestProgram(), out, err), 0);
  EXPECT_EQ(out.str(), "testprog 0.0 (model TestModel 1.0.0)\n");
  EXPECT_TRUE(IsCommandLine({"run"}));
  EXPECT_FALSE(IsCommandLine({"a.par", "b.drr", "c.out"}));
}

}  // namespace
}  // namespace nuv
