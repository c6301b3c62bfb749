// Designs, batches, slices and their gathering, and the sensitivity indices.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>

#include "cli.h"
#include "enginefixture.h"
#include "experiments/analyse.h"
#include "experiments/batch.h"
#include "experiments/csv.h"
#include "experiments/design.h"
#include "experiments/gather.h"
#include "experiments/slurm.h"

namespace nuv {
namespace {

using namespace exp;

std::vector<Range> TwoRanges() {
  Range a{"r", 1, 0.1, 0.5, false};
  Range b{"K", 2, 10, 1000, true};
  return {a, b};
}

TEST(Ranges, ParametersAreFoundBySymbolOrNameAndBadLinesNamed) {
  testing::TempFolder dir;
  Session s(testing::TestProgram());
  s.Define();
  EXPECT_EQ(FindParameter(s.md, "K"), FindParameter(s.md, " carrying capacity "));
  EXPECT_EQ(FindParameter(s.md, "nothing"), 0);

  testing::WriteText(dir.file("ok.csv"), "parameter,low,high,scale\nr,0.1,0.5\nCarrying capacity,10,1000,log\n");
  const auto ranges = ReadRanges(dir.file("ok.csv"), s.md);
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_TRUE(ranges[1].log);
  EXPECT_EQ(ranges[1].At(0), 10);
  EXPECT_EQ(ranges[1].At(1), 1000);
  EXPECT_NEAR(ranges[1].At(0.5), 100, 1e-9);

  const std::pair<const char*, const char*> bad[] = {
      {"r,0.1,0.5\nbogus,1,2\n", "line 2: the model TestModel has no parameter 'bogus'"},
      {"r,0.5,0.1\n", "line 1: low must be less than high"},
      {"r,0.5,0.5\n", "line 1: low must be less than high"},
      {"K,0,10,log\n", "line 1: a log range must lie above 0"},
      {"K,-1,10,log\n", "line 1: a log range must lie above 0"},
      {"r,0.1,nan\n", "line 1: high 'nan' is not a finite number"},
      {"r,0.1\n", "line 1: expected parameter,low,high[,scale]"},
      {"r,0.1,1,cubic\n", "line 1: scale 'cubic' is neither linear nor log"},
      {"r,0.1,1\nr,0.1,1\n", "line 2: parameter 'r' is named twice"},
  };
  for (const auto& [text, message] : bad) {
    SCOPED_TRACE(text);
    testing::WriteText(dir.file("bad.csv"), text);
    try {
      ReadRanges(dir.file("bad.csv"), s.md);
      ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
      EXPECT_NE(std::string(e.what()).find(dir.file("bad.csv") + ", " + message), std::string::npos) << e.what();
    }
  }
}

// Position of a value on its range's unit scale.
double Unit(const Range& r, double v) {
  return r.log ? std::log(v / r.low) / std::log(r.high / r.low) : (v - r.low) / (r.high - r.low);
}

TEST(Designs, HaveTheShapeOfTheirMethodAndRepeatFromTheirSeed) {
  const auto r = TwoRanges();
  const Design grid = MakeDesign(Method::Grid, r, 3, 1);
  ASSERT_EQ(grid.values.size(), 9u);
  EXPECT_EQ(grid.values[0], (std::vector<double>{0.1, 10}));
  EXPECT_NEAR(grid.values[1][1], 100, 1e-9);
  EXPECT_EQ(grid.values[8], (std::vector<double>{0.5, 1000}));

  // Latin hypercube: every parameter has one sample in each of the n strata.
  const Design lhs = MakeDesign(Method::Lhs, r, 10, 7);
  ASSERT_EQ(lhs.values.size(), 10u);
  for (size_t i = 0; i < r.size(); ++i) {
    std::set<int> strata;
    for (const auto& row : lhs.values) strata.insert(static_cast<int>(Unit(r[i], row[i]) * 10));
    EXPECT_EQ(strata.size(), 10u);
  }
  EXPECT_EQ(MakeDesign(Method::Lhs, r, 10, 7).values, lhs.values);
  EXPECT_NE(MakeDesign(Method::Lhs, r, 10, 8).values, lhs.values);

  // Saltelli: blocks A, B, A with one column from B.
  const Design sobol = MakeDesign(Method::Sobol, r, 8, 3);
  ASSERT_EQ(sobol.values.size(), 8u * 4);
  for (size_t b = 0; b < 8; ++b) {
    const auto& A = sobol.values[4 * b];
    const auto& B = sobol.values[4 * b + 1];
    EXPECT_EQ(sobol.values[4 * b + 2], (std::vector<double>{B[0], A[1]}));
    EXPECT_EQ(sobol.values[4 * b + 3], (std::vector<double>{A[0], B[1]}));
  }
  EXPECT_EQ(MakeDesign(Method::Sobol, r, 8, 3).values, sobol.values);

  // Morris: each step moves one parameter by 2/3 of its unit range.
  const Design morris = MakeDesign(Method::Morris, r, 5, 11);
  ASSERT_EQ(morris.values.size(), 5u * 3);
  for (size_t t = 0; t < 5; ++t)
    for (size_t step = 0; step < 2; ++step) {
      const auto& a = morris.values[3 * t + step];
      const auto& b = morris.values[3 * t + step + 1];
      int moved = 0;
      for (size_t i = 0; i < 2; ++i)
        if (a[i] != b[i]) {
          ++moved;
          EXPECT_NEAR(std::fabs(Unit(r[i], b[i]) - Unit(r[i], a[i])), kMorrisDelta, 1e-12);
        }
      EXPECT_EQ(moved, 1);
    }
  EXPECT_THROW(MakeDesign(Method::Grid, r, 100000, 1), Exception);
}

TEST(Designs, ReadBackNumberForNumberAndRefuseBadRows) {
  testing::TempFolder dir;
  const Design d = MakeDesign(Method::Lhs, TwoRanges(), 20, 5);
  WriteDesign(dir.file("d.csv"), d);
  const Design back = ReadDesign(dir.file("d.csv"));
  EXPECT_EQ(back.parameters, d.parameters);
  EXPECT_EQ(back.values, d.values);
  testing::WriteText(dir.file("bad.csv"), "run,r,K\n1,0.2,20\n1,0.3,30\n");
  EXPECT_THROW(ReadDesign(dir.file("bad.csv")), Exception);
  testing::WriteText(dir.file("bad.csv"), "run,r,K\n1,0.2\n");
  EXPECT_THROW(ReadDesign(dir.file("bad.csv")), Exception);
}

// A batch over the test model; a negative growth rate makes the run fail.
struct BatchTest : testing::SessionFixture {
  ProgramInfo program = testing::TestProgram();
  Design design;
  void SetUp() override {
    Make();
    WriteDailyDrivers(30);
    s->WriteParams(s->parFileName);
    program.makeModel = [] {
      auto m = std::make_unique<testing::TestModel>();
      m->hook = [](DerivCall& c) {
        if (c.par[1].value < 0) throw Exception("the growth rate is negative");
      };
      return m;
    };
    design.parameters = {"r", "Carrying capacity"};
    for (int i = 0; i < 9; ++i) {
      design.runs.push_back(i + 1);
      design.values.push_back({i == 4 ? -1.0 : 0.05 * (i + 1), 100.0 + 10 * i});
    }
  }
  BatchSettings Settings(const std::string& outdir) {
    BatchSettings b;
    b.program = program;
    b.par = s->parFileName;
    b.drr = s->drvFileName;
    b.outdir = dir.file(outdir);
    b.configure = [](Session& session) { session.times.StopTime = 20; };
    b.columns = {"P", "S"};
    b.at = {10, 20};
    b.jobs = 2;
    b.seed = 5;
    return b;
  }
};

TEST_F(BatchTest, EveryRowIsOneRunAndAFailureIsOnlyARow) {
  const BatchResult r = RunBatch(design, Settings("out"));
  EXPECT_EQ(r.total, 9);
  EXPECT_EQ(r.ok, 8);
  EXPECT_EQ(r.failed, 1);
  CsvReader in(r.summary);
  std::vector<std::string> f;
  ASSERT_TRUE(in.Next(f));
  EXPECT_EQ(f, (std::vector<std::string>{"run", "r", "Carrying capacity", "status", "message", "P@10", "S@10",
                                         "P@20", "S@20"}));
  for (int i = 1; i <= 9; ++i) {
    ASSERT_TRUE(in.Next(f));
    EXPECT_EQ(f[0], std::to_string(i));  // in design order, whatever order the runs ended in
    EXPECT_EQ(f[3], i == 5 ? "failed" : "ok");
    if (i == 5) EXPECT_NE(f[4].find("the growth rate is negative"), std::string::npos);
    else EXPECT_FALSE(f[5].empty());
  }
  EXPECT_FALSE(in.Next(f));

  // The same batch on one worker records the same numbers.
  BatchSettings one = Settings("one");
  one.jobs = 1;
  RunBatch(design, one);
  EXPECT_EQ(testing::ReadText(SummaryPath(one.outdir, -1, 1)), testing::ReadText(r.summary));
  // A summary is never overwritten without --resume.
  EXPECT_THROW(RunBatch(design, Settings("out")), Exception);
}

TEST_F(BatchTest, RunsWriteNoFileOfTheirOwnUnlessTheirOutputsAreKept) {
  auto names = [](const std::string& folder) {
    std::set<std::string> found;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
      found.insert(std::filesystem::relative(e.path(), folder).string());
    return found;
  };
  const BatchResult r = RunBatch(design, Settings("out"));
  ASSERT_EQ(r.ok, 8);
  EXPECT_EQ(names(dir.file("out")), (std::set<std::string>{"design.csv", "summary.csv"}));

  BatchSettings kept = Settings("kept");
  kept.keepOutputs = true;
  RunBatch(design, kept);
  // The kept outputs are those the runs write; the summary is the same.
  EXPECT_EQ(names(dir.file("kept")).count("runs/run-000003.out"), 1u);
  EXPECT_EQ(testing::ReadText(SummaryPath(kept.outdir, -1, 1)), testing::ReadText(r.summary));

  // Kept in another format: the files carry its extension (CSV its units
  // beside), nothing is left under a temporary name, and the summary is the same.
  const std::pair<OutputFormat, std::vector<std::string>> formats[] = {
      {OutputFormat::Csv, {"runs/run-000003.csv", "runs/run-000003.units.csv"}},
      {OutputFormat::NetCdf, {"runs/run-000003.nc"}},
  };
  for (const auto& [format, files] : formats) {
    BatchSettings b = Settings(OutputFormatName(format));
    b.keepOutputs = true;
    b.outputFormat = format;
    RunBatch(design, b);
    const std::set<std::string> found = names(b.outdir);
    for (const std::string& f : files) EXPECT_EQ(found.count(f), 1u) << f;
    for (const std::string& f : found) EXPECT_EQ(f.find(".partial-"), std::string::npos) << f;
    EXPECT_EQ(testing::ReadText(SummaryPath(b.outdir, -1, 1)), testing::ReadText(r.summary));
  }
}

TEST_F(BatchTest, AStoppedBatchKeepsItsRowsAndResumesWhereItStopped) {
  BatchSettings b = Settings("out");
  b.jobs = 1;
  int runs = 0;
  b.progress = [&](long, long, double) { ++runs; };
  b.stopRequested = [&] { return runs >= 3; };
  const BatchResult first = RunBatch(design, b);
  EXPECT_TRUE(first.stopped);
  EXPECT_EQ(first.ok + first.failed, 3);

  b.stopRequested = nullptr;
  b.resume = true;
  const BatchResult second = RunBatch(design, b);
  EXPECT_FALSE(second.stopped);
  EXPECT_EQ(second.skipped, 3);
  EXPECT_EQ(second.ok + second.failed, 6);

  BatchSettings whole = Settings("whole");
  RunBatch(design, whole);
  EXPECT_EQ(testing::ReadText(second.summary), testing::ReadText(SummaryPath(whole.outdir, -1, 1)));
}

TEST_F(BatchTest, SlicesGatherIntoTheSummaryOfTheWholeBatch) {
  BatchSettings whole = Settings("whole");
  RunBatch(design, whole);
  // Tasks 0, 1 and 3 of 4: task 2 is missing.
  for (int t : {0, 1, 3}) {
    BatchSettings part = Settings("parts");
    part.task = t;
    part.tasks = 4;
    RunBatch(design, part);
  }
  GatherResult g = Gather(dir.file("parts"));
  EXPECT_EQ(g.missingTasks, std::vector<long>{2});
  EXPECT_EQ(g.missingRuns, (std::vector<long>{5, 6}));
  BatchSettings last = Settings("parts");
  last.task = 2;
  last.tasks = 4;
  RunBatch(design, last);
  g = Gather(dir.file("parts"));
  EXPECT_TRUE(g.missingRuns.empty());
  EXPECT_EQ(g.failedRuns, std::vector<long>{5});
  EXPECT_EQ(testing::ReadText(g.summary), testing::ReadText(SummaryPath(whole.outdir, -1, 1)));
}

TEST_F(BatchTest, TheCommandLineMakesADesignAndABatchOfIt) {
  testing::WriteText(dir.file("ranges.csv"), "r,0.1,0.5\nK,50,500,log\n");
  std::ostringstream out, err;
  const ProgramInfo p = testing::TestProgram();
  ASSERT_EQ(RunCommandLine({"design", "--method", "lhs", "--ranges", dir.file("ranges.csv"), "--n", "6", "--seed",
                            "3", "--out", dir.file("d.csv")},
                           p, out, err),
            0)
      << err.str();
  ASSERT_EQ(RunCommandLine({"batch", dir.file("d.csv"), s->parFileName, s->drvFileName, dir.file("cli"), "--stop",
                            "15", "--jobs", "2", "--quiet"},
                           p, out, err),
            0)
      << err.str();
  EXPECT_EQ(ReadDesign(dir.file("cli/design.csv")).values.size(), 6u);
  // Usage errors name the option and exit with 2.
  const std::vector<std::vector<std::string>> bad = {
      {"design", "--method", "halton", "--ranges", dir.file("ranges.csv"), "--n", "6"},
      {"design", "--method", "lhs", "--ranges", dir.file("ranges.csv")},
      {"batch", dir.file("d.csv"), s->parFileName, s->drvFileName, dir.file("x"), "--jobs", "0"},
      {"batch", dir.file("d.csv"), s->parFileName, s->drvFileName, dir.file("x"), "--task", "1"},
      {"batch", dir.file("d.csv"), s->parFileName, s->drvFileName, dir.file("x"), "--yearly", "400"},
      {"batch", dir.file("d.csv"), s->parFileName, s->drvFileName, dir.file("x"), "--replicates", "3"},
      {"batch", dir.file("d.csv"), s->parFileName, s->drvFileName, dir.file("x"), "--format", "netcdf"},
      {"batch", dir.file("d.csv"), s->parFileName, s->drvFileName, dir.file("x"), "--keep-outputs", "--format", "xls"},
      {"analyse", "--method", "fast", dir.file("d.csv"), dir.file("cli/summary.csv")},
  };
  for (const auto& args : bad) {
    SCOPED_TRACE(args[0] + " " + args.back());
    err.str("");
    EXPECT_EQ(RunCommandLine(args, p, out, err), 2);
  }
}

TEST(SlurmScript, OptionsAndArgumentsCannotRunOtherCommands) {
  EXPECT_EQ(SplitOptions("--time=00:10:00 -p 'debug queue'"),
            (std::vector<std::string>{"--time=00:10:00", "-p", "debug queue"}));
  EXPECT_THROW(SplitOptions("--time=1\n#SBATCH --wrap=rm"), Exception);
  EXPECT_THROW(SplitOptions("--x 'open"), Exception);
  EXPECT_THROW(SplitOptions("; rm -rf ~"), Exception);
  JobArray a;
  a.jobName = "p-batch";
  a.tasks = 4;
  a.logPattern = "/o/slurm-%A_%a.log";
  a.command = {"/bin/p", "batch", "/d/it's; $(rm x).csv"};
  const std::string script = SbatchScript(a);
  EXPECT_NE(script.find("#SBATCH --array=0-3\n"), std::string::npos);
  EXPECT_NE(script.find("exec '/bin/p' 'batch' '/d/it'\\''s; $(rm x).csv' --task \"$SLURM_ARRAY_TASK_ID\" --tasks 4\n"),
            std::string::npos)
      << script;
  EXPECT_EQ(Ranges({1, 2, 3, 5, 7, 8}), "1-3,5,7-8");
}

TEST(Indices, MorrisAndSobolFindTheKnownSensitivities) {
  // y = 4·x1 + 0·x2 + x3² on the unit cube.
  std::vector<Range> r;
  for (const char* n : {"a", "b", "c"}) r.push_back(Range{n, 1, 0, 1, false});
  auto f = [](const std::vector<double>& x) { return 4 * x[0] + x[2] * x[2]; };
  auto outputs = [&](const Design& d) {
    Outputs o;
    o.columns = {"y"};
    for (size_t i = 0; i < d.values.size(); ++i) o.byRun[d.runs[i]] = {f(d.values[i])};
    return o;
  };
  const Design morris = MakeDesign(Method::Morris, r, 21, 2);
  const auto m = MorrisIndices(morris, outputs(morris));
  ASSERT_EQ(m.size(), 3u);
  EXPECT_NEAR(m[0].muStar, 4, 1e-9);
  EXPECT_NEAR(m[0].sigma, 0, 1e-9);
  EXPECT_EQ(m[1].muStar, 0);
  EXPECT_GT(m[2].muStar, 0.3);

  // Var(4·x1) = 16/12, Var(x3²) = 4/45: first-order = total for an additive model.
  const Design sobol = MakeDesign(Method::Sobol, r, 4096, 1);
  Outputs o = outputs(sobol);
  o.byRun.erase(7);  // a failed run leaves its block out
  const auto s = SobolIndices(sobol, o, 200);
  const double v1 = 16.0 / 12, v3 = 4.0 / 45;
  EXPECT_EQ(s[0].samples, 4095);
  EXPECT_NEAR(s[0].first, v1 / (v1 + v3), 0.03);
  EXPECT_NEAR(s[0].total, v1 / (v1 + v3), 0.03);
  EXPECT_NEAR(s[1].total, 0, 1e-12);
  EXPECT_NEAR(s[2].total, v3 / (v1 + v3), 0.03);
  EXPECT_LE(s[0].firstLow, s[0].first);
  EXPECT_GE(s[0].firstHigh, s[0].first);
  EXPECT_THROW(SobolIndices(morris, outputs(morris)), Exception);
}

}  // namespace
}  // namespace nuv
