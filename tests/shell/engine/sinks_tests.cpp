// The row sinks a caller hands to a run: the table in memory and the chosen
// columns hold what the output file shows, and a run without the file's sink
// writes no file.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "enginefixture.h"
#include "numfmt.h"
#include "runcontroller.h"
#include "sinks.h"

namespace nuv {
namespace {

using testing::SessionFixture;

// Every row of the output file, read back with the reader.
std::vector<std::vector<double>> FileRows(const Session& s) {
  OutputReader r;
  r.Open(s.outFileName);
  std::vector<std::vector<double>> rows;
  std::vector<double> row(static_cast<size_t>(OutputFieldCount(s.outputForm, s.md.ModelDef)));
  while (r.ReadRow(static_cast<int>(row.size()), row.data())) rows.push_back(row);
  return rows;
}

struct SinkTest : SessionFixture {
  void SetUp() override {
    Make();
    WriteDailyDrivers(400);
    s->times.StopTime = 30;
    s->options.current.TimeStep = 0.5;
    s->options.current.DiscreteStep = 0.5;
    s->options.current.OutputTimeStep = 0.5;
  }
};

TEST_F(SinkTest, TableAndChosenColumnsHoldWhatTheFileShows) {
  const int n = OutputFieldCount(s->outputForm, s->md.ModelDef);
  const std::vector<double> at{2.5, 30, 7, 1000};  // out of order, one never reached
  TableSink table(s->outputForm);
  ColumnsAtTimesSink chosen(s->outputForm, {0, 3, n - 1}, at);
  ColumnsAtTimesSink last(s->outputForm, {4}, {});
  const RunResult r = MakeFileRun(*s, nullptr, 1, {&table, &chosen, &last});
  ASSERT_TRUE(r.ok) << r.message;

  const auto rows = FileRows(*s);
  ASSERT_EQ(table.rows(), rows.size());
  ASSERT_EQ(table.fields(), static_cast<size_t>(n));
  ASSERT_EQ(table.columns().size(), static_cast<size_t>(n));
  EXPECT_EQ(table.columns()[0].symbol, "time");
  EXPECT_EQ(table.columns()[3].fullName, s->md.stat[1].name);
  for (size_t i = 0; i < rows.size(); ++i)
    for (size_t k = 0; k < static_cast<size_t>(n); ++k) {
      const double v = table.values()[i * table.fields() + k];
      // The table keeps the run's own values, which the file rounds to its digits.
      EXPECT_EQ(AsWritten(v), k == 0 ? v : rows[i][k]) << "row " << i << " field " << k;
      EXPECT_NEAR(v, rows[i][k], 1e-12 * std::fabs(rows[i][k]));
    }

  for (size_t j = 0; j < at.size(); ++j) {
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& f) { return f[0] == at[j]; });
    ASSERT_EQ(chosen.reached(j), row != rows.end()) << at[j];
    if (row == rows.end()) continue;
    EXPECT_EQ(chosen.values(j)[0], at[j]);
    EXPECT_EQ(chosen.values(j)[1], (*row)[3]);
    EXPECT_EQ(chosen.values(j)[2], (*row)[static_cast<size_t>(n - 1)]);
  }
  ASSERT_TRUE(last.reached(0));
  EXPECT_EQ(last.values(0)[0], rows.back()[4]);
  EXPECT_EQ(WrittenText(rows.back()[4]), WrittenText(last.values(0)[0]));
}

TEST_F(SinkTest, ARunWithoutTheFilesSinkWritesNoFile) {
  const std::string out = s->outFileName;
  TableSink table(s->outputForm);
  const RunResult r = MakeRun(*s, nullptr, 1, {&table});
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_GT(table.rows(), 50u);
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(SinkTest, ACopiedSessionRunsApartFromItsOriginal) {
  Session copy(s->state(), s->setup());
  Session again(s->state(), s->setup());
  copy.outFileName.clear();
  copy.md.par[1].value *= 2;
  TableSink a(s->outputForm), b(copy.outputForm);
  ASSERT_TRUE(MakeRun(*s, nullptr, 1, {&a}).ok);
  ASSERT_TRUE(MakeRun(copy, nullptr, 1, {&b}).ok);
  EXPECT_NE(s->md.par[1].value, copy.md.par[1].value);
  ASSERT_EQ(a.rows(), b.rows());
  EXPECT_NE(a.values(), b.values());
  // The same state and set-up give the same numbers.
  TableSink c(s->outputForm);
  ASSERT_TRUE(MakeRun(again, nullptr, 1, {&c}).ok);
  EXPECT_EQ(c.values(), a.values());
}

}  // namespace
}  // namespace nuv
