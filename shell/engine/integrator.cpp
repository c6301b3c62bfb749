#include "integrator.h"

#include <cmath>
#include <cstring>

#include "fpcheck.h"

namespace nuv {

namespace {
constexpr int kMaxPasses = 10000;
constexpr double kTiny = 1e-30;
constexpr double kSafety = 0.9;
constexpr double kGrowPower = -0.2;
constexpr double kShrinkPower = -0.25;
constexpr double kErrorControl = 0.0006;  // (4/0.9)^(1/kGrowPower)
constexpr double kFifteenth = 0.06666666;  // local extrapolation, as the original constant

// p-th power of a positive number, computed as the original does.
inline double Power(double x, double p) { return std::exp(p * std::log(x)); }
}  // namespace

Integrator::Integrator(int capacity, IntegratorSettings settings) : settings_(settings) {
  for (auto* v : {&y_, &dydx_, &yscal_, &ysav_, &dysav_, &ytemp_, &yt_, &dyt_, &dym_})
    v->assign(static_cast<size_t>(capacity) + 1, 0.0);
}

void Integrator::RK4Step(const double* y, const double* dydx, int n, double x, double h,
                         double* yout, const DerivFunction& f) {
  double* yt = yt_.data();
  double* dyt = dyt_.data();
  double* dym = dym_.data();
  const double hh = 0.5 * h, h6 = h / 6, xh = x + hh;
  for (int i = 1; i <= n; ++i) yt[i] = y[i] + hh * dydx[i];
  RaiseFpFlags();
  f(yt, xh, dyt);
  for (int i = 1; i <= n; ++i) yt[i] = y[i] + hh * dyt[i];
  RaiseFpFlags();
  f(yt, xh, dym);
  for (int i = 1; i <= n; ++i) {
    yt[i] = y[i] + h * dym[i];
    dym[i] = dyt[i] + dym[i];
  }
  RaiseFpFlags();
  f(yt, x + h, dyt);
  for (int i = 1; i <= n; ++i) yout[i] = y[i] + h6 * (dydx[i] + dyt[i] + 2 * dym[i]);
  RaiseFpFlags();
}

void Integrator::QualityControl(int n, double& x, double htry, double eps, double& hdid,
                                double& hnext, int& jerr, const DerivFunction& f) {
  double* y = y_.data();
  double* dydx = dydx_.data();
  double* ysav = ysav_.data();
  double* dysav = dysav_.data();
  double* ytemp = ytemp_.data();
  const double* yscal = yscal_.data();
  const double xsav = x;
  std::memcpy(ysav, y, sizeof(double) * (n + 1));
  std::memcpy(dysav, dydx, sizeof(double) * (n + 1));
  double h = htry;
  double errmax = 0;
  for (;;) {
    try {
      ClearFpFlags();
      const double hh = 0.5 * h;
      RK4Step(ysav, dysav, n, xsav, hh, ytemp, f);
      x = xsav + hh;
      f(ytemp, x, dydx);
      RK4Step(ytemp, dydx, n, x, hh, y, f);
      x = xsav + h;
      if (x == xsav) {
        if (settings_.species) throw EStepTooSmall("Step size too small in routine RKQualityControl");
        throw EIntStepTooSmall("Step size too small in routine RKQualityControl");
      }
      RK4Step(ysav, dysav, n, xsav, h, ytemp, f);
      errmax = 0;
      for (int i = 1; i <= n; ++i) {
        ytemp[i] = y[i] - ytemp[i];
        const double e = std::fabs(ytemp[i] / yscal[i]);
        if (e > errmax) {
          errmax = e;
          jerr = i;
        }
      }
      errmax = FpSettle(errmax / eps);
      RaiseFpFlags();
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

int Integrator::Integrate(double* ystart, int nvar, double& h1, double x1, double x2, double eps,
                          double hmin, const DerivFunction& f, const statearray& stat) {
  double* y = y_.data();
  double* dydx = dydx_.data();
  double* yscal = yscal_.data();
  const double mult = settings_.species ? 1.0 : static_cast<double>(settings_.errorMult);
  double x = x1;
  double h = x2 > x1 ? std::fabs(h1) : -std::fabs(h1);
  nok_ = nbad_ = 0;
  std::memcpy(y, ystart, sizeof(double) * (nvar + 1));
  int jerr = 1;
  for (int pass = 1;; ++pass) {
    ClearFpFlags();
    f(y, x, dydx);
    for (int j = 1; j <= nvar; ++j) {
      const double s = std::fabs(y[j]) > eps ? std::fabs(y[j]) : std::fabs(eps);
      yscal[j] = (s + std::fabs(h * dydx[j]) + kTiny) * mult;
    }
    RaiseFpFlags();
    if ((x + h - x2) * (x + h - x1) > 0) h = x2 - x;
    double hdid = 0, hnext = 0;
    QualityControl(nvar, x, h, eps, hdid, hnext, jerr, f);
    if (hdid == h) ++nok_; else ++nbad_;
    if ((x - x2) * (x2 - x1) >= 0) {
      std::memcpy(ystart, y, sizeof(double) * (nvar + 1));
      h1 = hnext;
      return pass;
    }
    if (std::fabs(hnext) < hmin) {
      if (settings_.species) throw EStepTooSmall("Step size too small in routine ODEIntegrator");
      throw EIntStepTooSmall(
          "Step size too small in routine ODEIntegrator. Error caused by state variable, " +
          stat[jerr].name + ".");
    }
    h = hnext;
    if (pass >= kMaxPasses) throw ETooManySteps("Too many steps in routine ODEIntegrator");
  }
}

}  // namespace nuv
