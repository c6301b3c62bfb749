// Steps of the NUVIV routine checked against the physics they stand for:
// sorption equilibrium, the soil water retention curve and the calendar of
// each revision.
#include <gtest/gtest.h>

#include <cmath>

#include "nuviv/equations.h"

namespace {

using nuv::nuviv::Revision;
using nuv::nuviv::WorkingValues;

WorkingValues Loam() {
  WorkingValues w;
  w.z = 1;
  w.rho_S = 1.3;
  w.pore = 0.45;
  w.theta_f = 0.30;
  w.theta_w = 0.12;
  w.psi_f = -0.033;
  w.psi_w = -1.5;
  w.W = 250;
  w.SNH4 = 5, w.etaNH4 = 100;
  w.SDOM = 50, w.etaDOM = 500;
  w.SDOMR = 100, w.etaDOMR = 1000;
  w.SPO4 = 20, w.etaPO4 = 10;
  return w;
}

// Total = dissolved + sorbed (Langmuir): E = f W c + z rho S c / (eta + c).
double Total(const WorkingValues& w, double c, double f, double S, double eta) {
  return f * w.W * c + w.z * w.rho_S * S * c / (eta + c);
}

TEST(NuvivEquations, DissolvedConcentrationsBalanceTheSorbedPools) {
  struct Case { double E; double W; };
  for (const Case& k : {Case{0.5, 250}, Case{20, 250}, Case{0.01, 120}, Case{5, 440}}) {
    WorkingValues w = Loam();
    w.W = k.W;
    w.ENH4 = w.EDOM_ = w.EDOMR = w.EPO4 = k.E;
    w.ENO3 = k.E;
    nuv::nuviv::DissolvedConcentrations(w);
    EXPECT_NEAR(Total(w, w.NH4aq, 0.000014, w.SNH4, w.etaNH4), k.E, 1e-9 * (1 + k.E));
    EXPECT_NEAR(Total(w, w.DOM, 0.000012, w.SDOM, w.etaDOM), k.E, 1e-9 * (1 + k.E));
    EXPECT_NEAR(Total(w, w.DOMR, 0.000012, w.SDOMR, w.etaDOMR), k.E, 1e-9 * (1 + k.E));
    EXPECT_NEAR(Total(w, w.PO4aq, 0.000031, w.SPO4, w.etaPO4), k.E, 1e-9 * (1 + k.E));
    EXPECT_NEAR(0.000014 * w.W * w.NO3aq, k.E, 1e-12 * (1 + k.E));  // nitrate does not sorb
  }
}

TEST(NuvivEquations, SoilWaterPotentialPassesThroughItsAnchors) {
  const WorkingValues w = Loam();
  auto psi = [&](double theta) { return nuv::nuviv::SoilWaterPotential(w, theta * 1000 * w.z); };
  EXPECT_NEAR(psi(w.theta_f), w.psi_f, 1e-12);
  EXPECT_NEAR(psi(w.theta_w), w.psi_w, 1e-12);
  EXPECT_NEAR(psi(w.pore), 0, 1e-15);  // saturated
  const double theta_i = 0.92 * w.pore;  // where the curve turns parabolic
  EXPECT_NEAR(psi(theta_i - 1e-9), psi(theta_i + 1e-9), 1e-9);
  double previous = psi(0.05);
  for (double theta = 0.06; theta <= w.pore; theta += 0.01) {  // wetter soil holds water less tightly
    EXPECT_GT(psi(theta), previous) << theta;
    previous = psi(theta);
  }
}

TEST(NuvivEquations, YearLengthIsAParameterOnlyInTheSecondRevision) {
  struct Case { Revision rev; double JdayD, t, jday; };
  const Case cases[] = {
      {Revision::kSecond, 365, 0, 365},   {Revision::kSecond, 365, 366, 1},
      {Revision::kSecond, 360, 361, 1},   {Revision::kSecond, 360, 365, 5},
      {Revision::kFirst, 360, 0, 366},    {Revision::kFirst, 360, 365, 365},
  };
  for (const Case& c : cases) {
    WorkingValues w;
    w.rev = c.rev;
    w.JdayD = c.JdayD;
    nuv::nuviv::DayOfYear(w, c.t);
    EXPECT_EQ(w.Jday, c.jday) << "t = " << c.t << ", JdayD = " << c.JdayD;
  }
}

}  // namespace
