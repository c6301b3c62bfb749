// The NUVIV derivatives routine (first revision) on single calls: the formulas
// in which it differs from the second revision, its 365.25-day calendar, its
// snowmelt gate, the absence of calibration and accumulators, and the
// light-optimal conductance at its singular point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "nuviv/equations.h"
#include "fpcheck.h"
#include "model.h"
#include "nuviv/model_r1.h"
#include "paramfile.h"
#include "nuviv/vocabulary.h"

namespace {

using namespace nuv;
namespace st = nuviv::r1::st;
namespace dr = nuviv::r1::dr;
namespace pr = nuviv::r1::pr;
namespace pa = nuviv::r1::pa;

// The build has to define this macro as a string. The path needs no trailing slash, because the
// constructor adds one before the file name.
const std::string kExampleDir = NUVIV_R1_EXAMPLE_DIR;
constexpr double kPi = std::numbers::pi;

// The first revision's example forest in full leaf, with a fixed summer day.
struct Forest {
  // The steps depend on each other: Define sets the counts in ModelDef that ReadParamFile and the
  // driver loop use, and the fixed summer values come last.
  Forest() : md(kNuvivCapacities) {
    model.Define(md);
    double residual = 0;
    ReadParamFile(kExampleDir + "/temperate_forest.par", md.ModelDef.numparams, md.par, residual,
                  md.stat, md.ModelDef.numstates, md.ModelDef);
    // The values stand in the order of the driver numbers. Model tables count from 1 and this
    // array from 0, hence summer[k - 1]. The list must hold at least numdrivers values, or the
    // loop would read past its end.
    const double summer[] = {20, 12, 24, 400, 0.002, 0.002, 0.00003, 0, 0.03, 0.008, 0, 0.8};
    for (int k = 1; k <= md.ModelDef.numdrivers; ++k) md.drive[k].value = summer[k - 1];
    // Set after ReadParamFile, which is also handed the state table, so that the file can't
    // replace it.
    md.stat[st::DDay].value = 1500;
  }

  // Passes md's own tables, so results land in md.proc and a discrete call also updates md.stat. A
  // test that calls twice must therefore restore the states it wants to start from.
  void Call(double t, bool discrete = false) {
    DerivCall c{md.drive, md.par, md.stat, t, t, md.proc, discrete, options, md.ModelDef, md.dayofyear};
    EvaluateModel(model, c);
  }

  double S(int k) const { return md.stat[k].value; }
  double P(int k) const { return md.par[k].value; }
  // Reads a driver. The helper of the same name in the NUV2005 fixture reads a derivative instead.
  double D(int k) const { return md.drive[k].value; }
  // Takes a process number from pr, or a state number from st, which gives the derivative of that
  // state.
  double Proc(int k) const { return md.proc[k].value; }
  double& SetS(int k) { return md.stat[k].value; }
  double& SetP(int k) { return md.par[k].value; }
  double& SetD(int k) { return md.drive[k].value; }
  // Holds the values of the latest Call, so read it only after one. The formulas take fSoil and
  // PHIold from here.
  const nuviv::WorkingValues& W() const { return model.LastWorkingValues(); }

