#include "integrator.h"

#include <cmath>
#include <cstring>

#include "fpcheck.h"

namespace nuv {

namespace {
constexpr int kMaxPasses = 10000;
constexpr double kTiny = 1e-30;  // keeps a scale of zero from dividing by zero
constexpr double kSafety = 0.9;
constexpr double kGrowPower = -0.2;
constexpr double kShrinkPower = -0.25;
constexpr double kErrorControl = 0.0006;  // (4/0.9)^(1/kGrowPower): below it the step grows fourfold
// Local extrapolation adds a fifteenth of the difference between the two-half-step
// and the whole-step results. The factor is the decimal 0.06666666, not 1/15:
// stored outputs were computed with it, and changing it would move every number.
constexpr double kFifteenth = 0.06666666;

// p-th power of a positive number as exp(p·ln x): the step-size formulas were
// tuned with this form, and pow can differ from it in the last bit.
inline double Power(double x, double p) { return std::exp(p * std::log(x)); }

const char* StepSizeMessage(EStepSizeTooSmall::Where where) {
  return where == EStepSizeTooSmall::Where::Integrator
             ? "Step size too small in routine ODEIntegrator"
             : "Step size too small in routine RKQualityControl";
}
}  // namespace

EStepSizeTooSmall::EStepSizeTooSmall(Where w, int s)
    : EIntegratorError(StepSizeMessage(w)), where(w), state(s) {}

RK4Stepper::RK4Stepper(int capacity) {
  for (auto* v : {&yt_, &dyt_, &dym_}) v->assign(static_cast<size_t>(capacity) + 1, 0.0);
}

void RK4Stepper::Step(const double* y, const double* dydx, int n, double x, double h,
                      double* yout, const DerivFunction& f) {
  double* yt = yt_.data();
  double* dyt = dyt_.data();
  double* dym = dym_.data();
  const double hh = 0.5 * h, h6 = h / 6, xh = x + hh;
  for (int i = 1; i <= n; ++i) yt[i] = y[i] + hh * dydx[i];
  f(yt, xh, dyt);
  for (int i = 1; i <= n; ++i) yt[i] = y[i] + hh * dyt[i];
  f(yt, xh, dym);
  for (int i = 1; i <= n; ++i) {
    yt[i] = y[i] + h * dym[i];
    dym[i] = dyt[i] + dym[i];
  }
  f(yt, x + h, dyt);
  for (int i = 1; i <= n; ++i) yout[i] = y[i] + h6 * (dydx[i] + dyt[i] + 2 * dym[i]);
}

ErrorCheck::ErrorCheck(int capacity, const Tolerance& tol)
    : tol_(tol), yscal_(static_cast<size_t>(capacity) + 1, 0.0) {}

void ErrorCheck::SetScale(const double* y, const double* dydx, int n, double h) {
  const double eps = tol_.eps;
  for (int j = 1; j <= n; ++j) {
    const double s = std::fabs(y[j]) > eps ? std::fabs(y[j]) : std::fabs(eps);
    yscal_[j] = (s + std::fabs(h * dydx[j]) + kTiny) * tol_.errorScale;
  }
}

double ErrorCheck::Error(const double* yHalves, double* diff, int n, int& worst) const {
  double errmax = 0;
  for (int i = 1; i <= n; ++i) {
    diff[i] = yHalves[i] - diff[i];
    const double e = std::fabs(diff[i] / yscal_[i]);
    if (e > errmax) {
      errmax = e;
      worst = i;
    }
  }
  return errmax / tol_.eps;
}

Integrator::Integrator(int capacity, const Tolerance& tol) : stepper_(capacity), check_(capacity, tol) {
  for (auto* v : {&y_, &dydx_, &ysav_, &dysav_, &ytemp_}) v->assign(static_cast<size_t>(capacity) + 1, 0.0);
}

double Integrator::AttemptOnce(int n, double xsav, double h, double& x, int& worst,
                               const DerivFunction& f) {
  double* y = y_.data();
  double* dydx = dydx_.data();
  double* ytemp = ytemp_.data();
  ClearFpFlags();
  const double hh = 0.5 * h;
  stepper_.Step(ysav_.data(), dysav_.data(), n, xsav, hh, ytemp, f);
  x = xsav + hh;
  f(ytemp, x, dydx);
  stepper_.Step(ytemp, dydx, n, x, hh, y, f);
  x = xsav + h;
  if (x == xsav) throw EStepSizeTooSmall(EStepSizeTooSmall::Where::QualityControl, worst);
  stepper_.Step(ysav_.data(), dysav_.data(), n, xsav, h, ytemp, f);
  return FpSettle(check_.Error(y, ytemp, n, worst));
}

// An attempt reads only ysav, dysav, xsav and h, so one whose deferred test
// found a flag raised (or that failed in any way) can be taken again whole.
double Integrator::Attempt(int n, double xsav, double h, double& x, int& worst, const DerivFunction& f) {
  if (tests_) {
    const int worstBefore = worst;
    tests_->Defer();
    try {
      const double errmax = AttemptOnce(n, xsav, h, x, worst, f);
      if (TestFpFlags() == 0) {
        tests_->Resume();
        return errmax;
      }
    } catch (...) {
    }
    tests_->Replay();
    worst = worstBefore;
  }
  const double errmax = AttemptOnce(n, xsav, h, x, worst, f);
  RaiseFpFlags();
  return errmax;
}

// The floating-point flags are cleared at the start of every attempt and tested
// after every evaluation of the model (by the derivative function, or once for
// the attempt by the deferred test) and at the end of the attempt, so a division
// by zero anywhere in the attempt comes here as EZeroDivide and halves the step.
void Integrator::QualityControl(int n, double& x, double htry, double& hdid, double& hnext,
                                int& worst, const DerivFunction& f) {
  double* y = y_.data();
  double* ytemp = ytemp_.data();
  const double xsav = x;
  std::memcpy(ysav_.data(), y, sizeof(double) * (n + 1));
  std::memcpy(dysav_.data(), dydx_.data(), sizeof(double) * (n + 1));
  double h = htry;
  for (;;) {
    try {
      const double errmax = Attempt(n, xsav, h, x, worst, f);
      if (errmax > 1) {
        h = kSafety * h * Power(errmax, kShrinkPower);
        continue;
      }
      hdid = h;
      hnext = errmax > kErrorControl ? kSafety * h * Power(errmax, kGrowPower) : 4 * h;
      break;
    } catch (const EZeroDivide&) {
      h = 0.5 * h;  // a division by zero in the attempt: retry with half the step
    }
  }
  for (int i = 1; i <= n; ++i) y[i] = y[i] + kFifteenth * ytemp[i];
  RaiseFpFlags();
}

int Integrator::Integrate(double* ystart, int nvar, double& h1, double x1, double x2,
                          const DerivFunction& f) {
  double* y = y_.data();
  double* dydx = dydx_.data();
  const Tolerance& tol = check_.tolerance();
  double x = x1;
  double h = x2 > x1 ? std::fabs(h1) : -std::fabs(h1);
  nok_ = nbad_ = 0;
  std::memcpy(y, ystart, sizeof(double) * (nvar + 1));
  int worst = 1;
  for (int pass = 1;; ++pass) {
    ClearFpFlags();
    f(y, x, dydx);
    check_.SetScale(y, dydx, nvar, h);
    RaiseFpFlags();
    if ((x + h - x2) * (x + h - x1) > 0) h = x2 - x;  // never step past x2
    double hdid = 0, hnext = 0;
    QualityControl(nvar, x, h, hdid, hnext, worst, f);
    if (hdid == h) ++nok_; else ++nbad_;
    if ((x - x2) * (x2 - x1) >= 0) {
      std::memcpy(ystart, y, sizeof(double) * (nvar + 1));
      h1 = hnext;
      return pass;
    }
    if (std::fabs(hnext) < tol.hmin) throw EStepSizeTooSmall(EStepSizeTooSmall::Where::Integrator, worst);
    h = hnext;
    if (pass >= kMaxPasses) throw ETooManySteps("Too many steps in routine ODEIntegrator");
  }
}

}  // namespace nuv
