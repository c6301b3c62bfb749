// Tests of the multi-species model: table layout for every species count, the
// event draw, single evaluations at the edges of the equations, the event step
// and the calibration to steady state.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "nuvspecies/equations.h"

namespace nuv {
namespace {

// ---------------------------------------------------------------------------
// Table layout.

class SpeciesLayoutTest : public ::testing::TestWithParam<int> {};

TEST_P(SpeciesLayoutTest, CountsAndPositionsFollowTheSpeciesCount) {
  const int J = GetParam();
  ModelData md(kSpeciesCapacities);
  SpeciesModel m;
  m.SetSpeciesCount(J);
  m.Define(md);
  const auto& d = md.ModelDef;
  // Three states per species plus three for the soil. It is also the number of derivative
  // processes, which fill positions 1 to n of the process table ahead of the species blocks.
  const int n = 3 * J + 3;

  EXPECT_EQ(d.modelname, "ZLK NUV");
  EXPECT_EQ(d.versionnumber, "1.1.0");
  EXPECT_EQ(d.timeunit, "year");
  EXPECT_TRUE(d.contactperson.empty());
  EXPECT_EQ(d.numstates, n);
  // The sum of n derivatives, 16 processes per species and 34 shared ones: (3J + 3) + 16J + 34.
  EXPECT_EQ(d.numprocesses, 19 * J + 37);
  EXPECT_EQ(d.numparams, 28 * J + 55);
  EXPECT_EQ(d.numdrivers, 4);
  EXPECT_LE(d.numstates, md.caps.states);
  EXPECT_LE(d.numparams, md.caps.params);
  EXPECT_EQ(m.ParamsPerSpecies(), 28);
  EXPECT_EQ(m.ProcsPerSpecies(), 16);

  // States: C, N, Vc per species, then the soil.
  for (int s = 1; s <= J; ++s) {
    const std::string ds = std::to_string(s);
    EXPECT_EQ(md.stat[3 * (s - 1) + 1].symbol, "Bc" + ds);
    EXPECT_EQ(md.stat[3 * (s - 1) + 1].name, "Sp. " + ds + " C");
    EXPECT_EQ(md.stat[3 * (s - 1) + 2].symbol, "Bn" + ds);
    EXPECT_EQ(md.stat[3 * (s - 1) + 3].symbol, "Vc" + ds);
    EXPECT_EQ(md.stat[3 * (s - 1) + 3].units, "");
  }
  EXPECT_EQ(md.stat[3 * J + 1].symbol, "DC");
  EXPECT_EQ(md.stat[3 * J + 2].symbol, "DN");
  EXPECT_EQ(md.stat[3 * J + 3].symbol, "EN");
  EXPECT_EQ(md.proc[1].units, "gC m-2groundt-1");
  EXPECT_EQ(md.proc[3].symbol, "dVc1dt");

  // Species blocks: processes and the parameters each owns.
  for (int s = 1; s <= J; ++s) {
    const std::string ds = std::to_string(s);
    // First process of the block of species s. With J = 3 and s = 2 this is 12 + 16 + 1 = 29.
    const int p0 = n + 16 * (s - 1) + 1;
    EXPECT_EQ(md.proc[p0].name, "Act Tiss C Sp" + ds);
    EXPECT_EQ(md.proc[p0].parameters, 6);
    // ParCount gives the number of parameters owned by the processes before this one, so it is 0
    // for species 1 and grows by 28 with each block.
    EXPECT_EQ(md.ParCount(p0), 28 * (s - 1));
    EXPECT_EQ(md.proc[p0 + 1].name, "Opt. C:N Sp. " + ds);
    EXPECT_EQ(md.proc[p0 + 7].name, "GPP Sp " + ds);
    EXPECT_EQ(md.proc[p0 + 8].symbol, "NPP Sp " + ds);
    EXPECT_EQ(md.proc[p0 + 15].symbol, "costNup" + ds);
    EXPECT_EQ(md.ParCount(p0 + 16), 28 * s);
    // Parameter positions start at 1 while offsets such as kQmin start at 0, so q0 is offset 0 of
    // the block.
    const int q0 = 28 * (s - 1) + 1;
    EXPECT_EQ(md.par[q0].symbol, "Bamax" + ds);
    for (int i = 1; i <= 5; ++i) {
      // Five allometry slots are set aside whatever J is. That keeps the block at 28 parameters
      // and the later offsets the same for each species count.
      const auto& slot = md.par[q0 + i];
      if (i <= J) {
        EXPECT_EQ(slot.symbol, "C" + std::to_string(i) + ds);
        EXPECT_EQ(slot.name, "Allometry Eff " + std::to_string(i) + " on " + ds);
      } else {
        // Slots for species that don't exist keep their place but carry no text.
        EXPECT_TRUE(slot.symbol.empty() && slot.name.empty() && slot.units.empty());
      }
    }
    EXPECT_EQ(md.par[q0 + kQmin].symbol, "qmin" + ds);
    EXPECT_EQ(md.par[q0 + kGC].symbol, "gC" + ds);
    EXPECT_EQ(md.par[q0 + kRNfix].symbol, "rNfix" + ds);
    // Looking a parameter up by symbol and computing its position from the layout must lead to the
    // same entry.
    EXPECT_EQ(md.FindSymbol(kParamSymbol, "rNfix" + ds), m.layout().speciesParam(s, kRNfix));
  }

  // Shared processes and parameters.
  const SpeciesLayout& L = m.layout();
  EXPECT_EQ(L.sharedProcess(0), n + 16 * J + 1);
  EXPECT_EQ(md.proc[L.sharedProcess(kBCT)].name, "Total veg C");
  EXPECT_EQ(md.ParCount(L.sharedProcess(kBCT)), 28 * J);
  EXPECT_EQ(md.par[28 * J + 1].name, "Light Extinction");
  EXPECT_EQ(md.proc[L.sharedProcess(kNEP)].symbol, "UCvT-RCvT-RCm");
  // The disturbance group holds three values per species and the immigration group two, so 3 * 4 +
  // 2 and 2 * 4 + 1 reach the last value of species 5. Both groups cover five species for each J
  // tested.
  const std::vector<std::pair<int, const char*>> shared = {
      {kKl, "Kl"},         {kDKS, "DKS"},       {kBetaNe, "betaNe"}, {kGamma, "gamma"},
      {kAlphaN, "alphaN"}, {kPsi, "psi"},       {kQ10psi, "Q10psi"}, {kEta, "eta"},
      {kRNfixm, "rNfixm"}, {kGammaN, "gammaN"}, {kDBwt, "DBwt"},     {kDB0first + 3 * 4 + 2, "frac5"},
      {kImm0first, "imm01"}, {kImm0first + 2 * 4 + 1, "immk5"}};
  for (const auto& [m_, sym] : shared) EXPECT_EQ(md.par[L.sharedParam(m_)].symbol, sym) << sym;
  // These parameters have neither symbol nor units, so they can't be found by symbol; the
  // evaluation tests below set them by position.
  for (int i = kQ10gC; i <= kQ10gNfix; ++i) {
    EXPECT_TRUE(md.par[L.sharedParam(i)].symbol.empty());
    EXPECT_TRUE(md.par[L.sharedParam(i)].units.empty());
  }
  // The eleven event processes carry colour class 1, every other process 0.
  for (int k = 1; k <= d.numprocesses; ++k)
    EXPECT_EQ(md.proc[k].colour, k >= L.sharedProcess(kDBall) ? 1 : 0) << k;
  EXPECT_EQ(md.proc[d.numprocesses].symbol, "IMM5");
  EXPECT_EQ(md.drive[kDriverRne].symbol, "Rne");
  EXPECT_EQ(md.drive[kDriverI].units, "MJ m-2 day-1");
}

// Covers the whole range that SetSpeciesCount lets through.
INSTANTIATE_TEST_SUITE_P(AllCounts, SpeciesLayoutTest, ::testing::Values(1, 2, 3, 4, 5));

// Fixed numbers worked out by hand for J = 3, as a check that doesn't depend on the formulas
// above. The positions in the trailing comments count from 0, the table indexes from 1.
TEST(SpeciesLayout, ThreeSpeciesLandmarks) {
  ModelData md(kSpeciesCapacities);
  SpeciesModel m;
  m.SetSpeciesCount(3);
  m.Define(md);
  EXPECT_EQ(md.ModelDef.numstates, 12);
  EXPECT_EQ(md.ModelDef.numprocesses, 94);
  EXPECT_EQ(md.ModelDef.numparams, 139);
  EXPECT_EQ(md.stat[10].symbol, "DC");           // position 9
  EXPECT_EQ(md.proc[61].name, "Total veg C");    // position 60
  EXPECT_EQ(md.par[85].name, "Light Extinction");  // position 84
  EXPECT_EQ(md.ParCount(13), 0);
  // Process 13 is the first species process, after the 12 derivatives, and owns 6 parameters:
  // Bamax and the five allometry slots.
  EXPECT_EQ(md.ParCount(14), 6);
}

TEST(SpeciesLayout, SpeciesCountIsClampedAndRedefiningKeepsValues) {
  SpeciesModel m;
  m.SetSpeciesCount(7);
  EXPECT_EQ(m.SpeciesCount(), 5);
  m.SetSpeciesCount(0);
  EXPECT_EQ(m.SpeciesCount(), 1);

  ModelData md(kSpeciesCapacities);
  m.SetSpeciesCount(5);
  m.Define(md);
  // Positions 2 and 7 are chosen because they mean the same for five species and for one: Bn1, and
  // qmin1 at 1 + 6. Redefining rewrites the descriptions but must leave values and hold flags
  // alone.
  md.stat[2].value = 42;
  md.stat[2].holdconstant = true;
  md.par[7].value = 3.5;
  m.SetSpeciesCount(1);
  m.Define(md);
  // Entries that were species processes for five species are derivative
  // processes now: they own no parameters.
  EXPECT_EQ(md.ModelDef.numparams, 83);
  // For one species 19 + 37 = 56 processes, of which the first six are derivatives, so position 6
  // becomes the last soil state's derivative.
  EXPECT_EQ(md.ModelDef.numprocesses, 56);
  EXPECT_EQ(md.proc[6].symbol, "dENdt");
  EXPECT_EQ(md.proc[6].parameters, 0);
  EXPECT_EQ(md.stat[2].value, 42);
  EXPECT_TRUE(md.stat[2].holdconstant);
  EXPECT_EQ(md.par[7].value, 3.5);
  EXPECT_EQ(md.par[7].symbol, "qmin1");
}

TEST(SpeciesLayout, TheModelOffersTheSpeciesChoiceAndTheCalibrationAsCapabilities) {
  const std::unique_ptr<Model> m = MakeSpeciesModel();
  SpeciesCapability* species = m->speciesCapability();
  ASSERT_NE(species, nullptr);
  EXPECT_EQ(species->MinSpeciesCount(), 1);
  EXPECT_EQ(species->MaxSpeciesCount(), 5);
  // Setting the count through the capability must reach the model itself: Define then lays out 3 *
  // 4 + 3 = 15 states.
  species->SetSpeciesCount(4);
  ModelData md(kSpeciesCapacities);
  m->Define(md);
  EXPECT_EQ(md.ModelDef.numstates, 15);
  // A copy offers them on itself, not on the original.
  const std::unique_ptr<Model> copy = m->Clone();
  ASSERT_NE(copy->speciesCapability(), nullptr);
  EXPECT_NE(copy->speciesCapability(), species);
  EXPECT_EQ(copy->speciesCapability()->SpeciesCount(), 4);
  CalibrationCapability* calibration = m->calibrationCapability();
  ASSERT_NE(calibration, nullptr);
  EXPECT_STREQ(calibration->CalibratingStatus(), "Calibrating");
  EXPECT_STREQ(calibration->CalibratedStatus(), "Calibration Complete");
}

TEST(SpeciesLayout, CloneKeepsTheSpeciesCountAndTheGeneratorAndIsIndependent) {
  SpeciesModel m;
  m.SetSpeciesCount(3);
  m.StartRun(21);
  // One number is drawn before cloning, so the copy has to take over the generator in mid-sequence
  // and not merely the seed.
  m.Uniform();
  const std::unique_ptr<Model> copy = m.Clone();
  auto& c = static_cast<SpeciesModel&>(*copy);
  EXPECT_EQ(c.SpeciesCount(), 3);
  EXPECT_EQ(c.Uniform(), m.Uniform());

  // From here on the copy is changed alone; the original must keep both its count and its place in
  // the number sequence.
  c.SetSpeciesCount(5);
  c.Uniform();
  EXPECT_EQ(m.SpeciesCount(), 3);
  ModelData a(kSpeciesCapacities), b(kSpeciesCapacities);
  m.Define(a);
  c.Define(b);
  EXPECT_EQ(a.ModelDef.numstates, 12);
  EXPECT_EQ(b.ModelDef.numstates, 18);
  SpeciesModel ref;
  ref.StartRun(21);
  // The original has drawn twice by now, once before cloning and once in the comparison. Its third
  // number matches the reference only if the copy's extra draw didn't advance it.
  for (int i = 0; i < 2; ++i) ref.Uniform();
  EXPECT_EQ(m.Uniform(), ref.Uniform());
}

// ---------------------------------------------------------------------------
// The event draw.

struct DrawCase {
  // The size of a is the event threshold, and a negative a asks for the shared number U in place
  // of a fresh r. A positive b scales an amount, a negative b gives the steepness of a fraction.
  double a, b, U, r;
  double expected;
  int fresh;  // uniform numbers taken
};

class SpeciesDrawTest : public ::testing::TestWithParam<DrawCase> {};

double SteepFraction(double x, double a, double b) {
  // Runs from 0 at x = a to 1 at x = 1. For x = 0.75, a = 0.5, b = -2 it is 1 - (1 - exp(-0.5)) /
  // (1 - exp(-1)), about 0.378.
  return 1 - (1 - std::exp((1 - x) * b)) / (1 - std::exp((1 - a) * b));
}

TEST_P(SpeciesDrawTest, FollowsTheTableOfCases) {
  const DrawCase& t = GetParam();
  int taken = 0;
  // The callback counts its calls, since the number of draws is as much a part of the contract as
  // the value: one draw more or less would shift each later event of a seeded run.
  const double v = DrawEvent(t.a, t.b, t.U, [&] {
    ++taken;
    return t.r;
  });
  EXPECT_NEAR(v, t.expected, 1e-12);
  EXPECT_EQ(taken, t.fresh);
}

// A fresh number is taken exactly when a lies in [0, 1), even if b = 0 makes the result 0, so the
// sequence doesn't depend on b. Worked case: a = 0.5, b = 4, r = 0.75 gives 0.25 * 4 / 0.5 = 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpeciesDrawTest,
    ::testing::Values(
        DrawCase{1, 5, 0.9, 0.9, 0, 0},                               // certain: no event, no number
        DrawCase{2, -3, 0.9, 0.9, 0, 0},
        DrawCase{0.5, 4, 0.1, 0.75, 2, 1},                             // amount: (r - a) b / (1 - a)
        DrawCase{0.5, 4, 0.9, 0.25, 0, 1},                             // r below a: no event
        DrawCase{0, 3, 0.9, 0.4, 1.2, 1},                              // a = 0: uniform on [0, b)
        DrawCase{0.5, -2, 0.1, 0.75, SteepFraction(0.75, 0.5, -2), 1},  // fraction
        DrawCase{0.5, -2, 0.9, 0.3, 0, 1},
        DrawCase{0.2, -2, 0.1, 0.999999, SteepFraction(0.999999, 0.2, -2), 1},
        DrawCase{-0.5, 4, 0.75, 0.1, 2, 0},                            // shared U: (U + a) b / (1 + a)
        DrawCase{-0.5, 4, 0.25, 0.9, 0, 0},
        DrawCase{-0.5, -2, 0.75, 0.1, SteepFraction(0.75, 0.5, -2), 0},
        DrawCase{0.5, 0, 0.9, 0.9, 0, 1},                              // b = 0: nothing
        DrawCase{-0.5, 0, 0.9, 0.9, 0, 0},
        DrawCase{0, 0, 0.9, 0.9, 0, 1}));

TEST(SpeciesDraw, SteepFractionLiesInUnitInterval) {
  // With b < 0 the fraction is 0 at r = a and approaches 1 as r approaches 1.
  for (double r = 0; r < 1; r += 0.01) {
    // The loop starts below a = 0.3, so it covers both the stretch without events and the rising
    // part of the curve.
    const double v = DrawEvent(0.3, -5, 0, [&] { return r; });
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 1);
  }
  EXPECT_NEAR(DrawEvent(0.3, -5, 0, [] { return 0.3; }), 0, 1e-15);
}

