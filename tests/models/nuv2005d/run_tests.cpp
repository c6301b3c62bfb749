// Headless runs of the NUV2005 daily model on the example forest: twenty years
// stay finite and ecologically sensible, and the cumulative states keep the
// carbon and nitrogen balances of the pools.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "nuv2005d/equations.h"
#include "nuv2005d/nuv2005d.h"
#include "outputfile.h"
#include "presets.h"
#include "runcontroller.h"
#include "sinks.h"
#include "session.h"
#include "tempfolder.h"

namespace nuv::nuv2005d {
namespace {

const std::string kExamples = NUV2005D_EXAMPLES;

ProgramInfo Program() {
  return ProgramInfo{"nuv2005d", "test", CompactShell(), [] { return MakeNuv2005dModel(); }};
}

// One output row: the time, the drivers, the states and the model processes.
struct Row {
  std::vector<double> v;
  double time() const { return v[0]; }
  double drv(int k) const { return v[static_cast<size_t>(k)]; }
  double st(int k) const { return v[static_cast<size_t>(kNumDrivers + k)]; }
  double proc(int p) const { return v[static_cast<size_t>(kNumDrivers + p)]; }  // p > 63
};

class Nuv2005dExampleRun : public ::testing::Test {
 protected:
  void SetUp() override {
    s = std::make_unique<Session>(Program());
    s->Define();
    ASSERT_TRUE(s->ReadParams(kExamples + "/temperate_forest.par"));
    s->drvFileName = kExamples + "/temperate_forest.drr";
    s->outFileName = dir.file("forest.out");
  }

  RunResult Run(double start, double stop) {
    s->times.StartTime = start;
    s->times.StopTime = stop;
    return MakeFileRun(*s, nullptr, 1);
  }

  std::vector<Row> Rows() const {
    OutputReader r;
    r.Open(s->outFileName);
    std::vector<Row> rows;
    const int n = OutputFieldCount(s->outputForm, s->md.ModelDef);
    Row row{std::vector<double>(static_cast<size_t>(n))};
    while (r.ReadRow(n, row.v.data())) rows.push_back(row);
    return rows;
  }

