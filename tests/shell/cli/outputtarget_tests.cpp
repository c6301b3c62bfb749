// A run checks its output file before writing to it, in the window and on the
// command line alike; a driver file shorter than the run is reported once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "cli.h"
#include "enginefixture.h"
#include "outputguard.h"
#include "runcontroller.h"
#include "sinks.h"

namespace nuv {
namespace {

struct OutputTargetTest : testing::SessionFixture {
  std::ostringstream out, err;
  void SetUp() override {
    Make();
    WriteDailyDrivers(30);
    s->WriteParams(s->parFileName);
  }
  int Cli(const std::string& output, std::vector<std::string> extra) {
    std::vector<std::string> args{"run", s->parFileName, s->drvFileName, output, "--quiet"};
    args.insert(args.end(), extra.begin(), extra.end());
    out.str("");
    err.str("");
    return RunCommandLine(args, testing::TestProgram(), out, err);
  }
};

TEST_F(OutputTargetTest, RefusedTargetsKeepTheirFilesWhole) {
  const std::string par = testing::ReadText(s->parFileName);
  const std::string drr = testing::ReadText(s->drvFileName);
  std::filesystem::create_symlink(s->drvFileName, dir.file("link.out"));
  ASSERT_EQ(Cli(s->outFileName, {"--stop", "5"}), 0) << err.str();
  const std::string written = testing::ReadText(s->outFileName);
  struct Case {
    std::string output;
    std::vector<std::string> options;
    std::string message;
  } cases[] = {
      {s->parFileName, {"--stop", "5"}, "is the parameter file"},
      {dir.file("link.out"), {"--stop", "5"}, "is the driver file"},
      {s->outFileName, {"--stop", "5", "--time-step", "1e-7"}, "more than the limit of 4 GB"},
      {s->outFileName, {"--stop", "5", "--time-step", "0.001", "--max-output", "0.1"},
       "more than the limit of 100 kB"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cli(c.output, c.options), 1) << c.output;
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
  }
  EXPECT_EQ(testing::ReadText(s->parFileName), par);
  EXPECT_EQ(testing::ReadText(s->drvFileName), drr);
  EXPECT_EQ(testing::ReadText(s->outFileName), written);
  // Appending to a file cut in its last row is refused; after a whole row it goes on.
  testing::WriteText(s->outFileName, written.substr(0, written.size() - 5));
  EXPECT_EQ(Cli(s->outFileName, {"--start", "6", "--stop", "7", "--append"}), 1);
  EXPECT_NE(err.str().find("its last row is not whole"), std::string::npos) << err.str();
  testing::WriteText(s->outFileName, written);
  EXPECT_EQ(Cli(s->outFileName, {"--start", "6", "--stop", "7", "--append"}), 0) << err.str();
}

// The name's extension, or --format, chooses the file written; every format is
// checked as the .out file is (never over an input), and a run that fails
// half-way leaves the rows it made where the output goes, and says so.
TEST_F(OutputTargetTest, EveryFormatIsCheckedAndKeepsTheRowsOfAFailedRun) {
  struct Kind {
    std::string output;
    std::vector<std::string> options;
    std::string starts;  // the file's first bytes
  };
  const Kind kinds[] = {
      {dir.file("r.nc"), {}, "\x89HDF"},
      {dir.file("r.csv"), {}, "Time,"},
      {dir.file("r.txt"), {"--format", "netcdf"}, "\x89HDF"},
      {dir.file("r.dat"), {"--format", "csv"}, "Time,"},
      {dir.file("o.nc"), {"--format", "out"}, std::string(21, ' ') + "Time"},
  };
  for (const Kind& k : kinds) {
    std::vector<std::string> options{"--stop", "5"};
    options.insert(options.end(), k.options.begin(), k.options.end());
    ASSERT_EQ(Cli(k.output, options), 0) << k.output << ": " << err.str();
    EXPECT_EQ(testing::ReadText(k.output).substr(0, k.starts.size()), k.starts) << k.output;
  }
  const std::string par = testing::ReadText(s->parFileName);
  for (const char* format : {"csv", "netcdf"}) {
    EXPECT_EQ(Cli(s->parFileName, {"--stop", "5", "--format", format}), 1) << format;
    EXPECT_NE(err.str().find("is the parameter file"), std::string::npos) << err.str();
  }
  EXPECT_EQ(testing::ReadText(s->parFileName), par);

  // A driver row that is no number stops the run on day 12.
  std::string drivers = testing::ReadText(s->drvFileName);
  const size_t row12 = drivers.find("\n12, ");
  ASSERT_NE(row12, std::string::npos);
  drivers.replace(row12 + 1, 2, "1x");
  testing::WriteText(s->drvFileName, drivers);
  for (const char* name : {"fail.csv", "fail.nc"}) {
    EXPECT_EQ(Cli(dir.file(name), {"--stop", "20"}), 1) << name;
    EXPECT_NE(err.str().find(dir.file(name) + " keeps the "), std::string::npos) << err.str();
  }
  const std::string csv = testing::ReadText(dir.file("fail.csv"));
  const auto lines = std::count(csv.begin(), csv.end(), '\n');
  EXPECT_GT(lines, 5);
  EXPECT_LT(lines, 20);
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().string().find(".partial-"), std::string::npos) << e.path();
}

TEST_F(OutputTargetTest, ASecondRunOnTheSameOutputIsRefused) {
  OutputLock first;  // as a run in another process holds it
  first.Acquire(s->outFileName, false);
  const RunResult r = MakeFileRun(*s, nullptr, 1);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.message.find("is being written by another run"), std::string::npos) << r.message;
  first.Release();
  EXPECT_TRUE(MakeFileRun(*s, nullptr, 1).ok);
}

TEST_F(OutputTargetTest, ADriverFileShorterThanTheRunIsReportedOnce) {
  ASSERT_EQ(Cli(s->outFileName, {"--stop", "40"}), 0) << err.str();
  const std::string warning = "Warning: the driver file " + s->drvFileName + " ends at time 30";
  const std::string e = err.str();
  ASSERT_NE(e.find(warning), std::string::npos) << e;
  EXPECT_EQ(e.find(warning, e.find(warning) + 1), std::string::npos) << e;
  ASSERT_EQ(Cli(s->outFileName, {"--stop", "30"}), 0);
  EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace nuv