TEST(SpeciesDraw, UniformNumbersLieInHalfOpenUnitIntervalAndFollowTheSeed) {
  SpeciesModel a, b;
  a.StartRun(7);
  b.StartRun(7);
  for (int i = 0; i < 1000; ++i) {
    const double u = a.Uniform();
    EXPECT_GE(u, 0);
    EXPECT_LT(u, 1);
    EXPECT_EQ(u, b.Uniform());
  }
  b.StartRun(8);
  // Restarting a as well puts both generators at their first number, so only the seeds differ.
  a.StartRun(7);
  EXPECT_NE(a.Uniform(), b.Uniform());
}

// ---------------------------------------------------------------------------
// Single evaluations.

// A plot with plausible values for J species: trees with wood, soil organic
// matter and some inorganic nitrogen; disturbance and immigration switched off.
class SpeciesPlot {
 public:
  explicit SpeciesPlot(int J) : md(kSpeciesCapacities) {
    // The order matters: Define needs the species count, and the positions in L are valid only for
    // the layout with that count.
    model.SetSpeciesCount(J);
    model.Define(md);
    L = model.layout();
    for (int s = 1; s <= J; ++s) {
      state(L.Bc(s)) = 3000 + 500 * s;
      state(L.Bn(s)) = 30 + 2 * s;
      state(L.Vc(s)) = 0.4 + 0.05 * s;
      // One row in offset order, shared by all species. The zeros at offsets 1 to 5 are the
      // allometry slots; the lines below fill those of existing species and overwrite kFC and kGC.
      const double sp[28] = {600, 0, 0, 0, 0, 0, 30, 300, 0.012, 15, 1.0, 1.0, 260, 300, 40, 1.0,
                             0.8, 0.015, 0, 50, 400, 0.5, 0.008, 1.0, 1.0, 0, 0, 8};
      for (int p = 0; p < 28; ++p) par(L.speciesParam(s, p)) = sp[p];
      for (int i = 1; i <= J; ++i) par(L.speciesParam(s, kAllom + i - 1)) = i == s ? 1.0 : 0.3;
      // The species differ in these values, so mixing up two species changes the results.
      par(L.speciesParam(s, kFC)) = 0.8 + 0.2 * s;
      par(L.speciesParam(s, kGC)) = 240 + 10 * s;
    }
    state(L.DC()) = 8000;
    state(L.DN()) = 400;
    state(L.EN()) = 1.0;
    const double sh[30] = {0.5, 0.0004, 0.002, 0.0002, 1.3, 1.5, 2.0, 2.0, 1.5, 0.5,
                           1.0, 10,     1.0,   0.01,   0.5, 0.4, 0.4, 0.04, 2.0, 0.001,
                           30,  0.00002, 1.0,  5,      5,   2,   1.2, 1,    -4,  0.5};
    for (int m = 0; m < 30; ++m) shared(m) = sh[m];
    // Runs to kMaxSpecies and not J, because the shared block has entries for five species
    // whatever J is. A threshold of 1 also takes no random number, so a test's draw sequence
    // contains U and just the events it switches on.
    for (int i = 1; i <= kMaxSpecies; ++i) {
      shared(kDB0first + 3 * (i - 1)) = 1;      // no species disturbance
      shared(kDB0first + 3 * (i - 1) + 1) = -6;
      shared(kDB0first + 3 * (i - 1) + 2) = 0.6;
      shared(kImm0first + 2 * (i - 1)) = 1;     // no immigration
      shared(kImm0first + 2 * (i - 1) + 1) = 10;
    }
    md.drive[kDriverEC].value = 350;
    md.drive[kDriverT].value = 8;
    md.drive[kDriverI].value = 12;
    md.drive[kDriverRne].value = 0.6;
  }