  nuv::testing::TempFolder dir;
  std::unique_ptr<Session> s;
};

TEST_F(Nuv2005dExampleRun, TwentyYearsStayFiniteSensibleAndBalanced) {
  const RunResult result = Run(1, 7300);
  ASSERT_TRUE(result.ok) << result.message;
  const std::vector<Row> rows = Rows();
  ASSERT_EQ(rows.size(), 7301u);
  const Row& first = rows.front();
  const Row& last = rows.back();
  EXPECT_EQ(first.time(), 0);
  EXPECT_EQ(last.time(), 7300);

  for (const Row& r : rows)
    for (double x : r.v) ASSERT_TRUE(std::isfinite(x)) << "row " << r.time();

  // Positive pools, efforts sharing one unit, sensible sizes.
  for (const Row& r : rows) {
    for (int k : {st::Enh4, st::Eno3, st::Bc, st::Bn, st::Dc, st::Dn, st::Vc, st::Vn})
      ASSERT_GT(r.st(k), 0) << "state " << k << " row " << r.time();
    ASSERT_NEAR(r.st(st::Vc) + r.st(st::Vn), 1, 1e-9);
  }
  EXPECT_GT(last.st(st::Bc), 8000);
  EXPECT_LT(last.st(st::Bc), 25000);
  EXPECT_GT(last.st(st::Dc), 5000);
  EXPECT_LT(last.st(st::Dc), 15000);

  // A seasonal cycle every year: bare canopy in winter, full in summer, and
  // uptake far larger in summer than in winter.
  for (size_t y = 0; y < 20; ++y) {
    double fcMin = 1, fcMax = 0, gppSummer = 0, gppWinter = 0;
    for (size_t d = 1; d <= 365; ++d) {
      const Row& r = rows[y * 365 + d];
      fcMin = std::min(fcMin, r.proc(pr::fc));
      fcMax = std::max(fcMax, r.proc(pr::fc));
      const double doy = static_cast<double>(d);
      if (doy >= 170 && doy < 230) gppSummer += r.proc(pr::UCv);
      if (doy < 30 || doy >= 335) gppWinter += r.proc(pr::UCv);
    }
    EXPECT_EQ(fcMax, 1) << "year " << y + 1;
    EXPECT_DOUBLE_EQ(fcMin, 0.1) << "year " << y + 1;
    EXPECT_GT(gppSummer, 5 * gppWinter) << "year " << y + 1;
  }
  const double gpp = last.st(st::CumUcv) / 20, npp = last.st(st::CumNPP) / 20;
  EXPECT_GT(gpp, 800);
  EXPECT_LT(gpp, 2500);
  EXPECT_GT(npp, 0.3 * gpp);
  EXPECT_LT(npp, 0.7 * gpp);

  // One harvest every model year of 366 days, on the harvest day.
  std::vector<size_t> harvests;
  double harvestC = 0, harvestN = 0;
  for (size_t i = 1; i < rows.size(); ++i) {
    if (rows[i].proc(pr::Hcv) > 0) {
      harvests.push_back(i);
      EXPECT_EQ(rows[i].st(st::Jday), 200);
    }
    harvestC += rows[i].proc(pr::Hcv);
    harvestN += rows[i].proc(pr::Hnv);
  }
  ASSERT_EQ(harvests.size(), 20u);
  for (size_t j = 1; j < harvests.size(); ++j) EXPECT_EQ(harvests[j] - harvests[j - 1], 366u);

  // Balances: the pools change by the cumulative inputs and losses and the harvest.
  auto totalN = [](const Row& r) {
    return r.st(st::Bn) + r.st(st::Dn) + r.st(st::Enh4) + r.st(st::Eno3);
  };
  auto totalC = [](const Row& r) { return r.st(st::Bc) + r.st(st::Dc); };
  double carbonInputs = 0;  // DOC from the air and from upslope, not kept in a state
  for (size_t i = 1; i < rows.size(); ++i) carbonInputs += rows[i].drv(dr::Rdoce) + rows[i].drv(dr::Rdocu);
  const double dN = totalN(last) - totalN(first);
  const double dC = totalC(last) - totalC(first);
  EXPECT_NEAR(dN, last.st(st::CumRN) - last.st(st::CumLnt) + last.st(st::CumNfix) - harvestN, 1e-8 * totalN(first));
  EXPECT_NEAR(dC, last.st(st::CumNEP) + carbonInputs - last.st(st::CumLdoc) - harvestC, 1e-8 * totalC(first));

  // The cumulative states add up among themselves.
  struct Sum {
    int total;
    std::vector<std::pair<int, double>> parts;
  };
  const Sum sums[] = {
      {st::CumNPP, {{st::CumUcv, 1}, {st::CumRcv, -1}}},
      {st::CumNEP, {{st::CumNPP, 1}, {st::CumRcm, -1}}},
      {st::CumRcv, {{st::CumRcva, 1}, {st::CumRcvw, 1}}},
      {st::CumLcv, {{st::CumLcva, 1}, {st::CumLcvw, 1}}},
      {st::CumLcva, {{st::CumLcvf, 1}, {st::CumLcvr, 1}}},
      {st::CumLcvf, {{st::CumLcve, 1}, {st::CumLcvd, 1}}},
      {st::CumLnv, {{st::CumLnva, 1}, {st::CumLnvw, 1}}},
      {st::CumLnva, {{st::CumLnvf, 1}, {st::CumLnvr, 1}}},
      {st::CumUnv, {{st::CumUnh4v, 1}, {st::CumUno3v, 1}}},
      {st::CumUnm, {{st::CumUnh4m, 1}, {st::CumUno3m, 1}}},
      {st::CumNNmin, {{st::CumRnm, 1}, {st::CumUnm, -1}}},
      {st::CumRNe, {{st::CumRnh4e, 1}, {st::CumRno3e, 1}}},
      {st::CumLndin, {{st::CumLnh4, 1}, {st::CumLno3, 1}}},
      {st::CumLnh4, {{st::CumLnh4d, 1}, {st::CumLnh4c, 1}}},
      {st::CumLno3, {{st::CumLno3d, 1}, {st::CumLno3c, 1}}},
      {st::CumLdoc, {{st::CumLdocd, 1}, {st::CumLdocc, 1}}},
      {st::CumLdon, {{st::CumLdond, 1}, {st::CumLdonc, 1}}},
      {st::CumLnd, {{st::CumLnh4d, 1}, {st::CumLno3d, 1}, {st::CumLdond, 1}}},
      {st::CumLnc, {{st::CumLnh4c, 1}, {st::CumLno3c, 1}, {st::CumLdonc, 1}}},
      {st::CumLnt, {{st::CumLnd, 1}, {st::CumLnc, 1}, {st::CumLdenit, 1}}},
  };
  for (const Sum& sum : sums) {
    double x = 0, scale = 0;
    for (const auto& [k, sign] : sum.parts) {
      x += sign * last.st(k);
      scale += std::fabs(last.st(k));
    }
    EXPECT_NEAR(last.st(sum.total), x, 1e-9 * scale) << s->md.stat[sum.total].symbol;
  }
  EXPECT_EQ(last.st(st::CumNfix), 0);
}

// A held biomass keeps its value through the integration; only the yearly
// harvest, a discrete update, still changes it.
TEST_F(Nuv2005dExampleRun, HeldBiomassChangesOnlyByTheHarvest) {
  s->md.stat[st::Bc].holdconstant = true;
  s->options.current.HoldStatesConstant = true;
  s->options.current.NormalRun = false;
  const double Bc0 = s->md.stat[st::Bc].value;
  const RunResult result = Run(1, 365);
  ASSERT_TRUE(result.ok) << result.message;
  const std::vector<Row> rows = Rows();
  double expected = Bc0;
  for (size_t i = 1; i < rows.size(); ++i) {
    expected -= rows[i].proc(pr::Hcv);
    ASSERT_EQ(rows[i].st(st::Bc), expected) << "row " << rows[i].time();
  }
  EXPECT_LT(expected, Bc0);
  EXPECT_GT(rows.back().st(st::CumUcv), 0);  // the rest of the model went on
}

}  // namespace
}  // namespace nuv::nuv2005d
