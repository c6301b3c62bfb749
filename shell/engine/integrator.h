// Adaptive fourth-order Runge-Kutta with step doubling: every trial step is
// taken whole and as two halves, the difference estimates the local error, the
// step is shrunk or grown from it, and the accepted two-half-step result is
// improved by local extrapolation. The step size proposed at the end of one run
// step is carried into the next.
#pragma once

#include <functional>
#include <vector>

#include "stypes.h"

namespace nuv {

// f(y, x, dydx): 1-based vectors.
using DerivFunction = std::function<void(const double* y, double x, double* dydx)>;

struct IntegratorSettings {
  bool species = false;  // the oldest shell: no ErrorMult, EStepTooSmall messages
  int errorMult = 1;     // multiplies every state's error scale
};

class Integrator {
 public:
  // Working vectors are allocated once with the state capacity.
  Integrator(int capacity, IntegratorSettings settings);

  // Advances ystart (1-based, nvar entries) from x1 to x2. h1 carries the trial
  // step in and the proposed next step out. On any exception ystart and h1 are
  // left as they were on entry. Returns the number of passes.
  int Integrate(double* ystart, int nvar, double& h1, double x1, double x2, double eps,
                double hmin, const DerivFunction& f, const statearray& stat);

  int nok() const { return nok_; }
  int nbad() const { return nbad_; }
  void setErrorMult(int m) { settings_.errorMult = m; }

 private:
  void QualityControl(int n, double& x, double htry, double eps, double& hdid, double& hnext,
                      int& jerr, const DerivFunction& f);
  void RK4Step(const double* y, const double* dydx, int n, double x, double h, double* yout,
               const DerivFunction& f);

  IntegratorSettings settings_;
  std::vector<double> y_, dydx_, yscal_, ysav_, dysav_, ytemp_, yt_, dyt_, dym_;
  int nok_ = 0, nbad_ = 0;
};

}  // namespace nuv