  double& state(int k) { return md.stat[k].value; }
  double& par(int k) { return md.par[k].value; }
  double& shared(int m) { return md.par[L.sharedParam(m)].value; }
  double proc(int k) const { return md.proc[k].value; }
  double sp(int s, int k) const { return md.proc[L.speciesProcess(s, k)].value; }
  double sh(int m) const { return md.proc[L.sharedProcess(m)].value; }
  // Derivatives occupy the first positions of the process table in state order, so a state's
  // position also finds its derivative.
  double deriv(int k) const { return md.proc[k].value; }

  void Evaluate(bool discrete = false) {
    // The call works on the plot's own tables: processes, reset negative states and events all
    // land in md, and a second Evaluate starts from what the first one left.
    DerivCall c{md.drive, md.par, md.stat, 0, 0, md.proc, discrete, options, md.ModelDef, md.dayofyear};
    EvaluateModel(model, c);
  }

  ModelData md;
  SpeciesModel model;
  SpeciesLayout L;
  TRunOptions options;
};

TEST(SpeciesEvaluation, OneSpeciesTakesItsOwnShareOfLightAndSoil) {
  SpeciesPlot p(1);
  p.Evaluate();
  const double Kl = p.shared(kKl);
  // The soil coefficient depends on soil nitrogen: the kDKS part fades exponentially as DN rises,
  // leaving kKS.
  const double KSe = p.shared(kKS) + p.shared(kDKS) * std::exp(-p.shared(kKSm) * p.state(p.L.DN()));
  // With no competitor the species' share is 1, so just the total interception 1 - exp(-K * S)
  // remains.
  EXPECT_NEAR(p.sp(1, kWC), 1 - std::exp(-Kl * p.sp(1, kSc)), 1e-12);
  EXPECT_NEAR(p.sp(1, kWN), 1 - std::exp(-KSe * p.sp(1, kSn)), 1e-12);
  // Carbon balance of the species is written into its derivative.
  EXPECT_NEAR(p.deriv(p.L.Bc(1)), p.sp(1, kUCv) - p.sp(1, kRCv) - p.sp(1, kLCv), 1e-9);
  EXPECT_NEAR(p.sh(kNPPT), p.sp(1, kNPP), 1e-9);
  for (int k = 1; k <= p.md.ModelDef.numprocesses; ++k) EXPECT_TRUE(std::isfinite(p.proc(k))) << k;
}

