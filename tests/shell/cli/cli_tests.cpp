/*
 * Runs the command line in-process on a small test model and checks its exit status, its messages
 * and the output file it leaves. The fixture writes a parameter file and a driver file before each
 * of its tests, and its helper puts a test's options behind those file names. The statuses checked
 * are 0 for success, 2 for arguments that are refused before a run, and 1 for bad input or a run
 * that is cut short. Two tests interrupt a real run, one with a signal and one with a file-size
 * limit, and then read the rows that were kept.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "cli.h"
#include "clicommon.h"
#include "enginefixture.h"
#include "filesizelimit.h"
#include "paramfile.h"
#include "presets.h"

namespace nuv {
namespace {

struct CliTest : testing::SessionFixture {
  std::ostringstream out, err;
  void SetUp() override {
    Make();
    WriteDailyDrivers(30);
    s->WriteParams(s->parFileName);
  }
  // Runs the command on the fixture's files with extra arguments at the end, so a bare word there
  // counts as a fourth file name. Both streams are emptied first, so after the call they hold the
  // text of that call alone.
  int Cli(std::vector<std::string> extra, ShellVariant v = FullShell()) {
    std::vector<std::string> args{"run", s->parFileName, s->drvFileName, s->outFileName};
    args.insert(args.end(), extra.begin(), extra.end());
    out.str("");
    err.str("");
    return RunCommandLine(args, testing::TestProgram(v), out, err);
  }
};

TEST_F(CliTest, RunsWithTheGivenSettings) {
  ASSERT_EQ(Cli({"--start", "1", "--stop", "10", "--output-step", "3", "--quiet"}), 0) << err.str();
  // The first row is at 0, one before the start time, and rows follow every 3; the one after 9
  // would be 12, past the stop at 10.
  EXPECT_EQ(testing::RowTimes(*s), (std::vector<double>{0, 3, 6, 9}));
  EXPECT_EQ(out.str(), "");
}

TEST_F(CliTest, UsageErrorsExitWithTwo) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Each message is looked for as a part of the error text. Some of them say that a step was
  // increased, decreased or changed, yet the command still exits with 2 instead of running with
  // the adjusted step. In the discrete step case 0.75 / 0.5 is 1.5, not a whole multiple.
  const Case cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"--stop", "1"}, "the stop time must be greater than the start time"},
      {{"--stop", "x"}, "--stop: 'x' is not a number"},
      {{"--stop", "10", "--output-step", "0"}, "--output-step must be greater than 0: it is the interval between output rows"},
      {{"--stop", "10", "--discrete-step", "-1"}, "--discrete-step must be greater than 0"},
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
      {{"--format", "xlsx"}, "--format must be out, csv or netcdf, not 'xlsx'"},
      {{"--format", "csv", "--append"}, "--append works only with the out format"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(Cli(c.args), 2);
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
  }
  // These options depend on the shell variant: the full shell takes --yearly, as the next test
  // shows, but the compact one refuses it.
  EXPECT_EQ(Cli({"--yearly", "1"}, CompactShell()), 2);
  EXPECT_EQ(Cli({"--hold"}, SimpleShell()), 2);
}

TEST_F(CliTest, EveryValueMustBeFiniteAndInItsRange) {
  // The option at fault comes first in each case, since the loop looks for c[0] in the message;
  // its partner, such as --check-every 5, follows with a good value. Of the error multipliers,
  // 2147483648 is one more than a 32-bit int holds, and 4294967297 is 2^32 + 1, which would pass
  // as 1 if it were cut to 32 bits.
  const std::vector<std::vector<std::string>> cases = {
      {"--discrete-step", "nan"},    {"--output-step", "nan"},       {"--steady-state", "nan", "--check-every", "5"},
      {"--steady-state", "-5", "--check-every", "5"},                {"--yearly", "400"},
      {"--yearly", "0"},             {"--error-mult", "4294967297"}, {"--error-mult", "2147483648"},
      {"--error-mult", "-1"},        {"--error-mult", "0"},          {"--time-step", "1e300"},
      {"--time-step", "inf"},        {"--time-step", "0"},           {"--output-offset", "inf"},
      {"--repeat-drivers", "0"},     {"--reset-every", "0"},         {"--check-every", "0", "--steady-state", "1"},
      {"--start", "nan"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"--stop", "10"};
    args.insert(args.end(), c.begin(), c.end());
    SCOPED_TRACE(c[0] + " " + c[1]);
    EXPECT_EQ(Cli(args), 2);
    // The message names the option.
    EXPECT_NE(err.str().find(c[0]), std::string::npos) << err.str();
    // The value must be refused before the output file is opened. The accepted run comes after the
    // loop because it does create that file.
    EXPECT_FALSE(std::filesystem::exists(s->outFileName));
  }
  // The largest error multiplier and the last day of a leap year are taken.
  EXPECT_EQ(Cli({"--stop", "10", "--error-mult", "2147483647", "--yearly", "366", "--quiet"}), 0) << err.str();
}

TEST_F(CliTest, ASignalStopsTheRunAfterTheCurrentStepWithItsRowsKept) {
  // A long run; SIGINT once the command's handler is in place.
  std::thread sender([] {
    // Waits for the handler in steps of 1 ms, 5000 at most. A SIGINT sent before it is installed
    // would end the whole test process by the signal's default action.
    for (int i = 0; i < 5000 && !StopOnSignals::Installed(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Gives the run time to get going; the handler is then checked again, in case the command has
    // returned meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (StopOnSignals::Installed()) kill(getpid(), SIGINT);
  });
  // The stop time is far off so that the signal arrives during the run, and the wide output step
  // holds even a full run to about 10,000 rows.
  const int status = Cli({"--stop", "9999999", "--output-step", "1000", "--quiet"});
  // Joined before the first ASSERT, which may leave the function: destroying a thread that is
  // still joinable calls std::terminate.
  sender.join();
  EXPECT_EQ(status, 1);
  EXPECT_NE(err.str().find("Run stopped by a signal"), std::string::npos) << err.str();
  // Every row written is whole.
  const std::vector<double> times = testing::RowTimes(*s);
  ASSERT_GE(times.size(), 1u);
  EXPECT_EQ(times[0], 0);
}

// Under a real file-size limit, with SIGXFSZ as the system leaves it (in a
// child process, so nothing else of the tests has ignored it): the command
// ignores the signal itself, so the write fails with a message and the file
// keeps whole rows, instead of the process being killed with half a row.
TEST_F(CliTest, AFileSizeLimitFailsTheRunWithAMessageNotASignal) {
  // The child's err is out of the parent's reach, so the child checks the status and message
  // itself and reports 7 for success or 8 for failure. std::_Exit skips destructors, so the
  // fixture's files are left for the parent to read below.
  EXPECT_EXIT(
      {
        std::signal(SIGXFSZ, SIG_DFL);
        testing::FileSizeLimit limit(20000);
        std::_Exit(Cli({"--stop", "9000", "--quiet"}) == 1 &&
                           err.str().find("Error writing " + s->outFileName) != std::string::npos
                       ? 7
                       : 8);
      },
      ::testing::ExitedWithCode(7), "");
  // Written by the child. A newline at the end shows that the last row is whole, and more than ten
  // rows show that the limit struck well into the run.
  const std::string text = testing::ReadText(s->outFileName);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  EXPECT_GT(testing::RowTimes(*s).size(), 10u);
}

TEST_F(CliTest, BadInputFailsWithItsMessage) {
  // Another model's parameter file.
  std::string par = testing::ReadText(s->parFileName);
  // The replacement is nine characters long, like the nine it overwrites, so the rest of the file
  // keeps its columns.
  par.replace(0, 9, "OtherOne ");
  testing::WriteText(dir.file("other.par"), par);
  // Called directly, because the helper would put in the fixture's own file names.
  std::vector<std::string> args{"run", dir.file("other.par"), s->drvFileName, s->outFileName};
  EXPECT_EQ(RunCommandLine(args, testing::TestProgram(), out, err), 1);
  EXPECT_NE(err.str().find(kIncompatibleParFile), std::string::npos);

  // A missing driver file: no run, no output file.
  args = {"run", s->parFileName, dir.file("none.drr"), dir.file("new.out")};
  EXPECT_EQ(RunCommandLine(args, testing::TestProgram(), out, err), 1);
  EXPECT_FALSE(std::filesystem::exists(dir.file("new.out")));

  // An output name ending with '/' names a folder, whether or not there is one.
  for (const std::string& name : {dir.file("new.out/"), dir.file("")}) {
    // The first name has no folder behind it, the second is the existing temporary folder, and
    // each has its own message. The text is cleared so that one cannot be found in place of the
    // other.
    args = {"run", s->parFileName, s->drvFileName, name};
    err.str("");
    EXPECT_EQ(RunCommandLine(args, testing::TestProgram(), out, err), 1);
    EXPECT_NE(err.str().find(name + (name == dir.file("") ? " is a folder, not a file." : " ends with '/', which names a folder")),
              std::string::npos)
        << err.str();
    // The system's own wording must not show through.
    EXPECT_EQ(err.str().find("Is a directory"), std::string::npos) << err.str();
  }

  // A malformed driver row: the run fails and keeps its rows.
  testing::WriteText(s->drvFileName,
                     "h\nh\n1, 10, 1\n2, 10, 2\n3, 10\n");
  // The first two driver rows are good; the third stops after its second number, where another
  // comma is due.
  EXPECT_EQ(Cli({"--stop", "5"}), 1);
  EXPECT_NE(err.str().find("Error reading driver file. Comma not found."), std::string::npos) << err.str();
}

TEST(CliHelp, HelpAndVersion) {
  std::ostringstream out, err;
  EXPECT_EQ(RunCommandLine({"--help"}, testing::TestProgram(), out, err), 0);
  EXPECT_NE(out.str().find("testprog run PAR DRR OUT"), std::string::npos);
  out.str("");
  EXPECT_EQ(RunCommandLine({"--version"}, testing::TestProgram(), out, err), 0);
  // The whole text is compared here, so the help text had to be cleared first.
  EXPECT_EQ(out.str(), "testprog 0.0 (model TestModel 1.0.0)\n");
  // A command word marks a command line; three bare file names do not.
  EXPECT_TRUE(IsCommandLine({"run"}));
  EXPECT_FALSE(IsCommandLine({"a.par", "b.drr", "c.out"}));
}

}  // namespace
}  // namespace nuv
