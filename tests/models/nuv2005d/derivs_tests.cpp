// Single evaluations of the NUV2005 daily model: phenology, uptake, litter,
// soil processes, guards, the derivatives with the hold rule, and the period
// update with the calendar, degree days and the harvest.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fpcheck.h"
#include "nuv2005d_fixture.h"

namespace nuv::nuv2005d::testing {
namespace {

using Nuv2005dPhenology = Nuv2005dTest;

TEST_F(Nuv2005dPhenology, CanopyFraction) {
  struct Case {
    double jday, dday, fc;
  };
  // fcmin 0.1, Ddbud 120, Ddfull 450, Jddstart 260, Jddend 300.
  const Case cases[] = {
      {100, 50, 0.1},                      // before bud break
      {100, 120, 0.1},                     // at bud break
      {100, 285, 0.1 + 0.9 * 0.5},         // half way to the full canopy
      {100, 2000, 1},                      // capped at 1 beyond Ddfull
      {260, 2000, 1},                      // the last leaf-out day is Jddstart
      {280, 2000, 0.1 + 0.9 * 0.5},        // leaf fall line
      {280, 50, 0.1 + 0.9 * 0.5},          // leaf fall does not need degree days
      {300, 2000, 0.1},                    // end of leaf fall
      {330, 2000, 0.1},                    // after leaf fall
      {0, 3000, 1},                        // the day after the year wraps, before Dday resets
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "Jday " << k.jday << " Dday " << k.dday);
    State("Jday") = k.jday;
    State("Dday") = k.dday;
    Eval();
    EXPECT_NEAR(Proc("fc"), k.fc, 1e-12);
    EXPECT_NEAR(Proc("Sc"), Par("bbc") * State("Vc") * k.fc * Proc("Ba"), 1e-9);
  }
}

TEST_F(Nuv2005dPhenology, LitterSwitchOnItsStartDay) {
  State("Jday") = 30;
  Par("Jdestart") = 30;
  Par("Jdeend") = 130;
  Par("betaSle") = 0.05;
  Eval();
  EXPECT_NEAR(Proc("Swle"), 1 / (2 * (1 + std::exp(0.05 * (30 - 130)))), 1e-15);
  EXPECT_LT(Proc("Swle"), 0.5);
  EXPECT_GT(Proc("Swle"), 0.49);
}

TEST_F(Nuv2005dPhenology, DeciduousLitterSpreadsTheCanopyOverTheFallWindow) {
  State("Jday") = 280;
  Eval();
  const double Ba = Proc("Ba");
  EXPECT_NEAR(Proc("Lcvd"), State("Vc") * Ba * 0.9 * Proc("Swld") / 40, 1e-12);
  EXPECT_NEAR(Proc("Lcve"), Proc("Swle") * Par("ma") * State("Vc") * 0.1 * Ba, 1e-12);
  EXPECT_DOUBLE_EQ(Proc("Lcvf"), Proc("Lcve") + Proc("Lcvd"));
  EXPECT_DOUBLE_EQ(Proc("Lcva"), Proc("Lcvf") + Proc("Lcvr"));
  EXPECT_NEAR(Proc("LCv"), Proc("Lcva") + Proc("Lcvw"), 1e-12);
  // Nitrogen leaves at the tissue C:N, scaled by actual over optimal C:N.
  const double r = Proc("q") * State("Bn") / State("Bc");
  EXPECT_NEAR(Proc("Lnvd"), r * Proc("Lcvd") / Par("qa"), 1e-12);
  EXPECT_NEAR(Proc("Lnvw"), r * Proc("Lcvw") / Par("qw"), 1e-12);
}

using Nuv2005dVegetation = Nuv2005dTest;

TEST_F(Nuv2005dVegetation, ActiveTissueUptakeAndRespiration) {
  Eval();
  const double Bc = 12000, Ta = 20;
  const double Ba = 600 * 0.1 * Bc / (0.1 * Bc + 600);
  EXPECT_DOUBLE_EQ(Proc("Ta"), Ta);
  EXPECT_NEAR(Proc("Ba"), Ba, 1e-9);
  EXPECT_NEAR(Proc("q"), Bc * 35 * 300 / (Ba * 300 + (Bc - Ba) * 35), 1e-9);
  const double Msp = 1 / (std::pow(140.0 / 50, -5) + 1);
  EXPECT_NEAR(Proc("Msp"), Msp, 1e-12);
  const double GC = std::pow(1.5, 2.0) * 0.45 * Msp * 390 / (400 + 390);
  EXPECT_NEAR(Proc("GC"), GC, 1e-12);
  EXPECT_NEAR(Proc("UCv"), (1 - std::exp(-0.5 * Proc("Sc"))) * GC * 20, 1e-9);
  const double capture = 1 - std::exp(-0.0001 * Proc("Sn"));
  EXPECT_NEAR(Proc("Unh4v"), capture * Proc("Gnh4"), 1e-15);
  EXPECT_DOUBLE_EQ(Proc("UNv"), Proc("Unh4v") + Proc("Uno3v"));
  EXPECT_NEAR(Proc("RCva"), 4 * 0.0012 * Ba, 1e-12);
  EXPECT_NEAR(Proc("RCvw"), (Bc - Ba) * 4 * 0.00002, 1e-12);
  EXPECT_DOUBLE_EQ(Proc("RCv"), Proc("RCva") + Proc("RCvw"));
  EXPECT_DOUBLE_EQ(Proc("NPP"), Proc("UCv") - Proc("RCv"));
  EXPECT_DOUBLE_EQ(Proc("qveg"), 12000 / 54.5);
}

TEST_F(Nuv2005dVegetation, NitrogenFixationStaysOff) {
  Par("gnfix") = 5;
  Par("rnfix") = 9;
  Par("knfix") = 2;
  Par("Q10Nfix") = 3;
  Eval();
  EXPECT_EQ(Proc("Unfix"), 0);
  EXPECT_EQ(Proc("rNup"), 0);
  EXPECT_EQ(D(st::CumNfix), 0);
  EXPECT_DOUBLE_EQ(Proc("RCv"), Proc("RCva") + Proc("RCvw"));
  // The mean uptake cost relaxes towards the zero cost.
  EXPECT_DOUBLE_EQ(D(st::mrNup), (0 - 0.2) * 0.05);
}

// Effort moves between carbon and nitrogen uptake: dVn = -dVc, so Vc + Vn
// stays constant, on both sides of the acclimation potential.
TEST_F(Nuv2005dVegetation, EffortIsConserved) {
  for (double Bn : {30.0, 54.5, 120.0}) {
    SCOPED_TRACE(Bn);
    State("Bn") = Bn;
    Eval();
    const double A = Proc("A");
    EXPECT_EQ(D(st::Vn), -D(st::Vc));
    const double expected = A > 0 ? -0.01 * A * State("Vc") : -0.01 * A * State("Vn");
    EXPECT_DOUBLE_EQ(D(st::Vc), expected);
  }
  State("Bn") = 30;  // nitrogen-poor: effort moves to nitrogen
  Eval();
  EXPECT_GT(Proc("A"), 0);
  EXPECT_LT(D(st::Vc), 0);
  State("Bn") = 120;  // nitrogen-rich: effort moves to carbon
  Eval();
  EXPECT_LT(Proc("A"), 0);
  EXPECT_GT(D(st::Vc), 0);
}

using Nuv2005dSoil = Nuv2005dTest;

// Dissolved ammonium balances the sorbed pool: the dissolved and the sorbed
// parts (a Langmuir isotherm) add up to the whole pool.
TEST_F(Nuv2005dSoil, AmmoniumSorptionEquilibrium) {
  Eval();
  const double water = 1.4e-05 * 140;
  const double aq = Proc("Enh4aq");
  const double sorbedCapacity = Par("rhos") * Par("z") * Par("Vnh4smax");
  const double sorbed = sorbedCapacity * aq / (Par("etaenh4") + aq);
  EXPECT_NEAR(aq * water + sorbed, 0.5, 1e-12);
  EXPECT_DOUBLE_EQ(Proc("Eno3aq"), 0.2 / water);
}

TEST_F(Nuv2005dSoil, NoInorganicNitrogenGivesZeroUptakeWithoutFailure) {
  State("Enh4") = 0;
  State("Eno3") = 0;
  EXPECT_NO_THROW(Eval());
  EXPECT_EQ(Proc("Enh4aq"), 0);
  EXPECT_EQ(Proc("Eno3aq"), 0);
  EXPECT_EQ(Proc("Gnh4"), 0);
  EXPECT_EQ(Proc("Gno3"), 0);
  EXPECT_EQ(Proc("UNv"), 0);
  EXPECT_EQ(Proc("Uno3m"), 0);
  EXPECT_EQ(Proc("Unh4m"), 0);
  EXPECT_EQ(Proc("Lnitr"), 0);
  EXPECT_EQ(Proc("Ldenit"), 0);
}

TEST_F(Nuv2005dSoil, MicrobialBalance) {
  Eval();
  EXPECT_DOUBLE_EQ(Proc("theta"), 0.8 * 10 / 0.4);
  EXPECT_DOUBLE_EQ(Proc("UNm"), Proc("Unh4m") + Proc("Uno3m"));
  const double Msd = 1 - (130.0 - 100) * (130.0 - 100) / (1 * 100 * 130.0 + 100 * 100);
  EXPECT_NEAR(Proc("Msd"), Msd, 1e-15);
  const double psi = 4 * 0.00011 * Msd;
  EXPECT_NEAR(Proc("Mn"), psi * 320 + Proc("UNm"), 1e-15);
  EXPECT_NEAR(Proc("Rcm"), psi * 9000 * (1 - Proc("LambdaC")), 1e-12);
  EXPECT_DOUBLE_EQ(Proc("Rnm"), (1 - Proc("LambdaN")) * Proc("Mn"));
  EXPECT_DOUBLE_EQ(Proc("Nnmin"), Proc("Rnm") - Proc("UNm"));
  EXPECT_DOUBLE_EQ(Proc("NEP"), Proc("NPP") - Proc("Rcm"));
  EXPECT_DOUBLE_EQ(Proc("qsoil"), 9000.0 / 320);
}

// Outside the moisture range of decomposition Msd is clamped at 0; with no
// decomposition at all the microbial efficiencies are then 0/0, which the
// shell reports as an invalid operation.
TEST_F(Nuv2005dSoil, DecompositionMoistureClampAtZero) {
  Drv("Wr") = 10;  // at the minimum soil water
  DerivCall c{md.drive, md.par, md.stat, 180, 180, md.proc, false, options, md.ModelDef, md.dayofyear};
  ClearFpFlags();
  model.Derivs(c);
  ClearFpFlags();
  EXPECT_EQ(Proc("Msd"), 0);
  Drv("Wr") = 1000;  // far too wet
  model.Derivs(c);
  ClearFpFlags();
  EXPECT_EQ(Proc("Msd"), 0);
  EXPECT_THROW(Eval(), EInvalidOp);
}

TEST_F(Nuv2005dSoil, NitrificationAtOptimalMoistureAndTemperature) {
  Drv("Wr") = 0.6 * 1000 * 0.5 * 0.5;  // water-filled pore space lambdaOpt
  Drv("Tamax") = 30;
  Drv("Tamin") = 30;
  Eval();
  EXPECT_NEAR(Proc("Msnitr"), 1, 1e-12);
  EXPECT_DOUBLE_EQ(Proc("Tnitr"), 1);
  const double aq = Proc("Enh4aq");
  EXPECT_NEAR(Proc("Lnitr"), 0.1 * aq / (100 + aq), 1e-12);
}

TEST_F(Nuv2005dSoil, Denitrification) {
  Eval();
  const double W2 = 140 / (0.5 * 0.5 * 10);
  const double expected =
      std::min(0.05 * 0.2, 0.001 * std::pow(Proc("Rcm"), 1.3)) *
      (0.5 + std::atan(1.885 * (0.1 * W2 - 9)) / 3.14159265358979);
  EXPECT_NEAR(Proc("Ldenit"), expected, 1e-15);
  EXPECT_GT(Proc("Ldenit"), 0);

  Par("gammaDenit") = 0;  // the switch
  Eval();
  EXPECT_EQ(Proc("Ldenit"), 0);

  Par("gammaDenit") = 0.3;  // any other value only switches it on
  Eval();
  EXPECT_NEAR(Proc("Ldenit"), expected, 1e-15);
}

TEST_F(Nuv2005dSoil, NoWaterFlowNoLosses) {
  Drv("Drd") = 0;
  Drv("Drc") = 0;
  Eval();
  for (const char* s : {"Ldocd", "Ldond", "Ldocc", "Ldonc", "Ldoc", "Ldon", "Lnh4d", "Lno3d",
                        "Lnh4c", "Lno3c", "Lndin", "Lnd", "Lnc"})
    EXPECT_EQ(Proc(s), 0) << s;
  EXPECT_EQ(Proc("Lnt"), Proc("Ldenit"));
}

TEST_F(Nuv2005dSoil, LossesWithTheWaterFlows) {
  Eval();
  // A flow of Drd mm carries Drd/Wr of the dissolved nitrate.
  EXPECT_NEAR(Proc("Lno3d"), 0.2 * 1.5 / 140, 1e-15);
  EXPECT_NEAR(Proc("Lno3c"), 0.2 * 0.6 / 140, 1e-15);
  EXPECT_NEAR(Proc("Ldocd"), 1.2e-05 * 1.5 * Proc("Docaq"), 1e-15);
  EXPECT_DOUBLE_EQ(Proc("Donaq"), Proc("Docaq") / 25);
  EXPECT_NEAR(Proc("Lnt"), Proc("Lnd") + Proc("Lnc") + Proc("Ldenit"), 1e-15);
}

using Nuv2005dDerivatives = Nuv2005dTest;

// Nitrogen and carbon are conserved by the equations: the ecosystem totals
// change only by the inputs and the losses.
TEST_F(Nuv2005dDerivatives, EcosystemBalances) {
  Eval();
  const double dN = D(st::Bn) + D(st::Dn) + D(st::Enh4) + D(st::Eno3);
  EXPECT_NEAR(dN, D(st::CumRN) - D(st::CumLnt), 1e-14);
  const double dC = D(st::Bc) + D(st::Dc);
  EXPECT_NEAR(dC, D(st::CumNEP) + Drv("Rdoce") + Drv("Rdocu") - D(st::CumLdoc), 1e-12);
}

TEST_F(Nuv2005dDerivatives, CumulativeStatesIntegrateTheirFluxes) {
  Eval();
  const std::pair<int, const char*> single[] = {
      {st::CumUcv, "UCv"},     {st::CumRcv, "RCv"},     {st::CumRcva, "RCva"},
      {st::CumRcvw, "RCvw"},   {st::CumLcv, "LCv"},     {st::CumLnv, "LNv"},
      {st::CumUnh4v, "Unh4v"}, {st::CumUno3v, "Uno3v"}, {st::CumUnv, "UNv"},
      {st::CumLnh4d, "Lnh4d"}, {st::CumLno3d, "Lno3d"}, {st::CumLnh4c, "Lnh4c"},
      {st::CumLno3c, "Lno3c"}, {st::CumLndin, "Lndin"}, {st::CumRnm, "Rnm"},
      {st::CumUnh4m, "Unh4m"}, {st::CumUno3m, "Uno3m"}, {st::CumUnm, "UNm"},
      {st::CumNNmin, "Nnmin"}, {st::CumRcm, "Rcm"},     {st::CumNfix, "Unfix"},
      {st::CumLcve, "Lcve"},   {st::CumLcvd, "Lcvd"},   {st::CumLcvf, "Lcvf"},
      {st::CumLcvr, "Lcvr"},   {st::CumLcva, "Lcva"},   {st::CumLcvw, "Lcvw"},
      {st::CumLnve, "Lnve"},   {st::CumLnvd, "Lnvd"},   {st::CumLnvf, "Lnvf"},
      {st::CumLnvr, "Lnvr"},   {st::CumLnva, "Lnva"},   {st::CumLnvw, "Lnvw"},
      {st::CumLdocd, "Ldocd"}, {st::CumLdond, "Ldond"}, {st::CumLdocc, "Ldocc"},
      {st::CumLdonc, "Ldonc"}, {st::CumLdoc, "Ldoc"},   {st::CumLdon, "Ldon"},
      {st::CumLnd, "Lnd"},     {st::CumLnc, "Lnc"},     {st::CumLnt, "Lnt"},
      {st::CumLnitr, "Lnitr"}, {st::CumLdenit, "Ldenit"}, {st::CumNPP, "NPP"},
      {st::CumNEP, "NEP"},
  };
  for (const auto& [k, process] : single) EXPECT_DOUBLE_EQ(D(k), Proc(process)) << process;
  EXPECT_DOUBLE_EQ(D(st::CumRNe), Drv("Rnh4e") + Drv("Rno3e"));
  EXPECT_DOUBLE_EQ(D(st::CumRnh4e), Drv("Rnh4e"));
  EXPECT_DOUBLE_EQ(D(st::CumRno3e), Drv("Rno3e"));
  EXPECT_DOUBLE_EQ(D(st::CumLnh4), Proc("Lnh4c") + Proc("Lnh4d"));
  EXPECT_DOUBLE_EQ(D(st::CumLno3), Proc("Lno3c") + Proc("Lno3d"));
  EXPECT_EQ(D(st::Jday), 0);
  EXPECT_EQ(D(st::Dday), 0);
}

TEST_F(Nuv2005dDerivatives, AirOnlyNitrogenInputs) {
  Drv("Rdone") = 0;
  Drv("Rnh4u") = 0;
  Drv("Rno3u") = 0;
  Drv("Rdonu") = 0;
  Eval();
  EXPECT_EQ(D(st::CumRN), D(st::CumRNe));
}

// The shell's wrapper hands the model a fresh process table; stale values must
// not matter, and a call without the discrete flag changes no state.
TEST_F(Nuv2005dDerivatives, IndependentOfThePreviousProcessTable) {
  Eval();
  const processarray first = md.proc;
  const statearray before = md.stat;
  for (int k = 1; k <= 146; ++k) md.proc[k].value = std::numeric_limits<double>::quiet_NaN();
  Eval();
  for (int k = 1; k <= 146; ++k) EXPECT_EQ(md.proc[k].value, first[k].value) << md.proc[k].symbol;
  for (int k = 1; k <= 63; ++k) EXPECT_EQ(md.stat[k].value, before[k].value) << k;
  EXPECT_EQ(md.proc[pr::dum3].value, 0);
  EXPECT_EQ(md.proc[pr::dum].value, 0);
  EXPECT_EQ(md.proc[pr::dum2].value, 0);
  EXPECT_EQ(md.proc[pr::swNfix].value, 0);
}

TEST_F(Nuv2005dDerivatives, KeepsTheDayOfYear) {
  State("Jday") = 123;
  Eval();
  EXPECT_EQ(md.dayofyear, 123);
  Eval(true);
  EXPECT_EQ(md.dayofyear, 124);
}

using Nuv2005dHoldRule = Nuv2005dTest;

TEST_F(Nuv2005dHoldRule, HeldStatesHaveZeroDerivativeOnlyWithTheOption) {
  const int held[] = {st::Enh4, st::Bc, st::Dn, st::mrNup, st::CumUcv, st::CumLno3};
  for (int k : held) md.stat[k].holdconstant = true;
  Eval();  // option off: marks alone change nothing
  for (int k : held) EXPECT_NE(D(k), 0) << md.stat[k].symbol;
  const double dBn = D(st::Bn);

  options.HoldStatesConstant = true;
  Eval();
  for (int k : held) EXPECT_EQ(D(k), 0) << md.stat[k].symbol;
  EXPECT_EQ(D(st::Bn), dBn);  // unmarked states keep their derivative
}

TEST_F(Nuv2005dHoldRule, HeldEffortHoldsBothEfforts) {
  options.HoldStatesConstant = true;
  Eval();
  const double dVc = D(st::Vc);
  ASSERT_NE(dVc, 0);

  md.stat[st::Vc].holdconstant = true;  // dVn follows the held dVc
  Eval();
  EXPECT_EQ(D(st::Vc), 0);
  EXPECT_EQ(D(st::Vn), 0);

  md.stat[st::Vc].holdconstant = false;
  md.stat[st::Vn].holdconstant = true;
  Eval();
  EXPECT_EQ(D(st::Vc), dVc);
  EXPECT_EQ(D(st::Vn), 0);
}

using Nuv2005dPeriodUpdate = Nuv2005dTest;

TEST_F(Nuv2005dPeriodUpdate, CalendarAndDegreeDays) {
  struct Case {
    double jday, dday, tamax, tamin;
    double newJday, newDday;
  };
  // Jdegstart 60.
  const Case cases[] = {
      {100, 500, 20, 10, 101, 515},   // warm day adds Ta
      {100, 500, 2, -6, 101, 500},    // Ta below 0 adds nothing
      {100, 500, 4, -4, 101, 500},    // Ta exactly 0 adds nothing
      {59, 500, 20, 10, 60, 0},       // the day before Jdegstart resets
      {60, 0, 20, 10, 61, 15},        // counting starts on Jdegstart
      {364, 3000, 20, 10, 365, 3015},
      {365, 3000, 20, 10, 0, 3015},   // the year wraps after day 365
      {0, 3000, 20, 10, 1, 0},        // and the count resets a day later
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "Jday " << k.jday);
    State("Jday") = k.jday;
    State("Dday") = k.dday;
    Drv("Tamax") = k.tamax;
    Drv("Tamin") = k.tamin;
    Eval(true);
    EXPECT_EQ(State("Jday"), k.newJday);
    EXPECT_EQ(State("Dday"), k.newDday);
    EXPECT_EQ(Proc("Hcv"), 0);
  }
}

