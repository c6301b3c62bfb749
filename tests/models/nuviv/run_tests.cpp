// Headless runs of both NUVIV revisions on their example forests: ten years
// stay finite and ecologically sensible (and, where the revision keeps balance
// sums, close their N and P balances), the yearly output finds its day, and
// the example parameter files carry the revision's own labels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli.h"
#include "nuviv/nuviv.h"
#include "paramfile.h"
#include "presets.h"
#include "tempfolder.h"
#include "variant.h"

namespace {

using namespace nuv;

struct Revision {
  const char* program;
  std::string exampleDir;
  std::unique_ptr<Model> (*make)();
  // The yearly output on day 200 up to `yearlyStop`: the times of its rows.
  int yearlyStop;
  std::vector<double> yearlyTimes;
};

std::ostream& operator<<(std::ostream& os, const Revision& r) { return os << r.program; }

const Revision kRevisions[] = {
    {"nuviv_r2", NUVIV_EXAMPLE_DIR, MakeNuvivR2Model, 1100, {200, 565, 930}},
    // The first revision's year is 365.25 days long: after the leap day at
    // t = 1461 (day 366), day 200 comes one day later.
    {"nuviv_r1", NUVIV_R1_EXAMPLE_DIR, MakeNuvivR1Model, 1800, {200, 565, 930, 1295, 1661}},
};

using Rows = std::vector<std::vector<double>>;

class NuvivRun : public ::testing::TestWithParam<Revision> {
 protected:
  NuvivRun() : md(kNuvivCapacities) {
    GetParam().make()->Define(md);
    double residual = 0;
    ReadParamFile(Par(), md.ModelDef.numparams, md.par, residual, md.stat, md.ModelDef.numstates,
                  md.ModelDef);
  }

  std::string Par() const { return GetParam().exampleDir + "/temperate_forest.par"; }

  // Runs the example with the extra options; returns the data rows of the output.
  Rows Run(const std::vector<std::string>& extra) {
    const std::string out = dir.file("run.out");
    std::vector<std::string> args{"run", Par(), GetParam().exampleDir + "/temperate_forest.drr", out,
                                  "--quiet"};
    args.insert(args.end(), extra.begin(), extra.end());
    const Revision& r = GetParam();
    const ProgramInfo program{r.program, "test", FullShell(), r.make};
    std::ostringstream o, e;
    EXPECT_EQ(RunCommandLine(args, program, o, e), 0);
    EXPECT_EQ(e.str(), "");
    Rows rows;
    std::ifstream f(out);
    std::string line;
    for (int i = 0; std::getline(f, line); ++i) {
      if (i < 2) continue;  // header lines
      std::istringstream in(line);
      std::vector<double> row;
      for (std::string field; in >> field;) row.push_back(std::strtod(field.c_str(), nullptr));
      rows.push_back(std::move(row));
    }
    return rows;
  }

  bool HasState(const std::string& symbol) const {
    const auto& d = md.ModelDef;
    for (int k = 1; k <= d.numstates; ++k)
      if (md.stat[k].symbol == symbol) return true;
    return false;
  }
  // Columns of an output row: time, drivers, states, model processes (which
  // follow the states in the process table too).
  int StateColumn(const std::string& symbol) const {
    return md.ModelDef.numdrivers + md.FindSymbol(kStateSymbol, symbol);
  }
  int ProcessColumn(const std::string& symbol) const {
    return md.ModelDef.numdrivers + md.FindSymbol(kProcessSymbol, symbol);
  }