TEST(SpeciesEvaluation, NonPositiveQ10IgnoresTemperature) {
  for (double q10 : {0.0, -2.0}) {
    SpeciesPlot cold(2), warm(2);
    cold.shared(kQ10gC) = warm.shared(kQ10gC) = q10;
    cold.md.drive[kDriverT].value = -5;
    warm.md.drive[kDriverT].value = 25;
    cold.Evaluate();
    warm.Evaluate();
    // Exact equality is intended: with a Q10 of zero or less, temperature must not enter the
    // carbon uptake at all, not even as rounding.
    EXPECT_EQ(cold.sp(1, kUCv), warm.sp(1, kUCv)) << q10;
    EXPECT_NE(cold.sp(1, kUNv), warm.sp(1, kUNv)) << q10;  // Q10 on gN still acts
  }
}

TEST(SpeciesEvaluation, SpeciesBelowTheCarbonGuardIsAbsent) {
  SpeciesPlot p(2);
  p.state(p.L.Bc(2)) = 0.0005;  // positive but below 0.001
  p.Evaluate();
  for (int k = 0; k < kProcsPerSpecies; ++k) {
    // An absent species reports 1 for the two ratios kQopt and kQ and 0 for its other processes.
    const double expected = (k == kQopt || k == kQ) ? 1 : 0;
    EXPECT_EQ(p.sp(2, k), expected) << k;
  }
  EXPECT_EQ(p.deriv(p.L.Bc(2)), 0);
  EXPECT_EQ(p.deriv(p.L.Bn(2)), 0);
  EXPECT_EQ(p.deriv(p.L.Vc(2)), 0);
  EXPECT_EQ(p.state(p.L.Bc(2)), 0.0005);  // the table keeps its value
  EXPECT_NEAR(p.sh(kSCT), p.sp(1, kSc), 1e-12);
  // The tolerance is far below 0.0005, so the check would notice if the absent species' carbon
  // were still in the total.
  EXPECT_NEAR(p.sh(kBCT), p.state(p.L.Bc(1)), 1e-12);
}