TEST_F(Nuv2005dPeriodUpdate, NoUpdateWithoutTheDiscreteFlag) {
  State("Jday") = 199;  // the day before the harvest
  Eval(false);
  EXPECT_EQ(State("Jday"), 199);
  EXPECT_EQ(State("Dday"), 1500);
  EXPECT_EQ(State("Bc"), 12000);
  EXPECT_EQ(Proc("Hcv"), 0);
  EXPECT_EQ(Proc("Hnv"), 0);
}

TEST_F(Nuv2005dPeriodUpdate, HarvestOnTheHarvestDay) {
  State("Jday") = 199;
  Eval(false);
  const processarray plain = md.proc;

  Eval(true);
  EXPECT_EQ(State("Jday"), 200);
  const double Hcv = 0.005 * 12000;
  const double Hnv = Hcv * 54.5 / 12000;
  EXPECT_DOUBLE_EQ(Proc("Hcv"), Hcv);
  EXPECT_DOUBLE_EQ(Proc("Hnv"), Hnv);
  EXPECT_DOUBLE_EQ(State("Bc"), 12000 - Hcv);
  EXPECT_DOUBLE_EQ(State("Bn"), 54.5 - Hnv);
  // The fluxes and derivatives are those of the state before the update.
  for (int k = 1; k <= 146; ++k) {
    if (k == pr::Hcv || k == pr::Hnv) continue;
    EXPECT_EQ(md.proc[k].value, plain[k].value) << md.proc[k].symbol;
  }

  // The next update is no harvest day.
  Eval(true);
  EXPECT_EQ(State("Jday"), 201);
  EXPECT_EQ(Proc("Hcv"), 0);
  EXPECT_DOUBLE_EQ(State("Bc"), 12000 - Hcv);
}

TEST_F(Nuv2005dPeriodUpdate, HeldStatesStillTakeTheUpdate) {
  options.HoldStatesConstant = true;
  for (int k : {st::Bc, st::Bn, st::Jday, st::Dday}) md.stat[k].holdconstant = true;
  State("Jday") = 199;
  Eval(true);
  EXPECT_EQ(State("Jday"), 200);
  EXPECT_LT(State("Bc"), 12000);
  EXPECT_EQ(D(st::Bc), 0);
}

}  // namespace
}  // namespace nuv::nuv2005d::testing
