// The chains' diagnostics on series whose answers are known, and the priors'
// spelling.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "mcmc.h"

namespace nuv::fit::testing {
namespace {

// m chains of length n of an AR(1) process x' = φ·x + e (stationary start),
// each shifted by offset·(chain index).
std::vector<std::vector<double>> Ar1(size_t m, size_t n, double phi, double offset, unsigned seed) {
  std::mt19937_64 gen(seed);
  std::normal_distribution<double> normal(0, 1);
  std::vector<std::vector<double>> chains(m);
  for (size_t c = 0; c < m; ++c) {
    double x = normal(gen) / std::sqrt(1 - phi * phi);
    for (size_t i = 0; i < n; ++i) {
      chains[c].push_back(x + offset * static_cast<double>(c));
      x = phi * x + normal(gen);
    }
  }
  return chains;
}

TEST(ChainDiagnostics, KnownSeries) {
  struct Case {
    const char* label;
    double phi, offset;
    double essShare;  // expected ESS / draws: (1 − φ)/(1 + φ)
    bool rhatBelow;   // R-hat below 1.1
  };
  const Case cases[] = {
      {"independent draws", 0, 0, 1, true},
      {"autocorrelated", 0.9, 0, 0.1 / 1.9, true},
      {"chains apart", 0, 1.5, -1, false},
  };
  for (const Case& c : cases) {
    const auto chains = Ar1(4, 5000, c.phi, c.offset, 7);
    const double rhat = SplitRhat(chains), ess = EffectiveSampleSize(chains);
    EXPECT_EQ(rhat < 1.1, c.rhatBelow) << c.label << ": " << rhat;
    if (c.essShare > 0) {
      EXPECT_NEAR(ess / 20000, c.essShare, 0.15 * c.essShare) << c.label << ": " << ess;
    }
    if (c.rhatBelow) {
      EXPECT_LT(std::fabs(rhat - 1), 0.01) << c.label;
    }
  }
  // A chain that drifts has its halves apart: split R-hat sees it in one chain.
  std::vector<std::vector<double>> drift(2);
  for (size_t c = 0; c < 2; ++c)
    for (int i = 0; i < 1000; ++i) drift[c].push_back(i * 0.01 + 0.1 * std::sin(i));
  EXPECT_GT(SplitRhat(drift), 1.1);
}

TEST(Priors, Spelling) {
  struct Case {
    const char* text;
    const char* name;
    Prior::Kind kind;
    double a, b;
  };
  const Case good[] = {
      {"ggc:normal:0.5:0.1", "ggc", Prior::Kind::Normal, 0.5, 0.1},
      {"Wood C:N:lognormal:3:0.2", "Wood C:N", Prior::Kind::LogNormal, 3, 0.2},
      {"ma:uniform", "ma", Prior::Kind::Uniform, 0, 0},
  };
  for (const Case& c : good) {
    const auto [name, p] = ParsePrior(c.text);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(p.kind, c.kind) << c.text;
    EXPECT_EQ(p.a, c.a);
    EXPECT_EQ(p.b, c.b);
  }
  for (const char* bad : {"ggc", "ggc:normal:0.5", "ggc:normal:0.5:0", "ggc:normal:0.5:-1", "ggc:gamma:1:2",
                          "ggc:normal:x:1", "ggc:normal:1:inf", ":normal:1:2", ":uniform"})
    EXPECT_THROW(ParsePrior(bad), FitError) << bad;
  const FreeParameter f{1, "x", "x", 1, 3, 2};
  EXPECT_EQ(LogPrior({}, f, 0.5), -INFINITY);
  EXPECT_EQ(LogPrior({}, f, 2), 0);
  EXPECT_NEAR(LogPrior({Prior::Kind::Normal, 2, 0.5}, f, 2.5) - LogPrior({Prior::Kind::Normal, 2, 0.5}, f, 2), -0.5,
              1e-12);
  // Lognormal: the density of x, not of log x (the 1/x factor).
  EXPECT_NEAR(LogPrior({Prior::Kind::LogNormal, 0, 1}, f, 2.5) - LogPrior({Prior::Kind::LogNormal, 0, 1}, f, 1.5),
              -0.5 * (std::pow(std::log(2.5), 2) - std::pow(std::log(1.5), 2)) - std::log(2.5 / 1.5), 1e-12);
}

}  // namespace
}  // namespace nuv::fit::testing