  ModelData md;
  nuv::testing::TempFolder dir;
};

TEST_P(NuvivRun, TenYearsOfTheExampleForestStaySensible) {
  const Rows rows = Run({"--start", "1", "--stop", "3650"});
  ASSERT_EQ(rows.size(), 3651u);
  const auto& d = md.ModelDef;
  const size_t width = static_cast<size_t>(1 + d.numdrivers + d.numprocesses);
  for (const auto& r : rows) {
    ASSERT_EQ(r.size(), width);
    for (double v : r) ASSERT_TRUE(std::isfinite(v)) << "row at time " << r[0];
  }

  const int BC = StateColumn("BC"), W = StateColumn("W"), Snow = StateColumn("Snow");
  const int L = ProcessColumn("L"), UC = ProcessColumn("UC"), Jday = ProcessColumn("Jday");
  std::vector<int> positive;
  for (const char* s : {"BN", "BP", "DC", "DN", "DP", "WC", "SC", "ENH4", "ENO3", "EPO4", "EDOM", "PA", "Pno"})
    positive.push_back(StateColumn(s));
  std::vector<int> efforts;
  for (const char* s : {"VC", "VNH4", "VNO3", "VP", "VI", "VW", "VDON", "VNfix"})
    efforts.push_back(StateColumn(s));

  const double saturated = 450;  // mm in the example soil (1 m, porosity 0.45)
  double maxLAI = 0, minLAI = 1e9, gpp = 0, snowAtMidsummer = 0;
  for (const auto& r : rows) {
    EXPECT_GT(r[BC], 5000);
    EXPECT_LT(r[BC], 30000);
    EXPECT_GT(r[W], 0);
    EXPECT_LE(r[W], saturated + 1e-9);
    EXPECT_GE(r[Snow], 0);
    for (int c : positive) EXPECT_GT(r[c], 0) << "column " << c << " at " << r[0];
    double sum = 0;
    for (int c : efforts) sum += r[c];
    EXPECT_NEAR(sum, 1, 1e-6) << "at " << r[0];
    maxLAI = std::max(maxLAI, r[L]);
    minLAI = std::min(minLAI, r[L]);
    gpp += r[UC];
    if (r[Jday] == 200) snowAtMidsummer += r[Snow];
  }
  // A deciduous canopy: bare in winter, a leaf area of a few m2 m-2 in summer.
  EXPECT_LT(minLAI, 1);
  EXPECT_GT(maxLAI, 3);
  EXPECT_LT(maxLAI, 12);
  // Yearly GPP of a temperate forest: roughly 800 to 2500 g C m-2.
  EXPECT_GT(gpp / 10, 800);
  EXPECT_LT(gpp / 10, 2500);
  EXPECT_EQ(snowAtMidsummer, 0);  // the winter's snow has melted by summer

  if (!HasState("cumNin")) return;
  // Ecosystem N and P (plant, litter, soil organic matter and solution) change
  // by exactly the inputs less the losses that the balance sums collect.
  const double qDOM = md.par[md.FindSymbol(kParamSymbol, "qDOM")].value;
  const double qDOMR = md.par[md.FindSymbol(kParamSymbol, "qDOMR")].value;
  auto nitrogen = [&](const std::vector<double>& r) {
    auto S = [&](const char* s) { return r[StateColumn(s)]; };
    return S("BN") + S("DN") + S("WN") + S("SN") + S("ENH4") + S("ENO3") + S("EDOM") / qDOM +
           S("EDOMR") / qDOMR - (S("cumNin") - S("cumNout"));
  };
  auto phosphorus = [&](const std::vector<double>& r) {
    auto S = [&](const char* s) { return r[StateColumn(s)]; };
    return S("BP") + S("DP") + S("WP") + S("SP") + S("EPO4") - (S("cumPin") - S("cumPout"));
  };
  for (const auto& r : rows) {
    EXPECT_NEAR(nitrogen(r), nitrogen(rows.front()), 1e-8) << "N at " << r[0];
    EXPECT_NEAR(phosphorus(r), phosphorus(rows.front()), 1e-8) << "P at " << r[0];
  }
  EXPECT_GT(rows.back()[StateColumn("cumNout")], rows.front()[StateColumn("cumNout")]);
}

TEST_P(NuvivRun, YearlyOutputWritesTheRowOfTheChosenDay) {
  const Rows rows =
      Run({"--start", "1", "--stop", std::to_string(GetParam().yearlyStop), "--yearly", "200"});
  ASSERT_FALSE(rows.empty());
  std::vector<double> times;
  for (size_t i = 1; i < rows.size(); ++i) times.push_back(rows[i][0]);  // after the initial row
  EXPECT_EQ(times, GetParam().yearlyTimes);
  const int Jday = ProcessColumn("Jday");
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i][static_cast<size_t>(Jday)], 200);
}

TEST_P(NuvivRun, ExampleParameterFileCarriesTheModelsOwnLabels) {
  std::ifstream f(Par());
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

INSTANTIATE_TEST_SUITE_P(Revisions, NuvivRun, ::testing::ValuesIn(kRevisions),
                         [](const auto& info) { return std::string(info.param.program); });

}  // namespace
