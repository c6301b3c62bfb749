// Sessions on the example files for fitting tests, and observations made by a
// run with known parameter values.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "fit.h"
#include "nuv2005d/nuv2005d.h"
#include "presets.h"
#include "session.h"

namespace nuv::fit::testing {

inline ProgramInfo Nuv2005dProgram() {
  return {"nuv2005d", "test", CompactShell(), [] { return MakeNuv2005dModel(); }};
}

// The example forest of nuv2005d from day 1 to `stop`, with `drr` as driver file.
inline SessionFactory ExampleForest(double stop, std::string drr = EXAMPLES_DIR "/nuv2005d/temperate_forest.drr") {
  Session s(Nuv2005dProgram());
  s.Define();
  s.ReadParams(EXAMPLES_DIR "/nuv2005d/temperate_forest.par");
  s.drvFileName = std::move(drr);
  s.times.StartTime = 1;
  s.times.StopTime = stop;
  return SnapshotOf(s);
}

// A file in a fresh temporary folder of the test, removed with the fixture.
class TempDir {
 public:
  TempDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           ("nuvfit-test-" + std::string(info->test_suite_name()) + "-" + info->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  ~TempDir() { std::filesystem::remove_all(dir_); }
  std::string File(const std::string& name) const { return (dir_ / name).string(); }
  std::string Write(const std::string& name, const std::string& text) const {
    std::ofstream(File(name)) << text;
    return File(name);
  }

 private:
  std::filesystem::path dir_;
};

struct Truth {
  std::vector<std::string> params;  // symbols
  std::vector<double> values;
};

// A CSV of the columns at the times, from a run with the true values; with
// noise > 0 each value gets normal noise of that relative size (fixed seed).
inline std::string MakeObservations(const SessionFactory& make, const Truth& truth,
                                    const std::vector<std::string>& columns, const std::vector<double>& times,
                                    const std::string& file, double noise = 0) {
  auto s = make();
  const auto cols = OutputColumns(s->md, s->outputForm);
  Observations shape;
  for (const std::string& c : columns) shape.series.push_back({c, FindOutputColumn(cols, c), 1, 0});
  for (double t : times)
    for (size_t k = 0; k < columns.size(); ++k) shape.points.push_back({static_cast<int>(k), t, 0, ""});
  std::vector<FreeParameter> free;
  for (const std::string& p : truth.params) free.push_back({FindParameter(s->md, p), p, p, -1e300, 1e300, 0});
  ModelRunner runner(make, free, shape, 1);
  const RunValues v = runner.Run(truth.values);
  EXPECT_TRUE(v.ok) << v.message;
  std::mt19937 gen(20261215);
  std::normal_distribution<double> normal(0, 1);
  std::ofstream out(file);
  out << "time";
  for (const std::string& c : columns) out << "," << c;
  out.precision(17);
  for (size_t i = 0; i < times.size(); ++i) {
    out << "\n" << times[i];
    for (size_t k = 0; k < columns.size(); ++k) {
      const double x = v.simulated[i * columns.size() + k];
      out << "," << x * (1 + noise * normal(gen));
    }
  }
  out << "\n";
  return file;
}

inline std::vector<double> EveryNth(double from, double to, double step) {
  std::vector<double> t;
  for (double x = from; x <= to; x += step) t.push_back(x);
  return t;
}

}  // namespace nuv::fit::testing
