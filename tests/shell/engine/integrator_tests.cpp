#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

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

// A derivative function that tests the flags after each evaluation unless the
// integrator has taken the test over, as the run's wrapper does; it counts its
// evaluations and notes the time of the one whose test failed.
struct DeferrableFunction : DeferrableTests {
  explicit DeferrableFunction(DerivFunction m) : model(std::move(m)) {}
  DerivFunction model;
  bool testEach = true;
  long count = 0, mark = 0;
  double failedAt = -1;

  void Defer() override {
    mark = count;
    testEach = false;
  }
  void Replay() override {
    count = mark;
    testEach = true;
  }
  void Resume() override { testEach = true; }

  DerivFunction Function() {
    return [this](const double* y, double x, double* dy) {
      ++count;
      model(y, x, dy);
      if (!testEach) return;
      try {
        RaiseFpFlags();
      } catch (...) {
        failedAt = x;
        throw;
      }
    };
  }
};

// Everything a run could see of one integration: the result or the failure,
// the evaluation that failed, and the number of evaluations.
std::string Outcome(const DerivFunction& model, bool defer) {
  DeferrableFunction f(model);
  Integrator integ{10, Tolerance{1e-4, 1e-9}};
  if (defer) integ.DeferTests(&f);
  double y[11] = {0, 1, 2};
  double h1 = 0.25;
  std::string out;
  try {
    integ.Integrate(y, 2, h1, 0, 2, f.Function());
    out = "y " + std::to_string(y[1]) + " " + std::to_string(y[2]) + " passes " +
          std::to_string(integ.nok()) + "/" + std::to_string(integ.nbad());
  } catch (const std::exception& e) {
    out = e.what();
  }
  ClearFpFlags();
  return out + ", failed at " + std::to_string(f.failedAt) + ", evaluations " + std::to_string(f.count);
}

TEST(DeferredFlagTest, FindsTheSameFailureAsATestAfterEveryEvaluation) {
  // 0.5y - y is -0.5y for a finite y and an invalid operation once y is infinite,
  // so a division by zero is followed by invalid operations in the same attempt.
  const double zero = 0;
  const struct {
    const char* what;
    DerivFunction model;
  } cases[] = {
      {"healthy", [](const double* y, double x, double* dy) {
         dy[1] = -y[1] * std::cos(x);
         dy[2] = 0.5 * y[2] - y[2];
       }},
      {"division by zero, then invalid operations", [&](const double* y, double x, double* dy) {
         dy[1] = x > 0.9 && x < 1.1 ? 1 / zero : 0.5 * y[1] - y[1];
         dy[2] = 0.5 * y[2] - y[2];
       }},
      {"a flag, then the model's own failure", [&](const double* y, double x, double* dy) {
         if (!std::isfinite(y[1])) throw std::runtime_error("state not finite");
         dy[1] = x > 0.9 && x < 1.1 ? 1 / zero : -y[1];
         dy[2] = 0;
       }},
      {"overflow", [](const double* y, double x, double* dy) {
         dy[1] = x > 1.3 ? 1e300 * y[1] * 1e300 : y[1];
         dy[2] = 0;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string tested = Outcome(c.model, false);
    EXPECT_EQ(Outcome(c.model, true), tested);
  }
}

}  // namespace
}  // namespace nuv