TEST(SpeciesEvaluation, NegativeStatesAreSetToZero) {
  SpeciesPlot p(1);
  p.state(p.L.EN()) = -0.2;
  p.state(p.L.Vc(1)) = -1e-9;
  p.Evaluate();
  // The reset is written back to the state table, not just applied to a local copy, so the caller
  // sees 0 afterwards.
  EXPECT_EQ(p.state(p.L.EN()), 0);
  EXPECT_EQ(p.state(p.L.Vc(1)), 0);
  // No inorganic nitrogen: no leaching, no microbial uptake, free fixation 100.
  EXPECT_EQ(p.sh(kLNE), 0);
  EXPECT_EQ(p.sh(kUNm), 0);
  EXPECT_EQ(p.sh(kNfixm), 100);
  EXPECT_EQ(p.sh(kNT), 0);
}

// dEN times the sorption slope is the plain inorganic nitrogen balance.
double PlainBalance(const SpeciesPlot& p, int J) {
  // Free fixation is no term of this balance.
  double b = p.md.drive[kDriverRne].value + p.sh(kRNm) - p.sh(kLNE) - p.sh(kUNm);
  for (int s = 1; s <= J; ++s) b -= p.sp(s, kUNv);
  return b;
}

TEST(SpeciesEvaluation, SorptionSlope) {
  {  // gammaN = 1: 1 + beta0 Nmax^2 / (Nmax + beta0 EN)^2
    SpeciesPlot p(2);
    p.shared(kGammaN) = 1;
    p.Evaluate();
    const double Nmax = p.shared(kNmax), b0 = p.shared(kBeta0), EN = p.state(p.L.EN());
    // This is the derivative of total nitrogen NT with respect to EN, with NT as checked below. NT
    // changes by the plain balance, so dividing by the slope turns that into the change of EN.
    const double slope = 1 + b0 * Nmax * Nmax / std::pow(Nmax + b0 * EN, 2);
    EXPECT_NEAR(p.deriv(p.L.EN()), PlainBalance(p, 2) / slope, 1e-12);
    EXPECT_NEAR(p.sh(kNT), b0 * Nmax * EN / (Nmax + b0 * EN) + EN, 1e-12);
  }
  {  // gammaN != 1: the model's own slope, kept as it is
    SpeciesPlot p(2);
    p.shared(kGammaN) = 1.2;
    p.state(p.L.EN()) = 0.7;
    p.Evaluate();
    const double Nmax = p.shared(kNmax), b0 = p.shared(kBeta0), g = 1.2, EN = 0.7;
    const double X = std::pow(std::pow(Nmax, g) + std::pow(b0 * EN, g), 1 / g);
    const double slope = 1 + b0 * Nmax / X - b0 * b0 * g * Nmax * std::pow(EN, g) / (X * X);
    EXPECT_NEAR(p.deriv(p.L.EN()), PlainBalance(p, 2) / slope, 1e-12);
  }
  {  // no sorption capacity: the plain balance
    SpeciesPlot p(2);
    // Without capacity nothing is sorbed: the slope is 1 and total nitrogen equals EN exactly.
    p.shared(kNmax) = 0;
    p.Evaluate();
    EXPECT_NEAR(p.deriv(p.L.EN()), PlainBalance(p, 2), 1e-12);
    EXPECT_EQ(p.sh(kNT), p.state(p.L.EN()));
  }
}

