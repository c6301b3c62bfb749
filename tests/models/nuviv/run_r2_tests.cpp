// Headless runs of nuviv_r2 on the example forest: ten years stay finite and
// ecologically sensible, and the yearly output finds its day.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli.h"
#include "nuviv.h"
#include "variant.h"
#include "vocabulary_r2.h"

namespace {

using namespace nuv;
namespace st = nuviv::r2::st;
namespace pr = nuviv::r2::pr;
namespace dr = nuviv::r2::dr;

// The build supplies this path as a string macro. It needs no trailing slash, because each use
// appends "/" and a file name.
const std::string kExampleDir = NUVIV_EXAMPLE_DIR;

// The last member is a factory, so the command line code can build the model itself when it needs
// one.
ProgramInfo Program() {
  return ProgramInfo{"nuviv_r2", "test", NewestVariant(), [] { return MakeNuvivR2Model(); }};
}

// The data rows of an output file: time, drivers, states, model processes.
struct Output {
  std::vector<std::vector<double>> rows;
  static int Driver(int k) { return k; }
  // Column 0 holds the time and table indices start at 1, so with 14 drivers the first state lands
  // in column 15.
  static int State(int k) { return nuviv::r2::kNumDrivers + k; }
  // Valid for model processes only, whose indices continue after the states: with 14 drivers,
  // index 81 gives column 95, right after the last of the 80 states. A derived process index would
  // land on a state's column.
  static int Process(int k) {
    return nuviv::r2::kNumDrivers + nuviv::r2::kNumStates + (k - nuviv::r2::kNumStates);
  }
};

// A file that cannot be opened yields no rows, which the row count or the list of times in the
// tests then rejects. Fields are read as text and converted by strtod, which also accepts "nan"
// and "inf", so such values reach the finiteness check instead of ending the row early.
Output ReadOutput(const std::string& path) {
  Output out;
  std::ifstream f(path);
  std::string line;
  for (int i = 0; std::getline(f, line); ++i) {
    if (i < 2) continue;  // header lines
    std::istringstream in(line);
    std::vector<double> row;
    std::string field;
    while (in >> field) row.push_back(std::strtod(field.c_str(), nullptr));
    out.rows.push_back(std::move(row));
  }
  return out;
}

// Error output is checked here without stopping the test, while the exit status goes back to the
// caller, which asserts on it before reading the file.
int RunExample(const std::vector<std::string>& extra, const std::string& outPath) {
  std::vector<std::string> args{"run", kExampleDir + "/temperate_forest.par",
                                kExampleDir + "/temperate_forest.drr", outPath, "--quiet"};
  args.insert(args.end(), extra.begin(), extra.end());
  std::ostringstream out, err;
  const int status = RunCommandLine(args, Program(), out, err);
  EXPECT_EQ(err.str(), "");
  return status;
}

std::string TempPath(const char* name) { return ::testing::TempDir() + name; }

TEST(NuvivR2Run, TenYearsOfTheExampleForestStaySensible) {
  const std::string path = TempPath("nuviv_r2_ten_years.out");
  ASSERT_EQ(RunExample({"--start", "1", "--stop", "3650"}, path), 0);
  const Output o = ReadOutput(path);
  // One row for each of the 3650 days plus the initial row.
  ASSERT_EQ(o.rows.size(), 3651u);
  // The width is asserted before any column is indexed, since the checks below use operator[]
  // without bounds checks.
  const size_t width = 1 + nuviv::r2::kNumDrivers + nuviv::r2::kNumStates + nuviv::r2::kNumModelProcesses;
  for (const auto& r : o.rows) {
    ASSERT_EQ(r.size(), width);
    for (double v : r) ASSERT_TRUE(std::isfinite(v)) << "row at time " << r[0];
  }
  const double saturated = 450;  // mm in the example soil (1 m, porosity 0.45)
  double maxLAI = 0, minLAI = 1e9, gpp = 0;
  for (const auto& r : o.rows) {
    EXPECT_GT(r[Output::State(st::BC)], 5000);
    EXPECT_LT(r[Output::State(st::BC)], 30000);
    EXPECT_GT(r[Output::State(st::BN)], 0);
    EXPECT_GT(r[Output::State(st::BP)], 0);
    EXPECT_GT(r[Output::State(st::W)], 0);
    EXPECT_LE(r[Output::State(st::W)], saturated + 1e-9);
    EXPECT_GE(r[Output::State(st::Snow)], 0);
    for (int k : {st::DC, st::DN, st::DP, st::WC, st::SC, st::ENH4, st::ENO3, st::EPO4, st::EDOM_})
      EXPECT_GT(r[Output::State(k)], 0) << "state " << k << " at " << r[0];
    double efforts = 0;
    // Relies on the effort states having consecutive indices from VC to VNfix.
    for (int k = st::VC; k <= st::VNfix; ++k) efforts += r[Output::State(k)];
    EXPECT_NEAR(efforts, 1, 1e-6) << "at " << r[0];
    maxLAI = std::max(maxLAI, r[Output::Process(pr::L)]);
    minLAI = std::min(minLAI, r[Output::Process(pr::L)]);
    gpp += r[Output::Process(pr::UC)];
  }
  // A deciduous canopy: bare in winter, a leaf area of a few m2 m-2 in summer.
  EXPECT_LT(minLAI, 1);
  EXPECT_GT(maxLAI, 3);
  EXPECT_LT(maxLAI, 12);
  // Yearly GPP of a temperate forest: roughly 800 to 2500 g C m-2.
  EXPECT_GT(gpp / 10, 800);
  // The sum over the whole run must therefore stay between 8000 and 25000 before the division by
  // ten years.
  EXPECT_LT(gpp / 10, 2500);
}

TEST(NuvivR2Run, YearlyOutputWritesTheRowOfTheChosenDay) {
  const std::string path = TempPath("nuviv_r2_yearly.out");
  // Day 1100 lies past the third day 200 (930) and before a fourth (1295), so exactly three rows
  // are due.
  ASSERT_EQ(RunExample({"--start", "1", "--stop", "1100", "--yearly", "200"}, path), 0);
  const Output o = ReadOutput(path);
  std::vector<double> times;
  for (size_t i = 1; i < o.rows.size(); ++i) times.push_back(o.rows[i][0]);  // after the initial row
  EXPECT_EQ(times, (std::vector<double>{200, 565, 930}));
  for (size_t i = 1; i < o.rows.size(); ++i) EXPECT_EQ(o.rows[i][Output::Process(pr::Jday)], 200);
}

}  // namespace
