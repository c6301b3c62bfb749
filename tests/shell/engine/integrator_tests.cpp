#include <gtest/gtest.h>

#include <cmath>

#include "fpcheck.h"
#include "integrator.h"

namespace nuv {
namespace {

struct IntegratorTest : ::testing::Test {
  Integrator integ{10, Tolerance{1e-4, 1e-6}};
  double y[11] = {};
};

TEST_F(IntegratorTest, DecayOverOneStepIsAccurateAndCarriesTheStep) {
  const DerivFunction decay = [](const double* y, double, double* dy) { dy[1] = -y[1]; };
  y[1] = 1;
  double h1 = 1;
  integ.Integrate(y, 1, h1, 0, 1, decay);
  EXPECT_NEAR(y[1], std::exp(-1.0), 1e-5);
  EXPECT_GT(h1, 0);  // the proposed next step comes back to the caller
}

TEST_F(IntegratorTest, TinyErrorGrowsTheCarriedStepFourfoldButNeverPassesTheEnd) {
  std::vector<double> xs;
  const DerivFunction constant = [&](const double*, double x, double* dy) {
    xs.push_back(x);
    dy[1] = 1;
  };
  y[1] = 0;
  double h1 = 1;
  integ.Integrate(y, 1, h1, 5, 6, constant);
  EXPECT_EQ(h1, 4);  // error exactly 0: hnext = 4h
  EXPECT_NEAR(y[1], 1, 1e-12);
  // The next call starts with h = 4 and is cut back to the end of its step.
  xs.clear();
  integ.Integrate(y, 1, h1, 6, 7, constant);
  for (double x : xs) EXPECT_LE(x, 7);
  EXPECT_EQ(xs.size(), 11u);  // one pass: 1 + 3 x 3 + 1 evaluations
}

TEST_F(IntegratorTest, DivisionByZeroInAnAttemptHalvesTheStep) {
  // The first evaluation of a pass is outside the attempts; the next two fail.
  int call = 0;
  const DerivFunction f = [&](const double* y, double, double* dy) {
    if (++call == 2 || call == 3) {
      volatile double zero = 0;
      volatile double r = 1 / zero;
      (void)r;
    }
    dy[1] = -y[1];
  };
  y[1] = 1;
  double h1 = 1;
  // The flag check turns the division into EZeroDivide inside the attempt.
  const DerivFunction checked = [&](const double* yy, double x, double* dy) {
    ClearFpFlags();
    f(yy, x, dy);
    RaiseFpFlags();
  };
  integ.Integrate(y, 1, h1, 0, 1, checked);
  EXPECT_NEAR(y[1], std::exp(-1.0), 1e-5);
  EXPECT_GE(integ.nbad() + integ.nok(), 2);  // the halved step needed more passes
}

TEST_F(IntegratorTest, ErrorScaleFloorAndMultiplier) {
  // A state far below eps is scaled by eps: a tiny absolute error is accepted at once.
  const DerivFunction f = [](const double* y, double x, double* dy) { dy[1] = -y[1] * std::cos(x); };
  y[1] = 1e-9;
  double h1 = 1;
  const int passes = integ.Integrate(y, 1, h1, 0, 1, f);
  EXPECT_EQ(passes, 1);

  // A larger multiplier accepts larger errors: never more passes than with 1.
  const DerivFunction osc = [](const double* y, double x, double* dy) {
    dy[1] = 50 * std::cos(20 * x) * y[1] + 1;
  };
  int passesFor[2];
  for (int m : {1, 10}) {
    Integrator in(10, Tolerance{1e-4, 1e-9, static_cast<double>(m)});
    y[1] = 1;
    h1 = 1;
    passesFor[m == 10] = in.Integrate(y, 1, h1, 0, 1, osc);
  }
  EXPECT_LT(passesFor[1], passesFor[0]);
}

TEST_F(IntegratorTest, StepSizeFailuresCarryTheStateAndLeaveTheInputAlone) {
  const DerivFunction wild = [](const double* y, double x, double* dy) {
    dy[1] = 0;
    dy[2] = 1e12 * std::sin(1e9 * x) * (1 + y[2] * 0);
  };
  y[1] = 3;
  y[2] = 4;
  double h1 = 1;
  Integrator coarse(10, Tolerance{1e-4, 1e-3});
  try {
    coarse.Integrate(y, 2, h1, 0, 1, wild);
    FAIL();
  } catch (const EStepSizeTooSmall& e) {
    EXPECT_EQ(e.where, EStepSizeTooSmall::Where::Integrator);
    EXPECT_EQ(e.state, 2);
    EXPECT_STREQ(e.what(), "Step size too small in routine ODEIntegrator");
  }
  EXPECT_EQ(y[1], 3);
  EXPECT_EQ(y[2], 4);
  EXPECT_EQ(h1, 1);
}

TEST_F(IntegratorTest, TooManyPasses) {
  // A stiff equation keeps the explicit steps far below the run step.
  const DerivFunction osc = [](const double* y, double x, double* dy) { dy[1] = -1e7 * (y[1] - std::cos(x)); };
  y[1] = 1;
  double h1 = 1;
  try {
    Integrator(10, Tolerance{1e-4, 0}).Integrate(y, 1, h1, 0, 1, osc);
    FAIL();
  } catch (const ETooManySteps& e) {
    EXPECT_STREQ(e.what(), "Too many steps in routine ODEIntegrator");
  }
}

}  // namespace
}  // namespace nuv