TEST(SpeciesEvaluation, HeldStateHasZeroDerivativeAndTheSameProcesses) {
  SpeciesPlot free(2), held(2);
  held.md.stat[held.L.DC()].holdconstant = true;
  held.md.stat[held.L.Vc(1)].holdconstant = true;
  free.Evaluate();
  held.Evaluate();
  // Makes sure the zero expected for the held state comes from holding it and not from a balance
  // that happens to be zero.
  ASSERT_NE(free.deriv(free.L.DC()), 0);
  EXPECT_EQ(held.deriv(held.L.DC()), 0);
  EXPECT_EQ(held.deriv(held.L.Vc(1)), 0);
  for (int k = 1; k <= free.md.ModelDef.numprocesses; ++k) {
    if (k == free.L.DC() || k == free.L.Vc(1)) continue;
    // Holding a state affects its own derivative entry alone; the remaining processes must match
    // bit for bit.
    EXPECT_EQ(held.proc(k), free.proc(k)) << k;
  }
}

TEST(SpeciesEvaluation, NoMicrobialConsumptionGivesZeroEfficiencies) {
  SpeciesPlot p(1);
  // With both parameters at zero the microbes consume nothing, and the efficiencies must come out
  // as 0 and not as the NaN of 0 / 0.
  p.shared(kPsi) = 0;
  p.shared(kAlphaN) = 0;
  p.Evaluate();
  EXPECT_EQ(p.sh(kMUN), 0);
  EXPECT_EQ(p.sh(kLambdaC), 0);
  EXPECT_EQ(p.sh(kLambdaN), 0);
  EXPECT_EQ(p.sh(kRCm), 0);
}

TEST(SpeciesEvaluation, CostControlledFixation) {
  SpeciesPlot p(1);
  p.par(p.L.speciesParam(1, kGNfix)) = 0.002;
  p.par(p.L.speciesParam(1, kVNfix)) = -1;
  p.par(p.L.speciesParam(1, kRNfix)) = -1e6;  // cheap fixation: D large and positive
  p.Evaluate();
  const double cost = p.sp(1, kCostNup);
  EXPECT_NE(cost, 0);
  // D is the cost of uptake minus rNfix, here cost + 1e6, so D / (1 + D) is almost 1 and fixation
  // runs near its ceiling.
  const double D = cost + 1e6;
  // The exponent is the plot's temperature over ten: 8 / 10 = 0.8.
  const double f = std::pow(p.shared(kQ10gNfix), 0.8);
  const double expected = f * 0.002 * 15 * p.sp(1, kBA) * (1 - p.state(p.L.Vc(1))) * D / (1 + D);
  EXPECT_NEAR(p.sp(1, kNfix), expected, 1e-9 * expected);
  // A zero gNfix turns off the cost calculation as well as the fixation.
  p.par(p.L.speciesParam(1, kGNfix)) = 0;
  p.Evaluate();
  EXPECT_EQ(p.sp(1, kCostNup), 0);
  EXPECT_EQ(p.sp(1, kNfix), 0);
}

// ---------------------------------------------------------------------------
// The event step.

TEST(SpeciesEventStep, WithoutTheDiscreteFlagNothingHappens) {
  SpeciesPlot p(2);
  p.shared(kDB0all) = 0;  // an event every step, were it asked for
  p.shared(kImm0first) = 0;
  // The marker 123 shows whether the event processes were written at all; a 0 could also come from
  // an event step that drew nothing.
  for (int m = kDBall; m < kSharedProcesses; ++m) p.md.proc[p.L.sharedProcess(m)].value = 123;
  std::vector<double> before;
  for (int k = 1; k <= p.md.ModelDef.numstates; ++k) before.push_back(p.state(k));
  p.Evaluate(false);
  for (int k = 1; k <= p.md.ModelDef.numstates; ++k) EXPECT_EQ(p.state(k), before[k - 1]);
  for (int m = kDBall; m < kSharedProcesses; ++m) EXPECT_EQ(p.sh(m), 123);
}

TEST(SpeciesEventStep, DisturbanceReturningEverythingToTheSoilConservesCarbonAndNitrogen) {
  SpeciesPlot p(3);
  p.shared(kDBwt) = 0;  // species disturbance only
  for (int s = 1; s <= 3; ++s) {
    // Threshold 0 lets any fresh number above 0 cause an event.
    p.shared(kDB0first + 3 * (s - 1)) = 0;       // always an event
    p.shared(kDB0first + 3 * (s - 1) + 1) = -3;  // a share of the carbon
    p.shared(kDB0first + 3 * (s - 1) + 2) = 1;   // all of it to the soil
  }
  p.model.StartRun(11);
  p.md.proc[p.L.sharedProcess(kDB1 + 3)].value = 123;   // species 4 and 5 do not exist
  p.md.proc[p.L.sharedProcess(kImm1 + 4)].value = 123;
  double C0 = p.state(p.L.DC()), N0 = p.state(p.L.DN());
  // Vegetation and soil organic matter are summed together because the disturbance only moves
  // matter between them. Inorganic nitrogen stays out of the sum.
  for (int s = 1; s <= 3; ++s) C0 += p.state(p.L.Bc(s)), N0 += p.state(p.L.Bn(s));
  const double Bc1 = p.state(p.L.Bc(1));
  p.Evaluate(true);
  double C1 = p.state(p.L.DC()), N1 = p.state(p.L.DN());
  for (int s = 1; s <= 3; ++s) C1 += p.state(p.L.Bc(s)), N1 += p.state(p.L.Bn(s));
  EXPECT_NEAR(C1, C0, 1e-9 * C0);
  EXPECT_NEAR(N1, N0, 1e-9 * N0);
  EXPECT_GT(p.sh(kDB1), 0);
  EXPECT_LE(p.sh(kDB1), Bc1);
  // The event changes the state directly within the evaluation, without waiting for an integration
  // step.
  EXPECT_NEAR(p.state(p.L.Bc(1)), Bc1 - p.sh(kDB1), 1e-9);
  EXPECT_EQ(p.sh(kDB1 + 3), 123);  // processes of species beyond J keep their values
  EXPECT_EQ(p.sh(kImm1 + 4), 123);
}

