// Headless runs of nuviv_r1 on its example forest: ten years stay finite,
// ecologically sensible and close their N and P balances, the yearly output follows the 365.25-day calendar, and
// the example's parameter file carries the first revision's own labels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli.h"
#include "nuviv.h"
#include "paramfile.h"
#include "variant.h"
#include "vocabulary_r1.h"

namespace {

using namespace nuv;
namespace st = nuviv::r1::st;
namespace pr = nuviv::r1::pr;
namespace pa = nuviv::r1::pa;
namespace r1 = nuviv::r1;

const std::string kExampleDir = NUVIV_R1_EXAMPLE_DIR;

ProgramInfo Program() {
  return ProgramInfo{"nuviv_r1", "test", NewestVariant(), [] { return MakeNuvivR1Model(); }};
}

// Column of a quantity in an output row: time, drivers, states, model processes.
int StateColumn(int k) { return r1::kNumDrivers + k; }
int ProcessColumn(int k) { return r1::kNumDrivers + k; }  // model processes follow the states

std::vector<std::vector<double>> ReadRows(const std::string& path) {
  std::vector<std::vector<double>> rows;
  std::ifstream f(path);
  std::string line;
  for (int i = 0; std::getline(f, line); ++i) {
    if (i < 2) continue;  // header lines
    std::istringstream in(line);
    std::vector<double> row;
    std::string field;
    while (in >> field) row.push_back(std::strtod(field.c_str(), nullptr));
    rows.push_back(std::move(row));
  }
  return rows;
}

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

TEST(NuvivR1Run, TenYearsOfTheExampleForestStaySensible) {
  const std::string path = TempPath("nuviv_r1_ten_years.out");
  ASSERT_EQ(RunExample({"--start", "1", "--stop", "3650"}, path), 0);
  const auto rows = ReadRows(path);
  ASSERT_EQ(rows.size(), 3651u);
  const size_t width = 1 + r1::kNumDrivers + r1::kNumStates + r1::kNumModelProcesses;
  for (const auto& r : rows) {
    ASSERT_EQ(r.size(), width);
    for (double v : r) ASSERT_TRUE(std::isfinite(v)) << "row at time " << r[0];
  }
  const double saturated = 450;  // mm in the example soil (1 m, porosity 0.45)
  double maxLAI = 0, minLAI = 1e9, gpp = 0, snowAtMidsummer = 0;
  for (const auto& r : rows) {
    EXPECT_GT(r[StateColumn(st::BC)], 5000);
    EXPECT_LT(r[StateColumn(st::BC)], 30000);
    EXPECT_GT(r[StateColumn(st::W)], 0);
    EXPECT_LE(r[StateColumn(st::W)], saturated + 1e-9);
    EXPECT_GE(r[StateColumn(st::Snow)], 0);
    for (int k : {st::BN, st::BP, st::DC, st::DN, st::DP, st::WC, st::SC, st::ENH4, st::ENO3,
                  st::EPO4, st::EDOM_, st::PA, st::Pno})
      EXPECT_GT(r[StateColumn(k)], 0) << "state " << k << " at " << r[0];
    double efforts = 0;
    for (int k = st::VC; k <= st::VNfix; ++k) efforts += r[StateColumn(k)];
    EXPECT_NEAR(efforts, 1, 1e-6) << "at " << r[0];
    maxLAI = std::max(maxLAI, r[ProcessColumn(pr::L)]);
    minLAI = std::min(minLAI, r[ProcessColumn(pr::L)]);
    gpp += r[ProcessColumn(pr::UC)];
    if (r[ProcessColumn(pr::Jday)] == 200) snowAtMidsummer += r[StateColumn(st::Snow)];
  }
  // A deciduous canopy: bare in winter, a leaf area of a few m2 m-2 in summer.
  EXPECT_LT(minLAI, 1);
  EXPECT_GT(maxLAI, 3);
  EXPECT_LT(maxLAI, 12);
  // Yearly GPP of a temperate forest: roughly 800 to 2500 g C m-2.
  EXPECT_GT(gpp / 10, 800);
  EXPECT_LT(gpp / 10, 2500);
  EXPECT_EQ(snowAtMidsummer, 0);  // the winter's snow has melted by summer

  // Ecosystem N and P (plant, litter, soil organic matter and solution) change
  // by exactly the inputs less the losses that the balance sums collect.
  ModelData md(kNuvivCapacities);
  r1::DefineModel(md);
  double residual = 0;
  ReadParamFile(kExampleDir + "/temperate_forest.par", md.ModelDef.numparams, md.par, residual,
                md.stat, md.ModelDef.numstates, md.ModelDef);
  const double qDOM = md.par[pa::qDOM].value, qDOMR = md.par[pa::qDOMR].value;
  auto nitrogen = [&](const std::vector<double>& r) {
    auto S = [&](int k) { return r[StateColumn(k)]; };
    return S(st::BN) + S(st::DN) + S(st::WN) + S(st::SN) + S(st::ENH4) + S(st::ENO3) +
           S(st::EDOM_) / qDOM + S(st::EDOMR) / qDOMR - (S(st::cumNin) - S(st::cumNout));
  };
  auto phosphorus = [&](const std::vector<double>& r) {
    auto S = [&](int k) { return r[StateColumn(k)]; };
    return S(st::BP) + S(st::DP) + S(st::WP) + S(st::SP) + S(st::EPO4) - (S(st::cumPin) - S(st::cumPout));
  };
  for (const auto& r : rows) {
    EXPECT_NEAR(nitrogen(r), nitrogen(rows.front()), 1e-8) << "N at " << r[0];
    EXPECT_NEAR(phosphorus(r), phosphorus(rows.front()), 1e-8) << "P at " << r[0];
  }
  EXPECT_GT(rows.back()[StateColumn(st::cumNout)], rows.front()[StateColumn(st::cumNout)]);
}

TEST(NuvivR1Run, YearlyOutputFollowsTheQuarterDayCalendar) {
  const std::string path = TempPath("nuviv_r1_yearly.out");
  ASSERT_EQ(RunExample({"--start", "1", "--stop", "1800", "--yearly", "200"}, path), 0);
  const auto rows = ReadRows(path);
  std::vector<double> times;
  for (size_t i = 1; i < rows.size(); ++i) times.push_back(rows[i][0]);  // after the initial row
  // After the leap day at t = 1461 (day 366), day 200 comes one day later.
  EXPECT_EQ(times, (std::vector<double>{200, 565, 930, 1295, 1661}));
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i][ProcessColumn(pr::Jday)], 200);
}

