// The NUVIV derivatives routine (second revision) on single calls: effort
// normalisation, calendar, thaw, day length, the discrete-step updates, the
// year-end calibration, the hold rule and the free accumulators.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "nuviv/equations.h"
#include "fpcheck.h"
#include "model.h"
#include "nuviv/model_r2.h"
#include "paramfile.h"
#include "nuviv/vocabulary.h"

namespace {

using namespace nuv;
namespace st = nuviv::r2::st;
namespace dr = nuviv::r2::dr;
namespace pr = nuviv::r2::pr;
namespace pa = nuviv::r2::pa;

const std::string kExampleDir = NUVIV_EXAMPLE_DIR;

// The example forest's tables in full leaf, with a fixed summer day of weather.
struct Forest {
  // Define must run before ReadParamFile, which takes the parameter and state counts from
  // md.ModelDef. The degree days are set last, because the file also fills md.stat and would
  // overwrite them.
  Forest() : md(kNuvivCapacities) {
    model.Define(md);
    double residual = 0;
    ReadParamFile(kExampleDir + "/temperate_forest.par", md.ModelDef.numparams, md.par, residual,
                  md.stat, md.ModelDef.numstates, md.ModelDef);
    // The values stand in driver order. The tables count from 1, so driver k takes summer[k - 1],
    // and the list must have as many entries as the model has drivers.
    const double summer[] = {20, 12, 24, 400, 0.002, 0.002, 0.00003, 0, 0.03, 0.008, 0, 1, 0, 0};
    for (int k = 1; k <= md.ModelDef.numdrivers; ++k) md.drive[k].value = summer[k - 1];
    md.stat[st::DDay].value = 1500;
  }

  // One call of the routine through the shell's evaluation, which turns any
  // floating-point failure into an exception.
  void Call(double t, bool discrete = false) {
    // The call works on the forest's own tables: efforts, day of year and discrete changes are
    // written back to them, so a second Call in a test starts from what the first one left.
    DerivCall c{md.drive, md.par, md.stat, t, t, md.proc, discrete, options, md.ModelDef, md.dayofyear};
    EvaluateModel(model, c);
  }

  double& S(int k) { return md.stat[k].value; }
  double& P(int k) { return md.par[k].value; }
  double& D(int k) { return md.drive[k].value; }
  // Indexed with a state constant instead of a pr:: one, this gives the state's derivative,
  // because the rates sit in the process table under the state numbers.
  double Proc(int k) const { return md.proc[k].value; }
  const nuviv::WorkingValues& W() const { return model.LastWorkingValues(); }

  // Reads eight entries, so a shorter vector would be read past its end. The values go in as they
  // are; scaling them to a sum of one is left to the routine.
  void SetEfforts(const std::vector<double>& v) {  // VC, VNH4, VNO3, VP, VI, VW, VDON, VNfix
    const int order[] = {st::VC, st::VNH4, st::VNO3, st::VP, st::VI, st::VW, st::VDON, st::VNfix};
    for (int i = 0; i < 8; ++i) S(order[i]) = v[static_cast<size_t>(i)];
  }

