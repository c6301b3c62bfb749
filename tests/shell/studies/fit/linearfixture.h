// The test model with states linear in r, kl and kd (P = P0 + r·(t − t0),
// S = S0 + 10·kl·(t − t0), A barely moved by kd), observed with Gaussian noise:
// least squares, profiles and posteriors have closed forms to check against.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

#include "presets.h"
#include "fit.h"
#include "fitfixture.h"
#include "testmodel.h"

namespace nuv::fit::testing {

inline ProgramInfo LinearProgram() {
  return {"linearprog", "0.0", FullShell(), [] {
            auto m = std::make_unique<nuv::testing::TestModel>();
            nuv::testing::UseLinearResponse(*m);
            return m;
          }};
}

struct LinearFixture : ::testing::Test {
  static constexpr double kR = 2, kKl = 0.05, kP0 = 100, kS0 = 5000;
  static constexpr int kDays = 30;

  LinearFixture() {
    std::string text = "Time, Temperature, Carbon input, \nday, C, g C m-2 d-1, \n";
    for (int d = 1; d <= kDays + 1; ++d) text += std::to_string(d) + ", 10, 0\n";
    const std::string drr = dir.Write("linear.drr", text);
    Session s(LinearProgram());
    s.Define();
    nuv::testing::SetTestValues(s.md);
    s.md.par[1].value = 1;     // r
    s.md.par[3].value = 0.02;  // kl
    s.md.par[4].value = 0.5;   // kd
    s.drvFileName = drr;
    s.times.StartTime = 1;
    s.times.StopTime = kDays;
    make = SnapshotOf(s);
    auto probe = make();
    cols = OutputColumns(probe->md, probe->outputForm);
  }

  // P and S at days 2..kDays from the true r and kl, each with normal noise of
  // the given sd (fixed seed); A without noise.
  Observations Observe(double sdP, double sdS) {
    std::mt19937 gen(27);
    std::normal_distribution<double> normal(0, 1);
    std::string text = "time,P,S,A\n";
    for (int t = 2; t <= kDays; ++t) {
      const double dt = t - t0;
      text += std::to_string(t) + "," + FloatText(kP0 + kR * dt + sdP * normal(gen)) + "," +
              FloatText(kS0 + kKl * SX(t) + sdS * normal(gen)) + "," + FloatText(dt) + "\n";
    }
    Observations o = ReadObservationCsv(dir.Write("obs.csv", text), cols);
    SetWeights(o, true);
    return o;
  }
  static std::string FloatText(double v) {
    std::ostringstream o;
    o.precision(17);
    o << v;
    return o.str();
  }

  std::vector<FreeParameter> Free(std::vector<FreeSpec> specs) {
    auto s = make();
    return ResolveFree(s->md, specs);
  }

  // Closed-form weighted least squares of one series y = y0 + b·x: the slope,
  // the series' part of the cost, and Σ w·x² (the slope's precision per σ²).
  struct Slope {
    double b, cost, precision;
  };
  static Slope FitSlope(const Observations& o, int series, double y0, double (*x)(double)) {
    double sxy = 0, sxx = 0, w = o.series[static_cast<size_t>(series)].weight;
    for (const ObservedPoint& p : o.points)
      if (p.series == series) {
        sxy += x(p.time) * (p.value - y0);
        sxx += x(p.time) * x(p.time);
      }
    const double b = sxy / sxx;
    double cost = 0;
    for (const ObservedPoint& p : o.points)
      if (p.series == series) cost += w * std::pow(y0 + b * x(p.time) - p.value, 2);
    return {b, cost, w * sxx};
  }
  static double PX(double t) { return t - t0; }
  static double SX(double t) { return 10 * (t - t0); }

  // The states' start: the run begins one day before its start time.
  static constexpr double t0 = 0;
  TempDir dir;
  SessionFactory make;
  std::vector<OutputColumn> cols;
};

}  // namespace nuv::fit::testing