  ModelData md;
  nuviv::r1::NuvivModel model;
  TRunOptions options;
};

// Inheriting from Forest gives each test a freshly read parameter file, so SetP, SetS and SetD
// need no undoing. It also lets *this be passed to the formula helpers.
class NuvivR1Call : public ::testing::Test, public Forest {};

// --- The formulas of this revision, each checked on one summer call --------------

// Quantities several formulas share, recomputed from the call's own values.
double ThawFraction(const Forest& f) { return std::min(f.D(dr::DOT) / f.P(pa::z), 1.0); }
// Linear in the effort above VPcrit and not cut off at zero: below the threshold it turns
// negative. Use it only where VP exceeds VPcrit, as FormulasOfTheFirstRevision asserts first.
double WeatheringDryWeight(const Forest& f) {
  return f.P(pa::gammaP) * (f.S(st::VP) - f.P(pa::VPcrit)) * f.Proc(pr::BA);
}
// The product over the sum follows the smaller of the two masses: 2 and 2 give 1, while 1 and 99
// give 0.99. Turnover thus can't outgrow mW times either one.
double WoodTurnover(const Forest& f) {
  const double BA = f.Proc(pr::BA), BW = f.Proc(pr::BW);
  return f.P(pa::mW) * BA * BW / (BA + BW);
}
// The exponent applies to the wood mass alone, before the scaling by mCW, so litter is
// proportional to BW only when mCWex is 1.
double CoarseWoodDryWeight(const Forest& f) {
  return std::pow(f.Proc(pr::BW), f.P(pa::mCWex)) * f.P(pa::mCW);
}
// The same sum enters NPP, RCPt and RC, so one helper keeps the three expectations consistent.
double NAcquisitionCost(const Forest& f) {
  return f.Proc(pr::UNH4) * f.P(pa::NH4Ccost) + f.Proc(pr::UNO3) * f.P(pa::NO3Ccost) +
         f.Proc(pr::UDON) * f.P(pa::DONCcost) + f.Proc(pr::UNfix) * f.P(pa::NfixCcost);
}
// The argument y is the process number of one yield. The best source gets exp(0) = 1; with epsilon
// 0.1, a yield 10% below the best gets exp(-1), about 0.37. The largest yield must not be zero,
// since it divides.
double GaussianWeight(const Forest& f, int y) {
  const double ymax = std::max({f.Proc(pr::yNH4), f.Proc(pr::yNO3), f.Proc(pr::yDON), f.Proc(pr::yNfix)});
  return std::exp(-std::pow((f.Proc(y) - ymax) / (ymax * f.P(pa::epsilon)), 2));
}
// The argument effort is a state number, while the others are plain values. Temperature scales the
// maximum rate: Q = 2 at Ta = 20 gives a factor of 4.
double RootUptake(const Forest& f, double c, int effort, double k, double D, double g, double Q,
                  double mass) {
  const double RL = f.Proc(pr::RL);
  const double Umax = std::pow(Q, f.Proc(pr::Ta) / 10) * ((f.S(effort) - f.P(pa::Vsc)) / f.Proc(pr::VR)) * g * RL;
  // Setting transport to the root equal to uptake at its surface gives cs * cs + h * cs - k * c =
  // 0. The last term of h is the depletion; without it h = k - c, and the root is exactly cs = c.
  const double h = k - c + Umax * f.Proc(pr::BetaNRD) / (D * RL * mass);
  // This is the larger root, positive for positive c. With k = 2, c = 1 and a depletion term of 1,
  // h is 2 and cs is about 0.73, below the bulk value of 1.
  const double cs = (std::sqrt(h * h + 4 * k * c) - h) * 0.5;
  // Thawing scales the final uptake but not the Umax inside h, so it does not change cs.
  return ThawFraction(f) * Umax * cs / (k + cs);
}

// The label names the case in failure messages, and expected receives a const Forest so that a
// formula can't disturb the values later cases read.
struct FormulaCase {
  const char* what;
  int process;
  std::function<double(const Forest&)> expected;
};

// Each expectation takes its inputs from the processes of the same call, so a case tests one
// formula given its inputs and not the whole chain behind it. The list is static and built once.
const std::vector<FormulaCase>& FirstRevisionFormulas() {
  static const std::vector<FormulaCase> cases = {
      {"PO4 partitions linearly", pr::PO4aq,
       [](const Forest& f) {
         return f.S(st::EPO4) / ((1000 * f.P(pa::etaPO4) * f.P(pa::z) + f.S(st::W)) * 0.000031);
       }},
      {"total biomass of the structure", pr::BTstar,
       [](const Forest& f) {
         const double BAmax = f.P(pa::BAmax), gB = f.P(pa::gammaB), BT = f.Proc(pr::BT);
         const double A = BAmax - gB * BT - (1 - f.Proc(pr::fc)) * BAmax * gB * f.Proc(pr::VL);
         // Positive root of gB * x * x + A * x - BAmax * BT = 0. When fc is 1 it reduces to x =
         // BT. Otherwise A shrinks and x grows: BAmax = 10, gB = 1, BT = 5, fc = 0.5 and VL = 0.2
         // give A = 4 and x of about 5.35.
         return (std::sqrt(A * A + 4 * gB * BAmax * BT) - A) / (2 * gB);
       }},
      {"active biomass", pr::BA,
       [](const Forest& f) {
         const double BAmax = f.P(pa::BAmax), gB = f.P(pa::gammaB), BTs = f.Proc(pr::BTstar);
         // Saturates towards BAmax, and reaches half of it where gB * BTstar equals BAmax.
         return BAmax * gB * BTs / (gB * BTs + BAmax);
       }},
      {"near-root depletion", pr::BetaNRD,
       [](const Forest& f) {
         const double rD = f.Proc(pr::rD), rr = f.P(pa::rr);
         return (std::log(rr) - 2 * (rD * rD * (std::log(rD) / 2 - 0.25) - rr * rr * (std::log(rr) / 2 - 0.25)) /
                                    (rD * rD - rr * rr)) /
                (2 * kPi);
       }},
      {"water supply saturates in root length times potential", pr::UWS,
       [](const Forest& f) {
         const double share = (f.S(st::VW) - f.P(pa::Vsc)) / f.Proc(pr::VR);
         const double x = ThawFraction(f) * f.P(pa::gW) * f.Proc(pr::RL) * share *
                          (f.Proc(pr::psiS) - f.P(pa::psi_w));
         // If psiS falls below psi_w, x is negative and so is the bracket; the maximum turns that
         // into zero supply. For positive x the supply approaches UWp without passing it, with
         // about 63% at x = 1.
         return std::max(0.0, (1 - std::exp(-x)) * f.Proc(pr::UWp));
       }},
      {"NH4 uptake with the depletion term added", pr::UNH4,
       [](const Forest& f) {
         return RootUptake(f, f.Proc(pr::NH4aq), st::VNH4, f.P(pa::kNH4), f.P(pa::DNH4), f.P(pa::gNH4),
                           f.P(pa::Q10NH4), 0.014);
       }},
      {"PO4 uptake with the depletion term added", pr::UPO4,
       [](const Forest& f) {
         return RootUptake(f, f.Proc(pr::PO4aq), st::VP, f.P(pa::kPO4), f.P(pa::DPO4), f.P(pa::gPO4),
                           f.P(pa::Q10PO4), 0.031);
       }},
      {"optimal N concentration", pr::qN,
       [](const Forest& f) {
         // An average of the tissue optima weighted by biomass, so it shifts as the share of leaf,
         // wood and root changes.
         return (f.P(pa::qLN) * f.Proc(pr::BL) + f.P(pa::qWN) * f.Proc(pr::BW) + f.P(pa::qRN) * f.Proc(pr::BR)) /
                f.Proc(pr::BT);
       }},
      {"optimal P concentration", pr::qP,
       [](const Forest& f) {
         return (f.P(pa::qLP) * f.Proc(pr::BL) + f.P(pa::qWP) * f.Proc(pr::BW) + f.P(pa::qRP) * f.Proc(pr::BR)) /
                f.Proc(pr::BT);
       }},
      {"coarse woody litter C", pr::LCWC,
       [](const Forest& f) { return f.S(st::BC) * CoarseWoodDryWeight(f) / f.Proc(pr::BT); }},
      {"coarse woody litter N follows the plant's N status", pr::LCWN,
       [](const Forest& f) {
         // BN / (qN * BT) is the plant's N relative to its optimum. At 1 the litter carries qWNwl
         // per dry weight; a plant 10% short of N drops litter 10% poorer.
         return f.S(st::BN) * CoarseWoodDryWeight(f) * f.P(pa::qWNwl) / (f.Proc(pr::qN) * f.Proc(pr::BT));
       }},
      {"coarse woody litter P follows the plant's P status", pr::LCWP,
       [](const Forest& f) {
         return f.S(st::BP) * CoarseWoodDryWeight(f) * f.P(pa::qWPwl) / (f.Proc(pr::qP) * f.Proc(pr::BT));
       }},
      {"litter C with the weathering cost", pr::LitC,
       [](const Forest& f) {
         // BC / BT converts the three dry-weight losses to carbon. The weathering cost stays
         // outside that factor because gammaPC already converts it.
         return (WoodTurnover(f) + f.P(pa::mAR) * f.Proc(pr::BR) + f.Proc(pr::LitCan)) * f.S(st::BC) /
                    f.Proc(pr::BT) +
                f.P(pa::gammaPC) * WeatheringDryWeight(f);
       }},
      {"litter N with the weathering cost", pr::LitN,
       [](const Forest& f) {
         return (WoodTurnover(f) * f.P(pa::qWNl) + f.P(pa::mAR) * f.Proc(pr::BR) * f.P(pa::qRNl) +
                 f.Proc(pr::LitCan) * f.P(pa::qLNl)) *
                    f.S(st::BN) / (f.Proc(pr::qN) * f.Proc(pr::BT)) +
                f.P(pa::gammaPN) * WeatheringDryWeight(f);
       }},
      {"litter P", pr::LitP,
       [](const Forest& f) {
         // Unlike litter C and N, this sum has no weathering term.
         return (WoodTurnover(f) * f.P(pa::qWPl) + f.P(pa::mAR) * f.Proc(pr::BR) * f.P(pa::qRPl) +
                 f.Proc(pr::LitCan) * f.P(pa::qLPl)) *
                f.S(st::BP) / (f.Proc(pr::qP) * f.Proc(pr::BT));
       }},
      {"N use efficiency of fine litter", pr::NUE,
       [](const Forest& f) { return f.Proc(pr::LitC) / f.Proc(pr::LitN); }},
      {"P use efficiency of fine litter", pr::PUE,
       [](const Forest& f) { return f.Proc(pr::LitC) / f.Proc(pr::LitP); }},
      {"NPP net of growth respiration", pr::NPP,
       [](const Forest& f) {
         const double raw = f.Proc(pr::UC) - f.Proc(pr::RCm) - NAcquisitionCost(f);
         // Growth respiration is taken only from a surplus: raw = 125 with rgrow = 0.25 leaves an
         // NPP of 100. A deficit passes through undivided.
         return raw > 0 ? raw / (1 + f.P(pa::rgrow)) : raw;
       }},
      {"plant respiration", pr::RCPt,
       [](const Forest& f) {
         // With a positive surplus, rgrow * NPP is the part the NPP formula removed, so NPP and
         // RCPt add up to UC.
         return f.Proc(pr::RCm) + NAcquisitionCost(f) + f.P(pa::rgrow) * f.Proc(pr::NPP);
       }},
      {"C growth requirement", pr::RCg,
       [](const Forest& f) {
         const double BT = f.Proc(pr::BT);
         // The geometric mean of the N and P status, each 1 at its optimum: 0.81 and 1 give 0.9.
         // Shortage of either element lowers the growth requirement.
         const double status = std::sqrt((f.S(st::BN) / (BT * f.Proc(pr::qN))) * (f.S(st::BP) / (BT * f.Proc(pr::qP))));
         return std::pow(status, f.P(pa::kq)) * (1 + f.P(pa::rgrow)) * f.Proc(pr::LitC);
       }},
      {"C requirement carries the C gain and no weathering", pr::RC,
       [](const Forest& f) {
         return f.P(pa::Cgain) * (f.Proc(pr::RCm) + f.Proc(pr::RCg) + NAcquisitionCost(f));
       }},
      {"N requirement carries the N gain and no weathering", pr::RNT,
       [](const Forest& f) {
         // The status ratio is inverted here, so a plant short of N needs more: BN at 80% of the
         // optimum gives a ratio of 1.25 before the power kq. BN must not be zero.
         return f.P(pa::Ngain) * std::pow(f.Proc(pr::qN) * f.Proc(pr::BT) / f.S(st::BN), f.P(pa::kq)) *
                f.Proc(pr::LitN);
       }},
      {"P requirement carries the P gain", pr::RP,
       [](const Forest& f) {
         return f.P(pa::Pgain) * std::pow(f.Proc(pr::qP) * f.Proc(pr::BT) / f.S(st::BP), f.P(pa::kq)) *
                f.Proc(pr::LitP);
       }},
      {"NH4's share of the N requirement from current yields", pr::RNH4,
       [](const Forest& f) { return f.Proc(pr::RNT) * GaussianWeight(f, pr::yNH4) / f.Proc(pr::sumUy); }},
      {"sum of the yield weights", pr::sumUy,
       [](const Forest& f) {
         // Dividing by this sum makes the four shares of RNT add up to 1. Four equal yields weigh
         // 1 each, so the sum is 4 and each source gets a quarter.
         return GaussianWeight(f, pr::yNH4) + GaussianWeight(f, pr::yNO3) + GaussianWeight(f, pr::yDON) +
                GaussianWeight(f, pr::yNfix);
       }},
      {"NH4 ratio compares the average requirement", pr::LAMBDA_NH4,
       [](const Forest& f) {
         const double lam = f.P(pa::lambda), R = f.S(st::RA_NH4), U = f.S(st::UA_NH4), q = f.Proc(pr::qN);
         // The small terms with q keep the ratio defined when R and U are both zero, where it
         // becomes 1 / PHIold. Apart from them it equals 1 at R = U and runs from 1 / lam, when
         // uptake dominates, to lam, when the requirement does.
         return (lam * R + U + 0.0001 * q) / (lam * U + R + 0.0001 * q * f.W().PHIold);
       }},
      {"apatite weathering with the plant's effort", pr::PaW,
       [](const Forest& f) {
         const double PA = f.S(st::PA);
         // The effort term is proportional to PA as well as to BA, and it holds only above VPcrit.
         // Thawing scales both terms.
         return (f.P(pa::rPaW) * PA + (f.S(st::VP) - f.P(pa::VPcrit)) * f.P(pa::gammaP) * PA * f.Proc(pr::BA)) *
                ThawFraction(f);
       }},
      {"PO4 precipitation up to the non-occluded capacity", pr::PO4P,
       [](const Forest& f) {
         // The last factor is the capacity still free, so precipitation falls to zero as Pno
         // reaches z * rho_S * Pnomax.
         return ThawFraction(f) * f.P(pa::rPO4P) * f.Proc(pr::PO4aq) *
                (f.P(pa::z) * f.P(pa::rho_S) * f.P(pa::Pnomax) - f.S(st::Pno));
       }},
      {"phase II N transfer at the microbial C:N", pr::TIIN,
       [](const Forest& f) { return f.Proc(pr::TIIC) / f.P(pa::phiN); }},
      {"phase II P transfer at the microbial C:P", pr::TIIP,
       [](const Forest& f) { return f.Proc(pr::TIIC) / f.P(pa::phiP); }},
      {"microbial NH4 uptake carries psi", pr::UNH4m,
       [](const Forest& f) {
         const double c = f.Proc(pr::NH4aq);
         // Written as DC * (DC / DN) / thetaN, uptake grows with how far the soil's C:N lies above
         // thetaN. With DC = 100, DN = 5 and thetaN = 20 that part is just DC.
         return std::pow(f.S(st::DC), 2) * f.W().fSoil * f.P(pa::psi) * f.P(pa::alphaNH4) * c /
                (f.Proc(pr::thetaN) * f.S(st::DN) * (f.P(pa::kNH4m) + c));
       }},
      {"microbial PO4 uptake carries psi", pr::UPO4m,
       [](const Forest& f) {
         const double c = f.Proc(pr::PO4aq);
         return std::pow(f.S(st::DC), 2) * f.W().fSoil * f.P(pa::psi) * f.P(pa::alphaPO4) * c /
                (f.Proc(pr::thetaP) * f.S(st::DP) * (f.P(pa::kPO4m) + c));
       }},
      {"microbial DOM uptake carries psi, not soil C", pr::UDOMm,
       [](const Forest& f) {
         const double c = f.Proc(pr::DOM);
         return f.W().fSoil * f.P(pa::psi) * f.P(pa::alphaDOM) * c / (f.P(pa::kDOMm) + c);
       }},
      {"microbial P release without the plant's weathering", pr::RPm,
       [](const Forest& f) { return (1 - f.Proc(pr::lambdaP)) * f.Proc(pr::MP); }},
      {"NEP leaves phase II mineralisation out", pr::NEP,
       [](const Forest& f) { return f.Proc(pr::NPP) - f.Proc(pr::Rm); }},
      {"nitrate without denitrification", st::ENO3,
       [](const Forest& f) {
         // From this case on, the index is a state number, so the value compared is the derivative
         // of that state.
         return f.D(dr::INO3) - f.Proc(pr::UNO3) - f.Proc(pr::LNO3) - f.Proc(pr::UNO3m) + f.Proc(pr::Nitr);
       }},
      {"average NH4 requirement", st::RA_NH4,
       [](const Forest& f) { return (f.Proc(pr::RNH4) - f.S(st::RA_NH4)) * f.P(pa::tau); }},
      {"average N-fixation requirement", st::RA_Nfix,
       [](const Forest& f) { return (f.Proc(pr::RNfix) - f.S(st::RA_Nfix)) * f.P(pa::tau); }},
      {"N inputs", st::cumNin,
       [](const Forest& f) {
         // Dissolved organic matter is divided by qDOM or qDOMR to count as N. The losses below
         // use the same divisors, so the two totals can be compared.
         return f.D(dr::INH4) + f.D(dr::INO3) + f.Proc(pr::UNfix) + f.Proc(pr::NNSfix) +
                f.D(dr::IDOM) / f.P(pa::qDOM) + f.D(dr::IDOMR) / f.P(pa::qDOMR);
       }},
      {"N losses", st::cumNout,
       [](const Forest& f) {
         return f.Proc(pr::LNH4) + f.Proc(pr::LNO3) + f.Proc(pr::LDOM) / f.P(pa::qDOM) +
                f.Proc(pr::LDOMR) / f.P(pa::qDOMR);
       }},
      {"P inputs", st::cumPin,
       [](const Forest& f) {
         // Precipitation is subtracted here and not counted as a loss, so this is the net supply
         // from minerals and the air and can be negative.
         return f.D(dr::IPO4) + f.Proc(pr::PaW) + f.Proc(pr::PnoW) - f.Proc(pr::PO4P);
       }},
      {"P losses", st::cumPout, [](const Forest& f) { return f.Proc(pr::LPO4); }},
  };
  return cases;
}

TEST_F(NuvivR1Call, FormulasOfTheFirstRevision) {
  SetP(pa::VPcrit) = 0.05;  // the plant weathers apatite: its costs enter litter and PaW
  SetD(dr::DOT) = 0.8;      // a partly thawed soil shows where fThaw enters
  SetS(st::W) = 400;        // wet enough to drain
  Call(180);
  ASSERT_GT(S(st::VP), P(pa::VPcrit));
  ASSERT_GT(Proc(pr::RO), 0);
  for (const FormulaCase& c : FirstRevisionFormulas()) {
    // Checked for being finite first, because the tolerance below is derived from it.
    const double expected = c.expected(*this);
    ASSERT_TRUE(std::isfinite(expected)) << c.what;
    // The tolerance is absolute up to 1 and relative above: an expected 5000 allows 5e-8.
    EXPECT_NEAR(Proc(c.process), expected, 1e-11 * std::max(1.0, std::fabs(expected))) << c.what;
  }
}

TEST_F(NuvivR1Call, WithoutPlantWeatheringNoCostEntersLitterOrApatite) {
  // The efforts sum to 1 and VC and VW already take 0.35, so VP can't reach 0.9 and the plant term
  // must vanish.
  SetP(pa::VPcrit) = 0.9;
  Call(180);
  EXPECT_DOUBLE_EQ(Proc(pr::PaW), P(pa::rPaW) * S(st::PA) * ThawFraction(*this));
  EXPECT_NEAR(Proc(pr::LitC),
              (WoodTurnover(*this) + P(pa::mAR) * Proc(pr::BR) + Proc(pr::LitCan)) * S(st::BC) / Proc(pr::BT),
              1e-12 * Proc(pr::LitC));
}

TEST_F(NuvivR1Call, ANegativeConcentrationMakesTheRootsLoseNitrogen) {
  // With c below zero the square root in the uptake formula is smaller than h, so cs, and with it
  // the uptake, turns negative.
  SetS(st::ENH4) = -0.02;  // the uptake function does not stop at zero in this revision
  Call(180);
  ASSERT_LT(Proc(pr::NH4aq), 0);
  EXPECT_LT(Proc(pr::UNH4), 0);
}

TEST_F(NuvivR1Call, TheRootSurfaceNeverHoldsMoreThanTheSoil) {
  // The depletion term is added: the concentration at the root surface stays
  // below the bulk concentration, so uptake stays below uptake without depletion.
  Call(180);
  // The strict bound below depends on a positive depletion term; at zero the two uptakes would be
  // equal.
  ASSERT_GT(Proc(pr::BetaNRD), 0);
  const double c = Proc(pr::NH4aq), k = P(pa::kNH4);
  // Repeats the maximum rate of RootUptake, so that the bound can use the bulk concentration in
  // place of cs.
  const double Umax = std::pow(P(pa::Q10NH4), Proc(pr::Ta) / 10) *
                      ((S(st::VNH4) - P(pa::Vsc)) / Proc(pr::VR)) * P(pa::gNH4) * Proc(pr::RL);
  EXPECT_GT(Proc(pr::UNH4), 0);
  EXPECT_LT(Proc(pr::UNH4), ThawFraction(*this) * Umax * c / (k + c));
}

TEST_F(NuvivR1Call, TheWaterUptakeConstantKEIsNotUsed) {
  // Both runs have to start from the same states, so that kE is the one input that differs between
  // them.
  const statearray start = md.stat;
  SetP(pa::kE) = 1e6;
  Call(180);
  const processarray first = md.proc;
  md.stat = start;
  SetP(pa::kE) = 0;
  Call(180);
  // Exact equality is intended: identical inputs must give identical results, and even a tiny
  // influence of kE should fail.
  for (int k = 1; k <= md.ModelDef.numprocesses; ++k)
    EXPECT_EQ(md.proc[k].value, first[k].value) << md.proc[k].symbol;
}

// --- Calendar -------------------------------------------------------------------

TEST_F(NuvivR1Call, TheYearIs365AndAQuarterDaysLong) {
  SetP(pa::Tly) = 0;
  struct Case { double t, jday; };
  // Years end at 365.25, 730.5, 1095.75 and 1461, and the day is the elapsed part rounded up. So
  // 366 - 365.25 = 0.75 gives day 1, and 1461 - 1095.75 = 365.25 gives day 366. Time 0 counts as
  // the end of a cycle.
  const Case cases[] = {{0, 366},    {1, 1},      {365, 365},  {366, 1},
                        {730, 365},  {1097, 2},   {1461, 366}, {1462, 1}};
  for (const Case& c : cases) {
    // Resets the field to an impossible day, so that a value left by the previous case can't pass
    // the check.
    md.dayofyear = -1;
    Call(c.t);
    EXPECT_EQ(Proc(pr::Jday), c.jday) << "t = " << c.t;
    EXPECT_EQ(md.dayofyear, c.jday) << "t = " << c.t;  // read by the yearly output
  }
}

// --- Discrete steps ----------------------------------------------------------------

TEST_F(NuvivR1Call, SnowMeltsAboveTheConvectiveCoefficientOnly) {
  SetP(pa::Tcrit) = 0;
  SetP(pa::CC) = 1;
  SetD(dr::ISW) = 8;
  // Without rain, melt is the one change the snow check has to account for.
  SetD(dr::rain) = 0;
  struct Case { const char* what; double Tmin, Tmax; bool melts; };
  const Case cases[] = {
      {"warm spring day", 1, 5, true},               // Ta = 3, Ts = 0
      {"just above freezing", -1, 2, false},         // Ta = 0.5: above Tcrit, not above CC
      {"exactly at CC", 0, 2, false},                // Ta = 1
      {"frost", -8, -2, false},
  };
  for (const Case& c : cases) {
    SetD(dr::Tmin) = c.Tmin;
    SetD(dr::Tmax) = c.Tmax;
    // Refilled for each case because the discrete call takes the melt out of the state.
    SetS(st::Snow) = 1000;
    Call(100, true);
    // Snow is 2.5 degrees colder than the air up to Ta = 2.5, and at 0 above it: Ta = 0.5 gives Ts
    // = -2, and Ta = 3 gives 0.
    const double Ta = (c.Tmin + c.Tmax) / 2, Ts = Ta <= 2.5 ? Ta - 2.5 : 0;
    // Temperatures in degrees C and no canopy factors in this revision.
    const double radiation = (std::pow(Ta, 4) * P(pa::SB) - std::pow(Ts, 4)) * 4.9e-09 + P(pa::SWC) * 8;
    const double melt = c.melts ? P(pa::NRC) * radiation + P(pa::CC) * Ta : 0;
    // The added 1 keeps the tolerance above zero in the cases without melt.
    EXPECT_NEAR(Proc(pr::SM), melt, 1e-12 * (1 + melt)) << c.what;
    EXPECT_NEAR(S(st::Snow), 1000 - melt, 1e-9) << c.what;
  }
}

TEST_F(NuvivR1Call, RainBetweenTcritAndCCReachesTheSoil) {
  SetP(pa::Tcrit) = 0;
  SetP(pa::CC) = 1;
  SetD(dr::Tmin) = -1;
  SetD(dr::Tmax) = 2;  // Ta = 0.5
  SetD(dr::rain) = 12;
  SetS(st::Snow) = 40;
  SetS(st::W) = 250;
  Call(100, true);
  EXPECT_EQ(Proc(pr::SM), 0);
  EXPECT_EQ(S(st::Snow), 40);
  // The water gain is rain less interception, with no contribution from the snow pack.
  EXPECT_NEAR(S(st::W), 250 + 12 - Proc(pr::Intrcpt), 1e-9);
}

TEST_F(NuvivR1Call, TheYearsEndChangesNoParameterAndKeepsTheEfforts) {
  const paramarray saved = md.par;
  Call(365, true);
  // Confirms that time 365 really falls on day 365 with the file's own Tly; otherwise the test
  // would not exercise the year's end.
  ASSERT_EQ(Proc(pr::Jday), 365);
  for (int k = 1; k <= md.ModelDef.numparams; ++k)
    EXPECT_EQ(md.par[k].value, saved[k].value) << md.par[k].symbol;
  // The example's efforts already lie above Vsc and sum to 1: normalising keeps them.
  EXPECT_NEAR(S(st::VC), 0.2, 1e-12);
  EXPECT_NEAR(S(st::VW), 0.15, 1e-12);
}

// --- Light-optimal conductance at its singular point -----------------------------------

// Working values where cx = kC UCI / (sUCc DL UCcap - UCI) = 300 / 0.75 = 400 exactly.
nuviv::WorkingValues AtTheSingularPoint(nuviv::Revision rev, double CA) {
  nuviv::WorkingValues w;
  w.rev = rev;
  w.kC = 300;
  w.UCI = 1;
  w.UC = 2;
  w.sUCc = 1;
  w.DL = 1;
  // Gives the denominator 1.75 - 1 = 0.75. These numbers are exact in binary, so cx equals a CA of
  // 400 to the last bit and the difference is a true zero.
  w.UCcap = 1.75;
  w.CA = CA;
  w.c_cmax = 0.5;
  w.c_cs = 0.2;
  w.dUcdVmax = 1;
  w.L = 1;
  w.ISW = 1;
  w.dVpert = nuviv::Efforts{1, 1, 1, 1, 1, 1, 1, 1};
  return w;
}

TEST(NuvivConductance, TheSingularPointOpensTheCanopyFullyInBothRevisions) {
  for (nuviv::Revision rev : {nuviv::Revision::kFirst, nuviv::Revision::kSecond}) {
    nuviv::WorkingValues w = AtTheSingularPoint(rev, 400);
    // Clears flags raised by earlier arithmetic, so that a throw below can only come from this
    // call.
    ClearFpFlags();
    nuviv::MarginalYieldsAndConductance(w);
    EXPECT_NO_THROW(RaiseFpFlags());  // no division by zero
    EXPECT_EQ(w.c_cI, w.c_cmax);
    // The limit c_cs = 0.2 lies below c_cmax = 0.5, so it decides the canopy conductance.
    EXPECT_EQ(w.c_c, w.c_cs);

    // Just above the singular point the formula gives a conductance beyond
    // c_cs, so the canopy conductance is c_cs on both sides.
    w = AtTheSingularPoint(rev, 400.001);
    nuviv::MarginalYieldsAndConductance(w);
    // CA exceeds cx by 0.001, which gives about 2.99 million, far beyond c_cs. The tolerance is a
    // thousandth of that value.
    EXPECT_NEAR(w.c_cI, 1 / (0.000335 * 0.001), 1e-3 / (0.000335 * 0.001));
    EXPECT_EQ(w.c_c, w.c_cs);
  }
}

}  // namespace
