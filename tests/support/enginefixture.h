// A session of the test model with its files in a fresh temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "outputfile.h"
#include "presets.h"
#include "session.h"
#include "tempfolder.h"
#include "testmodel.h"

namespace nuv::testing {

inline ProgramInfo TestProgram(ShellVariant v = FullShell()) {
  return ProgramInfo{"testprog", "0.0", v, [] { return std::make_unique<TestModel>(); }};
}

inline std::string ReadText(const std::string& fileName) {
  std::ifstream in(fileName);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteText(const std::string& fileName, const std::string& text) {
  std::ofstream(fileName) << text;
}

// Times of the output file's rows (the first column), read back with the reader.
inline std::vector<double> RowTimes(const Session& s) {
  OutputReader r;
  r.Open(s.outFileName);
  std::vector<double> times;
  std::vector<double> row(static_cast<size_t>(OutputFieldCount(s.outputForm, s.md.ModelDef)));
  while (r.ReadRow(static_cast<int>(row.size()), row.data())) times.push_back(row[0]);
  return times;
}

struct SessionFixture : ::testing::Test {
  TempFolder dir;
  std::unique_ptr<Session> s;
  TestModel* model = nullptr;

  void Make(ShellVariant v = FullShell()) {
    s = std::make_unique<Session>(TestProgram(v));
    model = static_cast<TestModel*>(s->model.get());
    s->Define();
    SetTestValues(s->md);
    s->parFileName = dir.file("test.par");
    s->drvFileName = dir.file("test.drr");
    s->outFileName = dir.file("test.out");
    if (v.runLoop == RunLoop::Simple) {
      s->times.StartTime = 0;
      s->times.StopTime = 2;
    }
  }
  void SetUp() override { Make(); }

  // Daily drivers: temperature 10 + day/100, input = day, for days 1..n.
  void WriteDailyDrivers(int n) {
    std::string text = "Time, Temperature, Carbon input, \nday, C, g C m-2 d-1, \n";
    for (int d = 1; d <= n; ++d)
      text += std::to_string(d) + ", " + std::to_string(10 + d / 100.0) + ", " + std::to_string(d) + "\n";
    WriteText(s->drvFileName, text);
  }
};

}  // namespace nuv::testing