TEST(NuvivR1Example, ParameterFileCarriesTheModelsOwnLabels) {
  ModelData md(kNuvivCapacities);
  r1::DefineModel(md);
  std::ifstream f(kExampleDir + "/temperate_forest.par");
  std::vector<std::string> lines;
  for (std::string line; std::getline(f, line);) lines.push_back(line);
  const auto& d = md.ModelDef;
  ASSERT_EQ(lines.size(), static_cast<size_t>(1 + d.numstates + d.numparams + 1));
  auto field = [&](int line, int column) {
    std::string s = lines[static_cast<size_t>(line)].substr(static_cast<size_t>(column) * 26, 25);
    return s.substr(0, s.find_last_not_of(' ') + 1);
  };
  for (int k = 1; k <= d.numstates; ++k) {
    EXPECT_EQ(field(k, 0), md.stat[k].name.substr(0, 25)) << "state " << k;
    EXPECT_EQ(field(k, 2), md.stat[k].units.substr(0, 25)) << "state " << k;
  }
  for (int k = 1; k <= d.numparams; ++k) {
    EXPECT_EQ(field(d.numstates + k, 0), md.par[k].name.substr(0, 25)) << md.par[k].symbol;
    EXPECT_EQ(field(d.numstates + k, 2), md.par[k].units.substr(0, 25)) << md.par[k].symbol;
  }
}

}  // namespace