TEST(SpeciesEventStep, DrawsFollowTheFixedOrder) {
  // U, the plot-wide draw, the species disturbances, then the immigrations.
  SpeciesPlot p(2);
  p.shared(kDB0all) = 0.25;
  p.shared(kDBkall) = 8;
  p.shared(kDBwt) = 1;
  p.shared(kDB0first) = 0.1;
  p.shared(kDB0first + 1) = 2;
  p.shared(kDB0first + 3) = -0.1;  // species 2 uses the shared U
  p.shared(kDB0first + 4) = 2;
  p.shared(kImm0first) = 0;
  p.shared(kImm0first + 1) = -10;  // the sign of immk is dropped
  p.shared(kImm0first + 2) = 0;
  p.shared(kImm0first + 3) = 4;
  p.model.StartRun(99);
  SpeciesModel ref;
  ref.StartRun(99);
  // The shared U is drawn first, whether or not a species goes on to use it.
  ref.Uniform();                       // U
  const double rAll = ref.Uniform();   // plot-wide disturbance
  // Species 1 uses up its number even though DBwt = 1 gives its own disturbance no weight;
  // skipping it here would misalign i1 and i2.
  ref.Uniform();                       // species 1 (species 2 uses U)
  const double i1 = ref.Uniform(), i2 = ref.Uniform();
  p.Evaluate(true);
  const double DBall = std::max(0.0, (rAll - 0.25) * 8 / 0.75);
  EXPECT_DOUBLE_EQ(p.sh(kDBall), DBall);
  EXPECT_DOUBLE_EQ(p.sh(kDB1), DBall);  // DBwt = 1: the plot-wide amount
  // Above 1000 gC immigration is damped exponentially. The formula uses 3500 and 4000, the carbon
  // at the start of the step and not what the disturbance leaves.
  EXPECT_DOUBLE_EQ(p.sh(kImm1), i1 * 10 * std::exp(-0.005 * (3500 - 1000)));
  EXPECT_DOUBLE_EQ(p.sh(kImm1 + 1), i2 * 4 * std::exp(-0.005 * (4000 - 1000)));
}

TEST(SpeciesEventStep, ImmigrationIntoALargeSpeciesIsScaledDown) {
  SpeciesPlot p(1);
  p.state(p.L.Bc(1)) = 1200;
  p.state(p.L.Bn(1)) = 12;
  p.state(p.L.Vc(1)) = 0.2;
  p.shared(kImm0first) = 0;
  p.shared(kImm0first + 1) = 10;
  p.model.StartRun(5);
  SpeciesModel ref;
  ref.StartRun(5);
  ref.Uniform();  // U
  // 1200 gC is 200 above the limit, so the damping factor is exp(-0.005 * 200) = exp(-1).
  const double G = ref.Uniform() * 10 * std::exp(-1.0);
  p.Evaluate(true);
  EXPECT_NEAR(p.sh(kImm1), G, 1e-12);
  EXPECT_NEAR(p.state(p.L.Bc(1)), 1200 + G, 1e-9);
  // Immigrants bring nitrogen at a C:N ratio of 30.
  EXPECT_NEAR(p.state(p.L.Bn(1)), 12 + G / 30, 1e-12);
  // The new effort is the carbon-weighted mean of 0.5 for immigrants and 0.2 for residents. With G
  // = 2 it would be (1 + 240) / 1202, about 0.2005.
  EXPECT_NEAR(p.state(p.L.Vc(1)), (0.5 * G + 1200 * 0.2) / (1200 + G), 1e-12);
}

TEST(SpeciesEventStep, SpeciesWithoutCarbonOrImmigrantsKeepsItsEffort) {
  SpeciesPlot p(2);
  p.state(p.L.Bc(2)) = 0;
  p.state(p.L.Bn(2)) = 0;
  p.state(p.L.Vc(2)) = 0.3;
  p.shared(kDB0first + 3) = 0;  // a disturbance is drawn, but there is nothing to take
  p.shared(kDB0first + 4) = 5;
  p.shared(kDBwt) = 0;
  p.Evaluate(true);
  EXPECT_EQ(p.sh(kDB1 + 1), 0);
  EXPECT_EQ(p.state(p.L.Bc(2)), 0);
  // With neither residents nor immigrants the weighted mean would be 0 / 0, so the old effort has
  // to stay.
  EXPECT_EQ(p.state(p.L.Vc(2)), 0.3);
}

