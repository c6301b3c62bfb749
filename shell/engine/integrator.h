// Adaptive fourth-order Runge-Kutta with step doubling, in three parts that
// each do one thing:
//  - RK4Stepper takes one classical Runge-Kutta step;
//  - ErrorCheck scales the states and measures the error of a trial step
//    against the run's Tolerance;
//  - Integrator is the loop over one run step: it takes every trial step whole
//    and as two halves, lets the error check shrink or grow the step, improves
//    the accepted two-half-step result by local extrapolation, and carries the
//    step size proposed at the end of one run step into the next.
// The integrator knows nothing of the tables: a failure carries the index of
// the state at fault, and the run controller names it.
#pragma once

#include <functional>
#include <vector>

#include "stypes.h"

namespace nuv {

// f(y, x, dydx): 1-based vectors.
using DerivFunction = std::function<void(const double* y, double x, double* dydx)>;

// How closely a run step is integrated.
struct Tolerance {
  double eps = 0.0001;     // accepted error relative to each state's scale
  double hmin = 0;         // smallest step the integrator may propose
  double errorScale = 1;   // multiplies every state's error scale (ErrorMult)
};

// The step the error check asked for fell below Tolerance::hmin, or a trial
// step became too small to move the time at all. The run controller turns it
// into its shell's message.
class EStepSizeTooSmall : public EIntegratorError {
 public:
  enum class Where { Integrator, QualityControl };
  // `state`: 1-based index of the state with the largest error in the last attempt.
  EStepSizeTooSmall(Where where, int state);
  Where where;
  int state;
};

// One classical Runge-Kutta step; the working vectors are allocated once.
class RK4Stepper {
 public:
  explicit RK4Stepper(int capacity);
  // yout := y advanced from x by h; dydx holds the derivatives at (y, x).
  void Step(const double* y, const double* dydx, int n, double x, double h, double* yout,
            const DerivFunction& f);

 private:
  std::vector<double> yt_, dyt_, dym_;
};

// The error scale of every state and the error of a trial step measured against it.
class ErrorCheck {
 public:
  ErrorCheck(int capacity, const Tolerance& tol);
  // Scale of state j: its magnitude (at least eps), plus the change h·dydx would
  // make, times the error scale.
  void SetScale(const double* y, const double* dydx, int n, double h);
  // The largest scaled difference between the two-half-step and the whole-step
  // results, divided by eps (1 = just acceptable). `diff` receives
  // yHalves - yWhole; `worst` the lowest index of the largest error.
  double Error(const double* yHalves, double* diff, int n, int& worst) const;
  const Tolerance& tolerance() const { return tol_; }

 private:
  Tolerance tol_;
  std::vector<double> yscal_;
};

// A derivative function that can leave its floating-point test to the
// integrator. Defer: the evaluations that follow skip the test. Replay: the
// evaluations since Defer are made again, each tested. Resume: each evaluation
// is tested again from here on.
class DeferrableTests {
 public:
  virtual void Defer() = 0;
  virtual void Replay() = 0;
  virtual void Resume() = 0;

 protected:
  ~DeferrableTests() = default;
};

class Integrator {
 public:
  // Working vectors are allocated once with the state capacity.
  Integrator(int capacity, const Tolerance& tol);

  // The derivative function's flag test, taken over: the flags are then tested
  // once per attempt, and an attempt that raised one or failed is taken again
  // with every evaluation tested, so the failure is the first evaluation's
  // exactly as if each had been tested. Null (the default) leaves the test to
  // the function.
  void DeferTests(DeferrableTests* tests) { tests_ = tests; }

  // Advances ystart (1-based, nvar entries) from x1 to x2. h1 carries the trial
  // step in and the proposed next step out. On any exception ystart and h1 are
  // left as they were on entry. Returns the number of passes.
  int Integrate(double* ystart, int nvar, double& h1, double x1, double x2, const DerivFunction& f);

  int nok() const { return nok_; }
  int nbad() const { return nbad_; }

 private:
  // One accepted step from x (moved on by hdid), starting with htry.
  void QualityControl(int n, double& x, double htry, double& hdid, double& hnext, int& worst,
                      const DerivFunction& f);
  // One attempt from (ysav, dysav) at xsav with step h: the two half steps into
  // y, the whole step into ytemp; returns the scaled error. AttemptOnce clears
  // the flags and makes the attempt; Attempt tests the flags after it (once,
  // when the tests are deferred, taking a failed attempt again tested).
  double Attempt(int n, double xsav, double h, double& x, int& worst, const DerivFunction& f);
  double AttemptOnce(int n, double xsav, double h, double& x, int& worst, const DerivFunction& f);

  RK4Stepper stepper_;
  ErrorCheck check_;
  std::vector<double> y_, dydx_, ysav_, dysav_, ytemp_;
  DeferrableTests* tests_ = nullptr;
  int nok_ = 0, nbad_ = 0;
};

}  // namespace nuv
