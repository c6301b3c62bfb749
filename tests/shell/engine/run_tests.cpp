#include <gtest/gtest.h>

#include <cmath>

#include "enginefixture.h"
#include "filesizelimit.h"
#include "fpcheck.h"
#include "paramfile.h"
#include "presets.h"
#include "runcontroller.h"
#include "sinks.h"

namespace nuv {
namespace {

using testing::ReadText;
using testing::RowTimes;

struct RunTest : testing::SessionFixture {
  void SetUp() override {
    Make();
    WriteDailyDrivers(400);
  }
  RunResult Run(RunReporter* obs = nullptr) { return MakeFileRun(*s, obs, 1); }
  TRunOptions& opt() { return s->options.current; }
};

TEST_F(RunTest, DefaultRunWritesTheInitialRowAndOneRowPerStep) {
  const RunResult r = Run();
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(RowTimes(*s), (std::vector<double>{0, 1, 2}));
  EXPECT_EQ(s->times.RunTime, 3);
  // Header lines and 26-character fields: time, 2 drivers, 3 states, 4 processes.
  const std::string text = ReadText(s->outFileName);
  const std::string line1 = text.substr(0, text.find('\n'));
  EXPECT_EQ(line1.size(), 10u * 26u);
  EXPECT_EQ(line1.substr(0, 26), std::string(21, ' ') + "Time ");
}

TEST_F(RunTest, OutputRules) {
  struct Case {
    const char* name;
    double start, stop, h, outStep, offset;
    bool endOnly;
    std::vector<double> times;
  };
  const Case cases[] = {
      {"quarter steps, daily rows", 1, 10, 0.25, 1, 0, false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"offset 5, every 2", 1, 10, 1, 2, 5, false, {5, 7, 9}},
      {"end of run only, h = 1", 1, 10, 1, 1, 0, true, {10}},
      {"end of run only, h = 0.5", 1, 4, 0.5, 0.5, 0, true, {4, 4.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s->times.StartTime = c.start;
    s->times.StopTime = c.stop;
    opt().TimeStep = c.h;
    opt().DiscreteStep = c.h;
    opt().OutputTimeStep = c.outStep;
    opt().OutputOffset = c.offset;
    opt().OutEndOfRunOnly = c.endOnly;
    const RunResult r = Run();
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(RowTimes(*s), c.times);
  }
}

TEST_F(RunTest, AppendAddsRowsOnly) {
  ASSERT_TRUE(Run().ok);
  opt().AppendOutput = true;
  const std::string before = ReadText(s->outFileName);
  ASSERT_TRUE(Run().ok);
  const std::string after = ReadText(s->outFileName);
  EXPECT_EQ(after.substr(0, before.size()), before);
  EXPECT_EQ(RowTimes(*s), (std::vector<double>{0, 1, 2, 1, 2}));
}

TEST_F(RunTest, DiscreteFlagFollowsTheDiscreteStep) {
  s->times.StopTime = 10;
  opt().DiscreteStep = 3;
  ASSERT_TRUE(Run().ok);
  EXPECT_EQ(model->discreteCalls, 3);  // steps ending at 3, 6, 9
}

TEST_F(RunTest, ResetMarkedStatesComeBackAfterEveryRun) {
  s->md.stat[2].reset = true;
  const double start = s->md.stat[2].value;
  s->times.StopTime = 30;
  ASSERT_TRUE(Run().ok);
  EXPECT_EQ(s->md.stat[2].value, start);
  EXPECT_NE(s->md.stat[1].value, 100);  // unmarked states keep the run's end
}

TEST_F(RunTest, ResetRuleActsOncePerPeriod) {
  s->md.stat[3].reset = true;
  opt().ResetStates = true;
  opt().ResetStateTime = 7;
  s->times.StopTime = 30;
  int resets = 0;
  double last = 0;
  model->hook = [&](DerivCall& c) {
    if (&c.stat == &s->md.stat) {  // the run controller's calls only
      if (c.stat[3].value < last) ++resets;
      last = c.stat[3].value;
    }
  };
  ASSERT_TRUE(Run().ok);
  EXPECT_EQ(resets, 4);  // after the steps starting at 7, 14, 21, 28
}

TEST(PeriodRules, ResetAndSteadyCheckTimes) {
  struct Case {
    double runTime, h;
    int period;
    bool reset, check;
  };
  const Case cases[] = {
      {365, 1, 365, true, true},     {366, 1, 365, false, false},
      {7, 1, 7, true, true},         {8, 1, 7, false, false},
      {2921, 1, 365, false, false},  {2920, 1, 365, true, true},
      {3650, 1, 365, true, true},    {3651, 1, 365, false, false},
      {10, 1, 10, true, true},       {10.5, 1, 10, true, true},
      {20, 10, 10, true, true},      {25, 10, 10, true, true},  // h >= T: every step
      {7, 6, 10, false, false},      {12, 6, 10, true, true},
      {1, 0.25, 1, true, true},
      {1.25, 0.25, 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.runTime << " h=" << c.h << " period=" << c.period);
    EXPECT_EQ(ResetDue(c.runTime, c.h, c.period), c.reset);
    EXPECT_EQ(SteadyCheckDue(c.runTime, c.h, c.period), c.check);
  }
  // Run times a hair below a whole multiple, as repeated arithmetic gives them.
  EXPECT_TRUE(ResetDue(2920 * (1 - 1e-16), 1, 365));
  EXPECT_FALSE(ResetDue(2921 * (1 - 1e-16), 1, 365));
  EXPECT_THROW(ResetDue(5, 1, 0), EZeroDivide);
}

TEST_F(RunTest, RepeatedDriversStartAgainAfterEachPeriod) {
  opt().RepeatDrivers = true;
  opt().RepeatDriveTime = 3;
  s->times.StopTime = 7;
  std::vector<double> inputs;
  model->hook = [&](DerivCall& c) {
    if (&c.stat == &s->md.stat) inputs.push_back(c.drive[2].value);
  };
  ASSERT_TRUE(Run().ok);
  // Initial call at 1, then after the steps starting at 1..7.
  EXPECT_EQ(inputs, (std::vector<double>{1, 1, 2, 3, 1, 2, 3, 1}));
}

TEST_F(RunTest, SteadyStateEndsTheRun) {
  opt().RunToSS = true;
  opt().SSCriteria = 0.01;
  opt().SSTime = 10;
  s->times.StopTime = 1000;
  // Everything constant: the first check (after the step at 10) finds it steady.
  model->hook = [](DerivCall& c) {
    for (int k = 1; k <= 3; ++k) c.proc[k].value = 0;
  };
  ASSERT_TRUE(Run().ok);
  EXPECT_EQ(s->times.RunTime, 11);

  // With end-of-run output the run makes one more step and writes it.
  opt().OutEndOfRunOnly = true;
  ASSERT_TRUE(Run().ok);
  EXPECT_EQ(RowTimes(*s), (std::vector<double>{11}));
  EXPECT_EQ(s->times.StopTime, 11);
}

TEST_F(RunTest, YearlyOutputFollowsTheModelsDayOfYear) {
  opt().OutputAnnual = true;
  opt().OutputDayOfYear = 100;
  s->times.StopTime = 800;
  ASSERT_TRUE(Run().ok);
  EXPECT_EQ(RowTimes(*s), (std::vector<double>{0, 100, 465}));
}

TEST_F(RunTest, HoldKeepsMarkedStatesConstant) {
  opt().HoldStatesConstant = true;
  s->md.stat[2].holdconstant = true;
  s->times.StopTime = 50;
  ASSERT_TRUE(Run().ok);
  EXPECT_EQ(s->md.stat[2].value, 5000);
}

struct CancelAt : RunReporter {
  int at, seen = 0, last = -1;
  explicit CancelAt(int n) : at(n) {}
  void Progress(Session&, int percent) override {
    last = percent;
    ++seen;
  }
  bool CancelRequested(Session&) override { return seen == at; }
};

TEST_F(RunTest, CancelKeepsTheRowsWrittenAndEndsCleanly) {
  s->times.StopTime = 100;
  CancelAt cancel(10);
  const RunResult r = Run(&cancel);
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(r.cancelled);
  EXPECT_FALSE(s->CancelRun);
  EXPECT_EQ(RowTimes(*s).size(), 11u);
  EXPECT_EQ(cancel.last, 10);
}

TEST_F(RunTest, FailuresEndTheRunWithTheirMessage) {
  s->times.StopTime = 20;
  s->md.stat[1].reset = true;
  model->hook = [&](DerivCall& c) {
    if (c.time >= 5) {
      volatile double neg = -1;
      c.proc[4].value = std::log(neg);
    }
  };
  const RunResult r = Run();
  EXPECT_FALSE(r.ok);
  // The exact message, then the step's run time and what became non-finite in
  // the integrator's evaluation.
  EXPECT_EQ(r.message, std::string(kInvalidOpMessage) + " at time 4 (process 'Growth')");
  // The step from 4 evaluates at 5 and fails: rows up to the step from 3 stay.
  EXPECT_EQ(RowTimes(*s), (std::vector<double>{0, 1, 2, 3}));
  EXPECT_EQ(s->md.stat[1].value, 100);

  // A missing driver file: the box, then the failure of reading a closed file.
  struct Recorder : Dialogs {
    std::vector<std::string> texts;
    Answer Message(const std::string& t, MsgType, MsgButtons) override {
      texts.push_back(t);
      return Answer::Ok;
    }
  } rec;
  model->hook = nullptr;
  s->dialogs = &rec;
  s->drvFileName = dir.file("missing.drr");
  const RunResult r2 = Run();
  EXPECT_FALSE(r2.ok);
  EXPECT_EQ(rec.texts, (std::vector<std::string>{"Cannot read driver file. File does not exist."}));
}

// The disk fills during a long run: the run fails with the writer's message,
// never reports success, and the file keeps whole rows only.
TEST_F(RunTest, FullDiskFailsTheRun) {
  WriteDailyDrivers(20000);
  s->times.StopTime = 20000;
  RunResult r;
  {
    IgnoreFileSizeSignal();  // as the programs do at their start
    testing::FileSizeLimit limit(300000);
    ASSERT_TRUE(limit.ok);
    r = Run();
  }
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message.rfind("Error writing " + s->outFileName + ": ", 0), 0u) << r.message;
  const std::string text = ReadText(s->outFileName);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  EXPECT_GT(RowTimes(*s).size(), 100u);  // every row in it reads back
}

TEST_F(RunTest, DivisionByZeroOutsideTheIntegratorEndsTheRun) {
  // Only the run controller's own evaluation after the step from 3 divides by zero.
  s->times.StopTime = 10;
  model->hook = [&](DerivCall& c) {
    if (&c.stat == &s->md.stat && c.time == 3) {
      volatile double zero = 0;
      c.proc[4].value = 1 / zero;
    }
  };
  const RunResult r = Run();
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, std::string(kZeroDivideMessage) + " at time 3 (process 'Growth')");
  EXPECT_EQ(RowTimes(*s), (std::vector<double>{0, 1, 2}));
}

TEST_F(RunTest, ZeroPeriodsFailWithTheDivisionMessage) {
  opt().ResetStates = true;
  opt().ResetStateTime = 0;
  const RunResult r = Run();
  EXPECT_FALSE(r.ok);
  // Every value is finite: only the time is added.
  EXPECT_EQ(r.message, std::string(kZeroDivideMessage) + " at time 1");
}

// A run that cannot read its first drivers leaves the previous output as it was.
TEST_F(RunTest, FailureAtTheFirstDriverReadKeepsThePreviousOutput) {
  ASSERT_TRUE(Run().ok);
  const std::string before = ReadText(s->outFileName);
  for (const char* drivers : {"Time, a, b, \nday, x, y, \n", "Time, a, b, \nday, x, y, \n1, 2\n"}) {
    testing::WriteText(s->drvFileName, drivers);
    const RunResult r = Run();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(ReadText(s->outFileName), before) << r.message;
  }
}

// A state whose derivative turns non-finite is named before the process.
TEST_F(RunTest, FloatingPointFailuresNameTheStateAndProcess) {
  opt().TimeStep = opt().DiscreteStep = opt().OutputTimeStep = 0.5;
  s->times.StopTime = 50;
  model->hook = [&](DerivCall& c) {
    if (c.time >= 37.6) {
      volatile double big = 1e308;
      c.proc[5].value = big * 10;
      c.proc[2].value = c.proc[5].value;
    }
  };
  const RunResult r = Run();
  EXPECT_EQ(r.message, std::string(kOverflowMessage) + " at time 37.5 (state '" + s->md.stat[2].name +
                           "', process '" + s->md.proc[5].name + "')");
}

// The integrator reports the state with the largest error by its index; the run
// names it (the multi-species shell does not).
TEST_F(RunTest, StepSizeFailureNamesTheState) {
  model->hook = [&](DerivCall& c) { c.proc[3].value = 1e12 * std::sin(1e9 * c.time); };
  const RunResult r = Run();
  EXPECT_EQ(r.message, "Step size too small in routine ODEIntegrator. Error caused by state variable, " +
                           s->md.stat[3].name + ".");
}

TEST_F(RunTest, ProgressReachesTheEndAndCopesWithAnEmptySpan) {
  CancelAt watch(-1);
  s->times.StopTime = 4;
  ASSERT_TRUE(Run(&watch).ok);
  // The last steps reach past StopTime (round(5 - 1) * 100 / 3 would be 133):
  // the position is capped at 100.
  EXPECT_EQ(watch.last, 100);
  // Steady state with end-of-run output can leave StopTime = StartTime + 0.5.
  s->times.StartTime = 1;
  s->times.StopTime = 1.4;
  ASSERT_TRUE(Run(&watch).ok);
  EXPECT_EQ(watch.last, 100);
}

struct SpeciesRunTest : testing::SessionFixture {
  void SetUp() override {
    Make(SimpleShell());
    std::string text = std::string(20, ' ') + "\n" + std::string(20, ' ') + "\n";
    for (int d = 0; d <= 10; ++d)
      text += std::to_string(d) + " 10 " + std::to_string(d) + "\n";
    testing::WriteText(s->drvFileName, text);
  }
};

TEST_F(SpeciesRunTest, WholeStepsEndNormallyAfterTheLastRow) {
  const RunResult r = MakeFileRun(*s, nullptr, 1);
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(RowTimes(*s), (std::vector<double>{0, 1, 2, 3}));
  EXPECT_EQ(model->discreteCalls, 3);
}

TEST_F(SpeciesRunTest, ParameterFileOfAnotherVersionIsToldAndItsNameForgotten) {
  TModelDef other = s->md.ModelDef;
  other.versionnumber = "0.9";
  WriteSpeciesParamFile(s->parFileName, other.numparams, s->md.par, s->md.stat, other.numstates,
                        other);
  struct Recorder : Dialogs {
    std::vector<std::pair<std::string, MsgType>> told;
    Answer Message(const std::string& t, MsgType type, MsgButtons) override {
      told.emplace_back(t, type);
      return Answer::Ok;
    }
  } rec;
  s->dialogs = &rec;
  EXPECT_FALSE(s->ReadParams(s->parFileName));
  EXPECT_TRUE(s->parFileName.empty());
  EXPECT_EQ(rec.told, (std::vector<std::pair<std::string, MsgType>>{
                          {kSpeciesVersionMismatch, MsgType::Error}}));
}

}  // namespace
}  // namespace nuv