  ModelData md;
  nuviv::r2::NuvivModel model;
  // Options persist from one Call to the next, so a test that changes the step or the hold flag
  // keeps that change until it sets it back.
  TRunOptions options;
};

// GoogleTest builds a new fixture object for each test, so changes to parameters, states or
// options do not leak from one test into another.
class NuvivR2Call : public ::testing::Test, public Forest {};

// --- Effort normalisation ---------------------------------------------------

TEST_F(NuvivR2Call, EffortsAreProjectedAboveVscAndSumToOne) {
  P(pa::Vsc) = 0.01;
  // The excess over Vsc is 0.49 for both, together 0.98. The eight floors leave 1 - 8 * 0.01 =
  // 0.92 to share, so Vstar is 0.98 / 0.92 and each effort becomes 0.49 / Vstar + 0.01 = 0.47. The
  // six zeros are raised to 0.01.
  SetEfforts({0.5, 0.5, 0, 0, 0, 0, 0, 0});
  Call(180);
  EXPECT_NEAR(S(st::VC), 0.47, 1e-12);  // the state table receives the normalised efforts
  EXPECT_NEAR(S(st::VNH4), 0.47, 1e-12);
  for (int k : {st::VNO3, st::VP, st::VI, st::VW, st::VDON, st::VNfix}) EXPECT_NEAR(S(k), 0.01, 1e-12);
  EXPECT_NEAR(Proc(pr::Vstar), 0.98 / 0.92, 1e-12);
  EXPECT_NEAR(Proc(pr::VTot), 1, 1e-12);
}

TEST_F(NuvivR2Call, EffortEqualToVscCountsAsNothingAndComesOutAsVsc) {
  P(pa::Vsc) = 0.01;
  // The excesses add up to 0.92, exactly what the floors leave, so Vstar is 1 and these efforts
  // pass through unchanged apart from rounding.
  SetEfforts({0.3, 0.01, 0.2, 0.1, 0.2, 0.1, 0.05, 0.04});
  Call(180);
  EXPECT_DOUBLE_EQ(S(st::VNH4), 0.01);
  EXPECT_NEAR(Proc(pr::Vstar), (0.29 + 0.19 + 0.09 + 0.19 + 0.09 + 0.04 + 0.03) / 0.92, 1e-12);
  EXPECT_NEAR(Proc(pr::VTot), 1, 1e-12);
}

// --- Calendar, thaw and day length -------------------------------------------

TEST_F(NuvivR2Call, DayOfYearFromTimeIsStoredForTheYearlyOutput) {
  P(pa::Tly) = 0;
  P(pa::JdayD) = 365;
  struct Case { double t, jday; };
  // Time is rounded up to the day it falls in, with some slack: 200.05 still counts as day 200,
  // while 200.25 is day 201. Whole multiples of JdayD give 365 and not 0, and 366 wraps to 1.
  for (const Case& c : {Case{0, 365}, Case{1, 1}, Case{364, 364}, Case{365, 365}, Case{366, 1},
                        Case{200.05, 200}, Case{200.25, 201}}) {
    // An impossible day is put in first, so that a value left by the previous case cannot pass for
    // a stored result.
    md.dayofyear = -1;
    Call(c.t);
    EXPECT_EQ(Proc(pr::Jday), c.jday) << "t = " << c.t;
    EXPECT_EQ(md.dayofyear, c.jday) << "t = " << c.t;
  }
}

TEST_F(NuvivR2Call, ThawFractionIsCappedAtOneAndScalesSoilActivity) {
  P(pa::z) = 1;
  // With z at 1 the expected fraction is DOT itself: 0.4 stays 0.4, and 2.5 is cut to 1.
  D(dr::DOT) = 2.5;
  Call(180);
  EXPECT_EQ(W().fThaw, 1);

  D(dr::DOT) = 0.4;
  Call(180);
  EXPECT_DOUBLE_EQ(W().fThaw, 0.4);
}

TEST_F(NuvivR2Call, FrozenSoilStopsUptakeDrainageAndPTransformations) {
  D(dr::DOT) = 0;
  S(st::W) = 400;  // above field capacity: would drain if thawed
  Call(180);
  // These fluxes must be exactly zero and not merely small. Woody debris decomposition differs: it
  // keeps a tiny remainder of omega * 1e-09 * WC.
  for (int k : {pr::UNH4, pr::UNO3, pr::UDOM, pr::UNfix, pr::UPO4, pr::UW, pr::RO, pr::PaW,
                pr::PO4P, pr::PnoW, pr::PocclW, pr::PnoS})
    EXPECT_EQ(Proc(k), 0) << md.proc[k].symbol;
  // Decomposition sits at its floor.
  EXPECT_DOUBLE_EQ(Proc(pr::LCWCa), P(pa::omega) * 1e-09 * S(st::WC));
}

TEST_F(NuvivR2Call, DayLengthIsClampedAtPolarDayAndNight) {
  P(pa::lat) = 89;
  Call(172);  // midsummer
  EXPECT_EQ(Proc(pr::DL), 24);

  // Call throws on a floating-point failure, so reaching the checks below also shows that a day of
  // zero hours gives defined canopy values: Ci falls back to the driver's CA and c_cI to c_cmax.
  Call(355);  // midwinter: polar night
  EXPECT_EQ(Proc(pr::DL), 0);
  EXPECT_EQ(Proc(pr::UCI), 0);
  EXPECT_EQ(Proc(pr::c_cs), 0);
  EXPECT_EQ(Proc(pr::Ci), D(dr::CA));
  EXPECT_EQ(Proc(pr::UC), 0);
  EXPECT_EQ(Proc(pr::c_cI), Proc(pr::c_cmax));
}

TEST_F(NuvivR2Call, DegreeDaysAreResetBeforeTheirStartDayOnEveryCall) {
  P(pa::JDstart) = 60;
  struct Case { double t, expected; };
  // The start day itself already counts: day 59 clears the sum, day 60 keeps it. This holds
  // without the discrete flag too.
  for (const Case& c : {Case{59, 0}, Case{60, 500}, Case{200, 500}}) {
    // Restored in each pass, because the call for day 59 leaves 0 in the state table.
    S(st::DDay) = 500;
    Call(c.t);
    EXPECT_EQ(S(st::DDay), c.expected) << "t = " << c.t;
    EXPECT_EQ(Proc(st::DDay), 0);  // changes only in jumps
  }
}

// --- Acquisition, litter, respiration and allocation ------------------------------

TEST_F(NuvivR2Call, AnEffortAtVscIsProbedUpwards) {
  P(pa::Vsc) = 0.01;
  SetEfforts({0.3, 0.15, 0.15, 0.1, 0.2, 0.09, 0.01, 0});
  Call(180);
  // The probe step is a hundredth of the effort above Vsc, as the check on dVpert.C shows. For
  // VDON that excess is 0 and would give no step at all, so a fixed one is used. Its negative sign
  // moves the probe above Vsc, where the slope is positive although the uptake itself is 0.
  EXPECT_EQ(W().dVpert.DON, -0.00001);
  EXPECT_EQ(Proc(pr::UDON), 0);  // no effort above Vsc, no uptake
  EXPECT_GT(Proc(pr::dUNdVDON), 0);
  // S(st::VC) is read after the call and so is the normalised effort, 0.29 * 0.92 / 0.93 + 0.01,
  // or about 0.297, not the 0.3 that was set.
  EXPECT_NEAR(W().dVpert.C, 0.01 * (S(st::VC) - 0.01), 1e-15);
}

TEST_F(NuvivR2Call, ANegativeConcentrationTakesNothingUp) {
  S(st::ENH4) = -0.1;
  Call(180);
  // The concentration is reported with its negative sign; the cut to zero applies to the uptake.
  EXPECT_LT(Proc(pr::NH4aq), 0);
  EXPECT_EQ(Proc(pr::UNH4), 0);
}

TEST_F(NuvivR2Call, AllometryTreatsAlloTBelowMinusOneAsMinusOne) {
  P(pa::alloT) = -1;
  Call(180);
  // Kept in a local because the next call overwrites the process table.
  const double BA = Proc(pr::BA);
  P(pa::alloT) = -5;
  Call(180);
  EXPECT_EQ(Proc(pr::BA), BA);
  EXPECT_EQ(P(pa::alloT), -5);  // the parameter table keeps its value
}

TEST_F(NuvivR2Call, OutsideLeafFallOnlyEvergreenTurnoverMakesCanopyLitter) {
  Call(180);
  EXPECT_DOUBLE_EQ(Proc(pr::LitCan), P(pa::mAL) * Proc(pr::VL) * Proc(pr::BA) * P(pa::fracmin));
  Call(285);  // during leaf fall
  // The bound is built from the second call's own VL and BA, so the excess comes from leaf fall
  // and not from a change in the canopy between the two days.
  EXPECT_GT(Proc(pr::LitCan), P(pa::mAL) * Proc(pr::VL) * Proc(pr::BA) * P(pa::fracmin));
}

TEST_F(NuvivR2Call, NegativeNPPCarriesNoGrowthRespiration) {
  P(pa::lat) = 89;
  Call(355);  // polar night: no photosynthesis
  const double cost = Proc(pr::UNH4) * P(pa::NH4Ccost) + Proc(pr::UNO3) * P(pa::NO3Ccost) +
                      Proc(pr::UDON) * P(pa::DONCcost) + Proc(pr::UNfix) * P(pa::NfixCcost);
  // The two equations below hold only on the negative branch, so the test stops here if the setup
  // does not reach it. There NPP is uptake less maintenance and the cost of N uptake, with no
  // further growth term.
  ASSERT_LT(Proc(pr::NPP), 0);
  EXPECT_DOUBLE_EQ(Proc(pr::NPP), Proc(pr::UC) - Proc(pr::RCm) - cost);
  EXPECT_DOUBLE_EQ(Proc(pr::RCPt), Proc(pr::RCm) + cost);
}

TEST_F(NuvivR2Call, EqualAverageYieldsSplitTheNRequirementEvenly) {
  for (int k : {st::RA_NH4, st::RA_NO3, st::RA_DON, st::RA_Nfix}) S(k) = 0.02;
  S(st::RA_N) = 0.04;
  Call(180);
  // With equal averages each of the four N forms counts as 1, so sumUy is 4 and each is assigned a
  // quarter of RA_N: 0.04 / 4 = 0.01.
  EXPECT_EQ(Proc(pr::sumUy), 4);
  for (int k : {pr::RNH4, pr::RNO3, pr::RDON, pr::RNfix}) EXPECT_DOUBLE_EQ(Proc(k), 0.01);
}

TEST_F(NuvivR2Call, RequirementsMetByAcquisitionLeaveTheEffortsAlone) {
  for (int k : {st::RA_NH4, st::RA_NO3, st::RA_DON, st::RA_Nfix}) S(k) = 0.02;
  S(st::RA_N) = 0.04;
  // RA_N of 0.04 splits into 0.01 for each N form, and the acquisitions are set to the same 0.01.
  // Carbon, light, water and P are matched in the same way, so the LAMBDA ratios come out near 1
  // and the effort changes near 0.
  for (int k : {st::UA_NH4, st::UA_NO3, st::UA_DON, st::UA_Nfix}) S(k) = 0.01;
  for (int k : {st::RA_C, st::UA_C, st::UA_I, st::UA_W}) S(k) = 5;
  S(st::RA_P) = S(st::UA_P) = 0.002;
  Call(180);
  for (int k : {pr::LAMBDA_C, pr::LAMBDA_I, pr::LAMBDA_W, pr::LAMBDA_NH4, pr::LAMBDA_NO3,
                pr::LAMBDA_DON, pr::LAMBDA_Nfix, pr::LAMBDA_P})
    EXPECT_NEAR(Proc(k), 1, 1e-3) << md.proc[k].symbol;
  for (int k : {pr::dVC, pr::dVNH4, pr::dVNO3, pr::dVDON, pr::dVNfix, pr::dVP, pr::dVI, pr::dVW})
    EXPECT_NEAR(Proc(k), 0, 1e-6) << md.proc[k].symbol;
  EXPECT_NEAR(Proc(pr::PHI), 1, 1e-3);
}

// --- Soil -----------------------------------------------------------------------

TEST_F(NuvivR2Call, SoilBelowFieldCapacityNeitherDrainsNorDenitrifies) {
  P(pa::theta0) = 0.25;
  // W equals moisture times 1000 times z, so this sets the moisture a little under theta_f.
  S(st::W) = 1000 * P(pa::theta_f) * P(pa::z) - 1;  // just below field capacity
  Call(180);
  for (int k : {pr::RO, pr::LNH4, pr::LNO3, pr::LDOM, pr::LDOMR, pr::LPO4, pr::LNtot})
    EXPECT_EQ(Proc(k), 0) << md.proc[k].symbol;
  // Denitrification has a threshold of its own, theta0, and needs a separate water content:
  // moisture 0.2 lies below the 0.25 set above, and 0.35 lies above it.
  S(st::W) = 1000 * 0.2 * P(pa::z);  // moisture below theta0
  Call(180);
  EXPECT_EQ(Proc(pr::DNtr), 0);
  S(st::W) = 1000 * 0.35 * P(pa::z);  // wet: drains and denitrifies
  Call(180);
  EXPECT_GT(Proc(pr::RO), 0);
  EXPECT_GT(Proc(pr::DNtr), 0);
}

TEST_F(NuvivR2Call, FreeLivingFixationStartsAboveTheCriticalCN) {
  P(pa::betaNfix) = 0;  // no lichens
  S(st::DC) = 5000;
  S(st::DN) = 200;
  // The comparison is strict. 5000 / 200 is exactly 25 in floating point, so equality gives an
  // exact zero, and lowering the threshold to 24 starts the fixation.
  P(pa::qSfix) = 25;  // DC / DN exactly
  Call(180);
  EXPECT_EQ(Proc(pr::NNSfix), 0);
  P(pa::qSfix) = 24;
  Call(180);
  EXPECT_GT(Proc(pr::NNSfix), 0);
}

// --- Undefined inputs ---------------------------------------------------------------

TEST_F(NuvivR2Call, UndefinedInputsEndInAFloatingPointFailureNotInSilentNaN) {
  struct Case { const char* what; void (*spoil)(Forest&); };
  // In the last case eight floors of 0.125 add up to 1, so 1 - 8 * Vsc, the share left to
  // distribute and the divisor in Vstar, is zero.
  const Case cases[] = {
      {"dry soil (W = 0)", [](Forest& f) { f.S(st::W) = 0; }},
      {"air above the photosynthesis maximum",
       [](Forest& f) {
         f.D(dr::Tmax) = 80;  // Ta = 46 above TxL: a negative base to a fractional power
         f.P(pa::aL) = 0.07;
       }},
      {"all efforts at Vsc", [](Forest& f) { f.P(pa::Vsc) = 0.125; }},
  };
  for (const Case& c : cases) {
    // A new forest for each case keeps one spoiled input from causing the failure expected of the
    // next.
    Forest f;
    c.spoil(f);
    EXPECT_THROW(f.Call(180), EMathError) << c.what;
  }
}

// --- Discrete-step updates ----------------------------------------------------

TEST_F(NuvivR2Call, WithoutTheDiscreteFlagNoWaterMoves) {
  S(st::Snow) = 30;
  D(dr::rain) = 20;
  // Rain and snow are both present, so unchanged totals show that the flag decides. Repeated calls
  // without it therefore cannot count the same rain twice.
  const double W0 = S(st::W), cumPpt0 = S(st::cumPpt);
  Call(180);
  EXPECT_EQ(S(st::Snow), 30);
  EXPECT_EQ(S(st::W), W0);
  EXPECT_EQ(S(st::cumPpt), cumPpt0);
  EXPECT_EQ(Proc(pr::SM), 0);
  EXPECT_EQ(Proc(pr::Intrcpt), 0);
}

TEST_F(NuvivR2Call, DiscreteStepConservesWater) {
  struct Case { const char* what; double Tmin, Tmax, snow, rain, W; };
  const Case cases[] = {
      {"warm rain on a moist soil", 12, 24, 0, 25, 250},
      {"warm rain and melting snow", 2, 10, 40, 10, 250},
      {"cold: rain goes to the snow pack", -8, -2, 40, 10, 250},
      {"rain on a soil above saturation", 12, 24, 0, 25, 470},
      {"drizzle caught by the canopy", 12, 24, 0, 0.05, 250},
  };
  for (const Case& c : cases) {
    D(dr::Tmin) = c.Tmin;
    D(dr::Tmax) = c.Tmax;
    D(dr::rain) = c.rain;
    S(st::Snow) = c.snow;
    S(st::W) = c.W;
    // One call applies only the jumps to the states; continuous fluxes such as UW come back as
    // rates. The jumps must therefore balance alone: soil, snow, runoff and intercepted water
    // together gain exactly the rain.
    const double before = S(st::W) + S(st::Snow) + S(st::cumRO);
    const double cumint0 = S(st::cumint), cumET0 = S(st::cumET), cumPpt0 = S(st::cumPpt);
    Call(180, true);
    const double I = Proc(pr::Intrcpt);
    EXPECT_NEAR(S(st::W) + S(st::Snow) + S(st::cumRO) + I, before + c.rain, 1e-9) << c.what;
    EXPECT_GE(I, 0) << c.what;
    EXPECT_LE(I, c.rain) << c.what;
    // Intercepted water is booked in both cumint and cumET. Differences are compared because the
    // cases share one forest and the totals carry over.
    EXPECT_NEAR(S(st::cumint) - cumint0, I, 1e-12) << c.what;
    EXPECT_NEAR(S(st::cumET) - cumET0, I, 1e-12) << c.what;
    EXPECT_NEAR(S(st::cumPpt) - cumPpt0, c.rain, 1e-12) << c.what;
    EXPECT_GE(S(st::Snow), 0) << c.what;
  }
}

TEST_F(NuvivR2Call, DrizzleIsInterceptedEntirely) {
  D(dr::rain) = 0.05;
  const double W0 = S(st::W);
  Call(180, true);
  EXPECT_DOUBLE_EQ(Proc(pr::Intrcpt), 0.05);
  EXPECT_EQ(S(st::W), W0);
}

TEST_F(NuvivR2Call, SoilAboveSaturationLosesItsExcessToRunoff) {
  D(dr::rain) = 0;
  S(st::Snow) = 0;
  const double saturated = 1000 * P(pa::pore) * P(pa::z);
  // With no rain and no snow, the 10 above saturation is the only water that can move, so W must
  // end at saturation and cumRO rise by 10.
  S(st::W) = saturated + 10;
  const double RO0 = S(st::cumRO);
  Call(180, true);
  EXPECT_NEAR(S(st::W), saturated, 1e-9);
  EXPECT_NEAR(S(st::cumRO) - RO0, 10, 1e-9);
}

TEST_F(NuvivR2Call, AtTheCriticalTemperatureNothingMeltsAndRainIsSnow) {
  P(pa::Tcrit) = 0;
  D(dr::Tmin) = -3;
  D(dr::Tmax) = 3;  // Ta = Tcrit
  D(dr::rain) = 12;
  S(st::Snow) = 40;
  Call(100, true);
  // Melting needs Ta strictly above Tcrit. At equality the rain joins the pack, less what the
  // canopy holds back, so interception applies to snowfall as well.
  EXPECT_EQ(Proc(pr::SM), 0);
  EXPECT_NEAR(S(st::Snow), 40 + 12 - Proc(pr::Intrcpt), 1e-12);
}

TEST_F(NuvivR2Call, SnowmeltUsesTheCanopyFactorsAsWritten) {
  D(dr::Tmin) = 1;
  D(dr::Tmax) = 5;  // Ta = 3 > Tcrit, Ts = 0
  D(dr::ISW) = 8;
  D(dr::rain) = 0;
  S(st::DDay) = 0;  // leafless
  // The pack is made large so that the melt formula sets the result and not the limit by available
  // snow.
  S(st::Snow) = 1000;
  P(pa::SB) = -10;  // the long-wave factor is negative: a negative coefficient melts
  Call(100, true);
  // L is taken from the finished call because both canopy factors depend on it.
  const double Ta = 3, Ts = 0, kIL = P(pa::kI) * Proc(pr::L);
  // The long-wave factor carries exp(+kI L), the short-wave factor exp(-kI L).
  const double radiation = (std::pow(273.15 + Ta, 4) * (1 - std::exp(kIL)) * P(pa::SB) -
                            std::pow(273.15 + Ts, 4)) * 4.9e-09 +
                           std::exp(-kIL) * P(pa::SWC) * 8;
  const double melt = P(pa::NRC) * radiation + P(pa::CC) * Ta;
  ASSERT_GT(melt, 0);
  EXPECT_NEAR(Proc(pr::SM), melt, 1e-9 * melt);
  EXPECT_NEAR(S(st::Snow), 1000 - melt, 1e-9);
}

TEST_F(NuvivR2Call, MeltIsLimitedByTheSnowPack) {
  D(dr::Tmin) = 6;
  D(dr::Tmax) = 14;
  D(dr::rain) = 0;
  // At Ta = 10 more than this could melt, so the pack sets the limit and ends at exactly 0, not
  // below.
  S(st::Snow) = 0.5;
  Call(100, true);
  EXPECT_DOUBLE_EQ(Proc(pr::SM), 0.5);
  EXPECT_EQ(S(st::Snow), 0);
}

TEST_F(NuvivR2Call, DegreeDaysGrowByTheWarmthOfTheDiscreteStep) {
  P(pa::JDstart) = 60;
  D(dr::Tmin) = 6;
  D(dr::Tmax) = 14;  // Ta = 10
  struct Case { double t, step, expected; };
  // Ta times the step is added: 500 + 10 * 1 = 510 and 500 + 10 * 0.5 = 505. Day 30 lies before
  // JDstart, where the reset wins over the addition and leaves 0, not 10.
  for (const Case& c : {Case{100, 1, 510}, Case{100, 0.5, 505}, Case{30, 1, 0}}) {
    S(st::DDay) = 500;
    options.DiscreteStep = c.step;
    Call(c.t, true);
    EXPECT_DOUBLE_EQ(S(st::DDay), c.expected) << "t = " << c.t << ", step " << c.step;
  }
  D(dr::Tmin) = -10;
  D(dr::Tmax) = -2;  // frost adds nothing
  S(st::DDay) = 500;
  options.DiscreteStep = 1;
  Call(100, true);
  EXPECT_EQ(S(st::DDay), 500);
}

// --- Year-end calibration -------------------------------------------------------

// A year's end with the calibration switched on and efforts away from their targets.
struct CalibrationForest : Forest {
  // A calibrate value of 0.1 makes the parameter factors 1.1 and 0.9. The efforts sum to 1 and lie
  // above Vsc, so normalisation leaves them alone. Their targets are VLtar / 2 = 0.2 for VC and
  // VI, 0.2 for VW, 0.6 * 0.4 = 0.24 for N, and the remaining 0.16 for P.
  CalibrationForest() {
    P(pa::calibrate) = 0.1;
    P(pa::VLtar) = 0.4;
    P(pa::VWtar) = 0.2;
    P(pa::fracVN) = 0.6;
    P(pa::Vsc) = 0.01;
    SetEfforts({0.3, 0.1, 0.1, 0.1, 0.2, 0.1, 0.05, 0.05});
  }
};

class NuvivR2Calibration : public ::testing::Test, public CalibrationForest {};

TEST_F(NuvivR2Calibration, ResetsTheEffortsAndRemembersTheCanopyShares) {
  P(pa::UDONtar) = 0;  // no DON uptake wanted: its effort drops to Vsc before rescaling
  Call(365, true);
  EXPECT_DOUBLE_EQ(S(st::VC), 0.2);
  EXPECT_DOUBLE_EQ(S(st::VI), 0.2);
  EXPECT_DOUBLE_EQ(S(st::VW), 0.2);
  EXPECT_DOUBLE_EQ(P(pa::lastVC), 0.2);
  EXPECT_DOUBLE_EQ(P(pa::lastVI), 0.2);
  EXPECT_DOUBLE_EQ(P(pa::lastVW), 0.2);
  // The N efforts share fracVN of what canopy and water leave, DON at Vsc.
  const double N = S(st::VNH4) + S(st::VNO3) + S(st::VDON) + S(st::VNfix);
  EXPECT_NEAR(N, 0.6 * (1 - 0.4 - 0.2), 1e-12);
  EXPECT_NEAR(S(st::VDON), 0.01, 1e-12);
  double sum = 0;
  // Relies on the eight effort states being numbered consecutively from VC to VNfix.
  for (int k = st::VC; k <= st::VNfix; ++k) sum += S(k);
  EXPECT_NEAR(sum, 1, 1e-12);
}

TEST_F(NuvivR2Calibration, MovesRateParametersTowardsTheirTargets) {
  struct Case {
    const char* what;
    int compared;  // state compared with the target
    double value;  // its value
    int target;
    double targetValue;
    int param;
    double factor;  // expected change of the parameter
  };
  // Cumulative states are compared by what exceeds 100, so 102 counts as 2 against a target of 1.
  // Values exactly at target show which side a tie falls on: aDNtr and psi are raised, rrNitr is
  // lowered.
  const Case cases[] = {
      {"denitrification above target", st::cumDNtr, 100 + 2, pa::DNtrTar, 1, pa::aDNtr, 0.9},
      {"denitrification at target", st::cumDNtr, 100 + 1, pa::DNtrTar, 1, pa::aDNtr, 1.1},
      {"NH4 uptake below target", st::cumUNH4, 100 + 1, pa::UNH4tar, 3, pa::gNH4, 1.1},
      {"nitrification at target", st::cumNitr, 100 + 4, pa::Nitrtar, 4, pa::rrNitr, 0.9},
      {"woody debris above target", st::WC, 2500, pa::WCtar, 2000, pa::omega, 1.1},
      {"woody debris below target", st::WC, 1500, pa::WCtar, 2000, pa::omega, 0.9},
      {"phase I carbon at target", st::DC, 5000, pa::DCtar, 5000, pa::psi, 1.1},
  };
  for (const Case& c : cases) {
    // Calibration rewrites parameters, so each case needs untouched ones. Other rules may act in
    // the same call; the case looks at its own parameter alone.
    CalibrationForest fresh;
    fresh.S(c.compared) = c.value;
    fresh.P(c.target) = c.targetValue;
    const double before = fresh.P(c.param);
    fresh.Call(365, true);
    EXPECT_NEAR(fresh.P(c.param), before * c.factor, 1e-12 * std::fabs(before)) << c.what;
  }
}

TEST_F(NuvivR2Calibration, AdjustsMaintenanceRespirationTwice) {
  S(st::BC) = 13000;
  P(pa::BCtar) = 12000;  // biomass above target: raise
  // Counts as 500 against the target of 600. The biomass and NPP rules both scale rmA and rmW, and
  // they do not cancel: 1.1 * 0.9 = 0.99.
  S(st::cumNPP) = 100 + 500;
  P(pa::NPPtar) = 600;  // NPP below target: lower
  const double rmA = P(pa::rmA), rmW = P(pa::rmW);
  Call(365, true);
  EXPECT_NEAR(P(pa::rmA), rmA * 1.1 * 0.9, 1e-15);
  EXPECT_NEAR(P(pa::rmW), rmW * 1.1 * 0.9, 1e-15);
}

TEST_F(NuvivR2Calibration, RaisesThePhotosynthesisConstantOfTheEffortThatGrewMost) {
  S(st::cumGPP) = 100 + 1000;
  P(pa::GPPtar) = 1300;  // GPP short of target
  // The ratios are 0.3 / 0.2 = 1.5, 0.2 / 0.25 = 0.8 and 0.1 / 0.15 = 0.67. They must be formed
  // before the efforts are reset to 0.2; afterwards VW would lead with 1.33 and gC would not be
  // the one raised.
  P(pa::lastVC) = 0.2;
  P(pa::lastVI) = 0.25;
  P(pa::lastVW) = 0.15;  // VC/lastVC = 1.5 is largest
  const double gC = P(pa::gC), gI = P(pa::gI), gW = P(pa::gW);
  Call(365, true);
  EXPECT_NEAR(P(pa::gC), gC * 1.1, 1e-15);
  EXPECT_EQ(P(pa::gI), gI);
  // gW is also compared with the ET target; only the GPP rule is of interest here.
  (void)gW;
}

TEST_F(NuvivR2Calibration, GPPAboveTargetLowersBothPhotosynthesisConstants) {
  S(st::cumGPP) = 100 + 1400;
  P(pa::GPPtar) = 1300;
  const double gC = P(pa::gC), gI = P(pa::gI);
  // Above the target no effort is singled out, so gC and gI fall together, unlike the raise for a
  // shortfall.
  Call(365, true);
  EXPECT_NEAR(P(pa::gC), gC * 0.9, 1e-15);
  EXPECT_NEAR(P(pa::gI), gI * 0.9, 1e-15);
}

TEST_F(NuvivR2Calibration, ZeroStepStillResetsTheEfforts) {
  // Zero still counts as switched on: the factors become 1 and leave the rate parameters exactly
  // as they were, while the efforts and the remembered lastVC, lastVI and lastVW are set.
  P(pa::calibrate) = 0;
  paramarray saved = md.par;
  Call(365, true);
  EXPECT_DOUBLE_EQ(S(st::VC), 0.2);
  EXPECT_DOUBLE_EQ(P(pa::lastVC), 0.2);
  for (int k = 1; k <= md.ModelDef.numparams; ++k) {
    if (k == pa::lastVC || k == pa::lastVI || k == pa::lastVW) continue;
    EXPECT_EQ(md.par[k].value, saved[k].value) << md.par[k].symbol;
  }
}

TEST_F(NuvivR2Calibration, DoesNothingWhenOffOnOtherDaysOrOutsideDiscreteSteps) {
  struct Case { const char* what; double calibrate, t; bool discrete; };
  // Calibration needs a switched-on step size, day 365 and the discrete flag. Each case breaks one
  // of these and keeps the other two.
  const Case cases[] = {
      {"switched off", -100, 365, true},
      {"another day", 0.1, 364, true},
      {"not a discrete step", 0.1, 365, false},
  };
  for (const Case& c : cases) {
    CalibrationForest fresh;
    fresh.P(pa::calibrate) = c.calibrate;
    paramarray saved = fresh.md.par;
    fresh.Call(c.t, c.discrete);
    for (int k = 1; k <= fresh.md.ModelDef.numparams; ++k)
      EXPECT_EQ(fresh.md.par[k].value, saved[k].value) << c.what << ": " << fresh.md.par[k].symbol;
    EXPECT_NEAR(fresh.S(st::VC), 0.3, 1e-12) << c.what;  // efforts only normalised (they sum to 1)
  }
}

// --- Free accumulators -------------------------------

TEST_F(NuvivR2Call, AHeldAccumulatorHasZeroDerivative) {
  md.stat[st::cum1].holdconstant = true;
  P(pa::CP1) = 25;
  Call(180);
  // The state's own flag is already set here, yet the rate is not zero: holding also needs
  // HoldStatesConstant in the options.
  ASSERT_NE(Proc(st::cum1), 0);
  options.HoldStatesConstant = true;
  Call(180);
  EXPECT_EQ(Proc(st::cum1), 0);
}

TEST_F(NuvivR2Call, FreeAccumulatorsFollowTheirSelectors) {
  D(dr::rain) = 20;
  struct Case { double selector; int source; bool driver; };
  // Selectors 1 to 164 pick a process and 165 to 178 a driver. The fraction is dropped, so 25.9
  // acts as 25.
  const Case cases[] = {
      {25, pr::UC, false},   {25.9, pr::UC, false}, {1, pr::Ta, false}, {164, pr::DNtr, false},
      {165, dr::ISW, true},  {172, dr::rain, true}, {178, dr::OTS2, true},
  };
  // Made non-zero so that reading this driver can be told from the 0 that an unused selector
  // gives.
  D(dr::OTS2) = 7.5;
  for (const Case& c : cases) {
    P(pa::CP1) = c.selector;
    P(pa::CP2) = c.selector;
    Call(180, true);  // a discrete call: the rain seen is the driver's, before interception
    const double expected = c.driver ? D(c.source) : Proc(c.source);
    EXPECT_EQ(Proc(st::cum1), expected) << "selector " << c.selector;
    EXPECT_EQ(Proc(st::cum2), expected) << "selector " << c.selector;
  }
  // The range is tested before the fraction is dropped: 164.5 and 164.9 lie past the last process
  // and short of the first driver, so they give 0 rather than the value of 164.
  for (double outside : {0.0, 0.5, 164.5, 164.9, 179.0, -3.0}) {
    P(pa::CP1) = outside;
    Call(180);
    EXPECT_EQ(Proc(st::cum1), 0) << "selector " << outside;
  }
}

}  // namespace