TEST(SpeciesEventStep, SeededEventSequencesRepeat) {
  auto run = [](uint64_t seed) {
    SpeciesPlot p(3);
    p.shared(kDB0all) = 0.5;
    for (int s = 1; s <= 3; ++s) {
      p.shared(kDB0first + 3 * (s - 1)) = 0.5;
      p.shared(kImm0first + 2 * (s - 1)) = 0.5;
    }
    p.model.StartRun(seed);
    std::vector<double> trace;
    for (int i = 0; i < 50; ++i) {
      // No integration takes place between evaluations, so the trace differs from the start values
      // through events alone, and each event acts on the states left by the previous ones.
      p.Evaluate(true);
      for (int k = 1; k <= p.md.ModelDef.numstates; ++k) trace.push_back(p.state(k));
    }
    return trace;
  };
  EXPECT_EQ(run(3), run(3));
  EXPECT_NE(run(3), run(4));
}

// ---------------------------------------------------------------------------
// Calibration.

TEST(SpeciesCalibration, MakesTheOptimalCNEqualThePresentOneAndRepeats) {
  SpeciesPlot p(3);
  // A time the calibration is never given, so the check below proves that the callback ran.
  double drivenAt = -1;
  auto drivers = [&](paramarray& drive, double t) {
    drivenAt = t;
    drive[kDriverT].value = 9;
  };
  const SpeciesCalibration first = p.model.CalibrateToSteadyState(p.md, 40, drivers);
  EXPECT_EQ(drivenAt, 40);
  EXPECT_EQ(first.status, kCalibrationCompleteStatus);
  p.Evaluate();
  for (int s = 1; s <= 3; ++s) {
    EXPECT_NEAR(p.sp(s, kQopt), p.state(p.L.Bc(s)) / p.state(p.L.Bn(s)), 1e-9) << s;
    // The returned arrays count species from 0, the layout from 1. The fitted value must be both
    // returned and stored in the parameter table.
    EXPECT_EQ(first.qmin[s - 1], p.par(p.L.speciesParam(s, kQmin)));
  }
  // Calibrating again from fitted parameters must reproduce them exactly, so repeated use can't
  // make them drift.
  const SpeciesCalibration second = p.model.CalibrateToSteadyState(p.md, 40, drivers);
  for (int s = 0; s < 3; ++s) EXPECT_EQ(second.qmin[s], first.qmin[s]);
}

TEST(SpeciesCalibration, BringsTheSpeciesToSteadyState) {
  SpeciesPlot p(2);
  p.model.CalibrateToSteadyState(p.md, 0, nullptr);
  p.Evaluate();
  for (int s = 1; s <= 2; ++s) {
    // The tolerance is relative to the uptake flux, because the derivative is a small difference
    // of large terms.
    EXPECT_NEAR(p.deriv(p.L.Bc(s)), 0, 1e-9 * p.sp(s, kUCv)) << s;
    EXPECT_NEAR(p.deriv(p.L.Bn(s)), 0, 1e-9 * p.sp(s, kUNv)) << s;
    EXPECT_NEAR(p.deriv(p.L.Vc(s)), 0, 1e-9) << s;
  }
  // Without free fixation the soil balances close as well.
  SpeciesPlot q(2);
  q.shared(kGNfixm) = 0;
  q.model.CalibrateToSteadyState(q.md, 0, nullptr);
  q.Evaluate();
  EXPECT_NEAR(q.deriv(q.L.DC()), 0, 1e-9 * q.sh(kRCm));
  EXPECT_NEAR(q.deriv(q.L.DN()), 0, 1e-9 * q.sh(kRNm));
  EXPECT_NEAR(q.deriv(q.L.EN()), 0, 1e-9 * q.sh(kRNm));
  // Rules out balances that close merely because the microbes have been switched off.
  EXPECT_GT(q.shared(kPsi), 0);
}

TEST(SpeciesCalibration, SpeciesWithoutCarbonGetsDefaults) {
  SpeciesPlot p(2);
  p.state(p.L.Bc(2)) = 0;
  p.state(p.L.Bn(2)) = 0;
  // A value that can't be mistaken for a result, so the 0 expected below must have been written by
  // the calibration.
  p.par(p.L.speciesParam(2, kGC)) = -5;
  const SpeciesCalibration r = p.model.CalibrateToSteadyState(p.md, 0, nullptr);
  EXPECT_EQ(r.qmin[1], 1);
  EXPECT_EQ(r.gC[1], 0);  // no GPP
  EXPECT_EQ(r.gN[1], 0);  // no uptake
  EXPECT_EQ(p.par(p.L.speciesParam(2, kQmin)), 1);
  EXPECT_EQ(p.par(p.L.speciesParam(2, kGC)), 0);
}

TEST(SpeciesCalibration, ZeroLeachingIsAFloatingPointFailureAfterTheSpeciesAreStored) {
  SpeciesPlot p(1);
  p.shared(kBetaNe) = 0;  // LNE = 0
  const double betaNe = p.shared(kBetaNe), psi = p.shared(kPsi);
  EXPECT_THROW(p.model.CalibrateToSteadyState(p.md, 0, nullptr), EMathError);
  // The failure comes before the shared parameters are stored, so betaNe and psi keep their
  // values.
  EXPECT_EQ(p.shared(kBetaNe), betaNe);
  EXPECT_EQ(p.shared(kPsi), psi);
  p.Evaluate();
  // A failed calibration is not rolled back: the species parameters fitted before the exception
  // stay in the table, and a caller that catches it has to expect that.
  EXPECT_NEAR(p.sp(1, kQopt), p.state(p.L.Bc(1)) / p.state(p.L.Bn(1)), 1e-9);  // qmin stored
}

}  // namespace
}  // namespace nuv
