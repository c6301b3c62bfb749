// The experiment's own files and the run settings a window's experiment hands
// to the command line's code.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "presets.h"
#include "experimentplan.h"
#include "session.h"
#include "tempfolder.h"
#include "testmodel.h"

namespace nuv::testing {
namespace {

// Describes a program with the given shell whose factory makes a new TestModel at each call,
// handed over as a pointer to the base class. Sessions made from it therefore share no model.
ProgramInfo TestProgram(ShellVariant v) {
  return {"testprog", "1.0", v, [] { return std::unique_ptr<Model>(std::make_unique<TestModel>()); }};
}

// The window's settings, written as command-line words and applied by the
// command line's code to a fresh session, arrive unchanged: a batch resumed
// from the command line makes the runs the window made.
TEST(RunOptionWords, ReachTheBatchRunsUnchanged) {
  struct Case {
    const char* what;
    ShellVariant variant;
    // Changes the settings in place. The output limit is passed separately because it belongs to
    // the session and not to the times or the options.
    std::function<void(RunTimes&, TRunOptions&, double& limit)> set;
  };
  const Case cases[] = {
      {"plain daily run", FullShell(), [](RunTimes& t, TRunOptions&, double&) { t.StopTime = 730; }},
      {"steps, offset, end-only and the output limit", FullShell(),
       [](RunTimes& t, TRunOptions& o, double& limit) {
         t.StartTime = 5;
         t.StopTime = 400;
         o.TimeStep = 0.5;
         o.DiscreteStep = 1;
         o.OutputTimeStep = 2.5;
         o.OutputOffset = 10;
         o.OutEndOfRunOnly = true;
         o.ErrorMult = 3;
         limit = 12.5e6;
       }},
      {"yearly output", FullShell(),
       [](RunTimes& t, TRunOptions& o, double&) {
         t.StopTime = 3650;
         o.OutputAnnual = true;
         o.OutputDayOfYear = 180;
       }},
      // No percent P has P / 100 == 0.007: the command line's nearest is taken.
      {"special run with a steady-state percent", CompactShell(),
       [](RunTimes& t, TRunOptions& o, double&) {
         t.StopTime = 3650;
         o.NormalRun = false;
         o.RepeatDrivers = true;
         o.RepeatDriveTime = 365;
         o.ResetStates = true;
         o.ResetStateTime = 730;
         o.HoldStatesConstant = true;
         o.RunToSS = true;
         o.SSCriteria = 0.007;
         o.SSTime = 30;
       }},
      {"the oldest shell's loop", SimpleShell(),
       [](RunTimes& t, TRunOptions& o, double&) {
         t.StartTime = 0;
         t.StopTime = 200;
         o.TimeStep = 0.25;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramInfo program = TestProgram(c.variant);
    // Two sessions of the same program are compared: this one holds the settings as the window
    // would, and "run" receives them only by way of the words.
    Session window(program);
    window.Define();
    // A copy is changed, not the session's own field, so the later check compares run.OutputLimit
    // with "limit".
    double limit = window.OutputLimit;
    c.set(window.times, window.options.current, limit);
    ExperimentPlan plan;
    plan.runOptions = RunOptionWords(c.variant, window.times, window.options.current, limit, 0);
    const exp::BatchSettings settings = BatchSettingsOf(plan, program, "unused");
    Session run(program);
    // The settings act in two stages around Define: beforeDefine on the bare session, configure on
    // the defined one. The order has to be kept.
    settings.beforeDefine(run);
    run.Define();
    settings.configure(run);
    EXPECT_EQ(run.times.StartTime, window.times.StartTime);
    EXPECT_EQ(run.times.StopTime, window.times.StopTime);
    EXPECT_EQ(run.OutputLimit, limit);
    EXPECT_EQ(run.options.current.TimeStep, window.options.current.TimeStep);
    // For the simple loop only the times, the output limit and the time step are compared; the
    // remaining options are passed over.
    if (c.variant.runLoop == RunLoop::Simple) continue;
    TRunOptions got = run.options.current;
    EXPECT_DOUBLE_EQ(got.SSCriteria, window.options.current.SSCriteria);
    // The criterion may differ in its last bits after the trip through a percent, so it is
    // compared with a tolerance and then made equal. The comparison below can then demand that all
    // other options match exactly.
    got.SSCriteria = window.options.current.SSCriteria;
    EXPECT_TRUE(got == window.options.current) << ::testing::PrintToString(plan.runOptions);
  }
}

TEST(ExperimentFile, ReadsBackWhatItWrote) {
  TempFolder dir;
  ExperimentPlan p;
  p.program = "nuv2005d";
  p.method = exp::Method::Sobol;
  p.n = 64;
  p.designSeed = 9;
  // Spaces, a comma and quotation marks in one path: written without quoting, it would fall apart
  // into several CSV fields.
  p.par = "/data/a forest, \"old\".par";
  p.drr = "/data/f.drr";
  p.runOptions = {"--start", "1", "--stop", "1825"};
  p.columns = {"Bc", "Bn"};
  p.at = {365, 730.5};
  // Larger than 32 bits can hold (at most 4294967295), so a seed narrowed on the way would come
  // back changed.
  p.seed = 123456789012;
  p.replicates = 4;
  p.jobs = 3;
  p.ranges = {exp::Range{"Bamax", 1, 400, 800, false}, exp::Range{"c", 2, 0.05, 0.2, true}};
  WriteExperimentFiles(p, dir.file("x"));
  const ExperimentPlan q = ReadExperimentFile(dir.file("x/experiment.csv"));
  EXPECT_EQ(q.program, p.program);
  EXPECT_EQ(q.method, p.method);
  EXPECT_EQ(q.n, p.n);
  EXPECT_EQ(q.designSeed, p.designSeed);
  EXPECT_EQ(q.par, p.par);
  EXPECT_EQ(q.drr, p.drr);
  EXPECT_EQ(q.runOptions, p.runOptions);
  EXPECT_EQ(q.columns, p.columns);
  EXPECT_EQ(q.at, p.at);
  EXPECT_EQ(q.seed, p.seed);
  EXPECT_EQ(q.replicates, p.replicates);
  EXPECT_EQ(q.jobs, p.jobs);
  // The ranges are checked as file text. Each row keeps the name and bounds, and the last member
  // becomes the scale: false is linear, true is log. The number after the name is not written.
  std::ifstream ranges(dir.file("x/ranges.csv"));
  std::string text((std::istreambuf_iterator<char>(ranges)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "parameter,low,high,scale\nBamax,400,800,linear\nc,0.05,0.2,log\n");
}

TEST(ExperimentFile, NamesTheLineAndSettingOfAMistake) {
  TempFolder dir;
  struct Case {
    const char* text;
    const char* said;
  };
  const Case cases[] = {
      {"setting,value\nmethod,morris\nn,ten\n", "experiment.csv, line 3: n: 'ten'"},
      {"setting,value\nmethod,fractional\n", "line 2: method: 'fractional'"},
      {"setting,value\nmethod,lhs\nreplicates,0\n", "line 3: replicates"},
      {"setting,value\nmethod,lhs\nat,1,x\n", "line 3: at: 'x'"},
      {"setting,value\nmethod,lhs\ncolour,red\n", "line 3: unknown setting 'colour'"},
      {"setting,value\nmethod,lhs\nmethod,lhs\n", "line 3: method is given twice"},
      {"setting,value\nmethod,lhs\n", "the setting 'parameter file' is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string file = dir.file("experiment.csv");
    // Each case overwrites the same file, and the unnamed stream closes it before it is read.
    std::ofstream(file) << c.text;
    try {
      ReadExperimentFile(file);
      // Reached only if the faulty file was accepted. The failure is recorded and the remaining
      // cases still run.
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      // Only a part of the message is looked for, so the text around it may vary.
      EXPECT_NE(std::string(e.what()).find(c.said), std::string::npos) << e.what();
    }
  }
}

// A design made on the command line names no method: the window tells
// Morris trajectories and Saltelli blocks from their values.
TEST(IndicesMethod, ToldFromTheDesignsShape) {
  const std::vector<exp::Range> ranges{{"a", 1, 0, 1, false}, {"b", 2, 1, 10, true}, {"c", 3, -5, 5, false}};
  struct Case {
    exp::Method method;
    long n;
    std::optional<exp::Method> told;
  };
  // The number of runs alone cannot decide: 5 Morris trajectories over 3 parameters make 5 * (3 +
  // 1) = 20 runs, as many as the Latin hypercube of 20, which must yield no method.
  const Case cases[] = {{exp::Method::Morris, 5, exp::Method::Morris},
                        {exp::Method::Sobol, 8, exp::Method::Sobol},
                        {exp::Method::Lhs, 20, std::nullopt},
                        {exp::Method::Grid, 3, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(MethodWord(c.method));
    EXPECT_EQ(IndicesMethod(exp::MakeDesign(c.method, ranges, c.n, 4)), c.told);
  }
}

TEST(SummaryTable, ColumnsAndTimesOfTheRecordedOutputs) {
  std::vector<std::string> columns;
  std::vector<double> at;
  // Each name is split at the "@". Columns and times are listed once each, in the order they first
  // appear, so four outputs give two of either.
  ColumnsAndTimes({"Bc@365", "Bn@365", "Bc@730", "Bn@730"}, columns, at);
  EXPECT_EQ(columns, (std::vector<std::string>{"Bc", "Bn"}));
  EXPECT_EQ(at, (std::vector<double>{365, 730}));
  // The vectors still hold the first result. Names without "@" must replace the columns and leave
  // the times empty.
  ColumnsAndTimes({"Bc", "Dn"}, columns, at);
  EXPECT_EQ(columns, (std::vector<std::string>{"Bc", "Dn"}));
  EXPECT_TRUE(at.empty());
}

}  // namespace
}  // namespace nuv::testing
