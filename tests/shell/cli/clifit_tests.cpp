// The fit subcommand: its files, messages and exit status.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <sstream>
#include <thread>

#include "cli.h"
#include "clicommon.h"
#include "fitcommand.h"
#include "fitfixture.h"

namespace nuv::fit::testing {
namespace {

// Takes the file's text whole, white space included, so files can be compared exactly. A name that
// cannot be opened gives an empty string, not an error.
std::string ReadFile(const std::string& name) {
  std::ifstream in(name);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct FitCliTest : ::testing::Test {
  // Puts the subcommand and the two input files before the options. Both streams are emptied
  // first, so out and err hold the text of the latest call alone. par and drr are read at the
  // call, so a test that reassigns them changes the calls after it.
  int Fit(std::vector<std::string> args) {
    out.str("");
    err.str("");
    args.insert(args.begin(), {"fit", par, drr});
    return RunCommandLine(args, Nuv2005dProgram(), out, err);
  }
  TempDir dir;
  std::string par = EXAMPLES_DIR "/nuv2005d/temperate_forest.par";
  std::string drr = EXAMPLES_DIR "/nuv2005d/temperate_forest.drr";
  std::ostringstream out, err;
};

TEST_F(FitCliTest, FitsWritesTheFilesAndPrintsTheTable) {
  // Made from known values, ggc 0.5 and ma 0.0025, which lie inside the bounds freed below, so the
  // fitted result can be checked against them.
  const auto obs = MakeObservations(ExampleForest(365), {{"ggc", "ma"}, {0.5, 0.0025}}, {"C: Biomass", "N: Biomass"},
                                    EveryNth(30, 360, 30), dir.File("obs.csv"), 0.002);
  const auto fitted = dir.File("fitted.par");
  // The fit's runs write no file anywhere: not even a temporary folder is needed.
  const std::string scratch = dir.File("no-such-folder");
  const char* oldTmp = std::getenv("TMPDIR");
  // Copied before setenv, which may invalidate the pointer from getenv. Later oldTmp only tells a
  // variable that was unset from one set to nothing, which an empty keptTmp could not.
  const std::string keptTmp = oldTmp ? oldTmp : "";
  setenv("TMPDIR", scratch.c_str(), 1);
  ASSERT_EQ(Fit({"--free", "ggc:0.2:1", "--free", "Active tissue loss rate:0.001:0.01", "--observed", obs, "--stop",
                 "365", "--out", fitted, "--report", dir.File("report.csv"), "--jobs", "2"}),
            0)
      << err.str();
  // The environment belongs to the whole process, so later tests would otherwise be sent to a
  // temporary folder that does not exist.
  if (oldTmp) setenv("TMPDIR", keptTmp.c_str(), 1);
  else unsetenv("TMPDIR");
  EXPECT_FALSE(std::filesystem::exists(scratch));
  const std::string table = out.str();
  EXPECT_EQ(table.rfind("parameter  ", 0), 0u) << table;
  EXPECT_NE(table.find("\nggc "), std::string::npos) << table;
  // Freed by its name, Active tissue loss rate, the parameter is listed by its symbol. The newline
  // and the space tie the match to the start of a row.
  EXPECT_NE(table.find("\nma "), std::string::npos) << table;
  EXPECT_NE(table.find("cost before "), std::string::npos) << table;
  Session s(Nuv2005dProgram());
  s.Define();
  ASSERT_TRUE(s.ReadParams(fitted));
  EXPECT_NEAR(s.md.par[s.md.FindSymbol(kParamSymbol, "ggc")].value, 0.5, 0.01);
  EXPECT_TRUE(std::filesystem::exists(dir.File("report.csv")));
}

TEST_F(FitCliTest, MistakesAndFailures) {
  // Copies of the example files: a case that wrongly writes over an input
  // must not damage the examples.
  for (std::string* f : {&par, &drr}) {
    // The loop goes over pointers to the fixture's members, so par and drr themselves come to name
    // the copies and Fit passes those on.
    const std::string copy = dir.File(std::filesystem::path(*f).filename().string());
    std::filesystem::copy_file(*f, copy);
    *f = copy;
  }
  const std::string parText = ReadFile(par), drrText = ReadFile(drr);
  // With --stop 15 a run reaches the first time, 10, but not the second, so that case's message
  // names 20 alone.
  const auto obs = dir.Write("obs.csv", "time,Bc\n10,12000\n20,12010\n");
  const auto fitted = dir.File("fitted.par");
  struct Case {
    std::vector<std::string> args;
    // 2 when the command line is refused; 1 for an observations file that cannot be used, times
    // past the stop time, or a --resume without its state file.
    int status;
    std::string message;
  };
  const Case cases[] = {
      {{"--free", "ggc:0.2:1", "--observed", obs, "--out", par}, 2, "is the parameter file"},
      {{"--free", "ggc:0.2:1", "--observed", obs, "--out", obs}, 2, "--out " + obs + " is the observations file"},
      {{"--free", "ggc:0.2:1", "--observed", obs, "--out", fitted, "--report", drr}, 2,
       "--report " + drr + " is the driver file"},
      {{"--free", "ggc:0.2:1", "--observed", obs, "--out", fitted, "--report", par}, 2,
       "--report " + par + " is the parameter file"},
      {{"--free", "ggc:0.2:1", "--observed", obs, "--out", fitted, "--report", fitted}, 2, "name the same file"},
      {{"--free", "ggc:-inf:inf", "--observed", obs, "--out", fitted}, 2, "the bounds must be finite numbers"},
      {{"--free", "ggc:-1e308:1e308", "--observed", obs, "--out", fitted}, 2, "the bounds lie too far apart"},
      {{"--free", "ggc:0.2:1", "--observed", obs, "--out", fitted, "--max-runs", "4294967297"}, 2,
       "--max-runs: 4294967297 is too large"},
      {{"--free", "ggc:0.2:1", "--observed", dir.Write("nan.csv", "time,Bc\n10,1\nnan,2\n"), "--out", fitted}, 1,
       "nan.csv, line 3: the time 'nan' is not a finite number"},
      {{"--free", "ggc:0.2:1", "--observed", dir.File(""), "--out", fitted}, 1, "is a folder, not a file"},
      {{"--free", "ggc:0.2", "--observed", obs, "--out", fitted}, 2, "must be given as NAME:LOW:HIGH"},
      {{"--free", "nope:0:1", "--observed", obs, "--out", fitted}, 2, "'nope' is neither a symbol nor a name"},
      {{"--free", "ggc:0.5:1", "--observed", obs, "--out", fitted}, 2, "outside its bounds"},
      {{"--observed", obs, "--out", fitted}, 2, "at least one --free"},
      {{"--free", "ggc:0.2:1", "--out", fitted}, 2, "give either --observed or --pair"},
      {{"--free", "ggc:0.2:1", "--observed", obs, "--out", fitted, "--method", "newton"}, 2, "--method must be"},
      {{"--free", "ggc:0.2:1", "--observed", obs, "--out", fitted, "--stop", "15"}, 1,
       "does not reach these observation times: 20 ("},
      {{"--free", "ggc:0.2:1", "--observed", dir.Write("bad.csv", "time,Bc\n10,1\n20,\"\n"), "--out", fitted}, 1,
       "bad.csv, line 3, column 'C: Biomass'"},
      // Workers: 0 is every core; more than can be used is refused, not wrapped.
      {{"--free", "ggc:0.2:1", "--observed", obs, "--out", fitted, "--jobs=-1"}, 2, "--jobs must be a whole number"},
      {{"--free", "ggc:0.2:1", "--observed", obs, "--out", fitted, "--jobs", "100000"}, 2, "from 0 (every core) to 1024"},
      {{"--free", "ggc:0.2:1", "--observed", obs, "--out", fitted, "--jobs", "4294967297"}, 2, "--jobs must be"},
      {{"--free", "ggc:0.2:1", "--observed", obs, "--out", fitted, "--max-runs", "1"}, 2,
       "--max-runs must be a whole number from 2"},
      // The Bayesian calibration's options.
      {{"--free", "ggc:0.2:1", "--observed", obs, "--out", fitted, "--samples", dir.File("s.csv")}, 2,
       "go with --method mcmc"},
      {{"--free", "ggc:0.2:1", "--observed", obs, "--out", fitted, "--slurm"}, 2, "go with --method mcmc"},
      {{"--free", "ggc:0.2:1", "--observed", obs, "--out", fitted, "--method", "mcmc", "--resume"}, 2,
       "--resume, --slurm and --task need --samples FILE.csv"},
      {{"--free", "ggc:0.2:1", "--observed", obs, "--out", fitted, "--method", "mcmc", "--samples", dir.File("s.csv"),
        "--resume", "--slurm"},
       2, "--resume goes on here with all the chains"},
      {{"--free", "ggc:0.2:1", "--observed", obs, "--out", fitted, "--method", "mcmc", "--samples", dir.File("s.csv"),
        "--task", "1"},
       2, "--task and --tasks go together"},
      {{"--free", "ggc:0.2:1", "--observed", obs, "--out", fitted, "--method", "mcmc", "--samples", dir.File("s.csv"),
        "--task", "2", "--tasks", "2"},
       2, "--task must be a whole number from 0 to 1"},
      {{"--free", "ggc:0.2:1", "--observed", obs, "--out", fitted, "--method", "mcmc", "--samples", dir.File("s.csv"),
        "--slurm", "--tasks", "5"},
       2, "--tasks 5 is more than the 4 chains"},
      {{"--free", "ggc:0.2:1", "--observed", obs, "--out", fitted, "--method", "mcmc", "--samples", dir.File("s.csv"),
        "--sbatch", "--time=1:00"},
       2, "--sbatch and --submit go with --slurm"},
      {{"--free", "ggc:0.2:1", "--observed", obs, "--out", fitted, "--method", "mcmc", "--samples", dir.File("s.csv"),
        "--resume"},
       1, dir.File("s.csv.state")},
      {{"--free", "ggc:0.2:1", "--observed", obs, "--out", fitted, "--method", "mcmc", "--samples", obs}, 2,
       "--samples " + obs + " is the observations file"},
      {{"--free", "ggc:0.2:1", "--observed", obs, "--out", fitted, "--method", "mcmc", "--profile"}, 2,
       "--profile goes with a least-squares method"},
      {{"--free", "ggc:0.2:1", "--observed", obs, "--out", fitted, "--method", "mcmc", "--chains", "1"}, 2,
       "--chains must be a whole number from 2"},
      {{"--free", "ggc:0.2:1", "--observed", obs, "--out", fitted, "--method", "mcmc", "--point", "best"}, 2,
       "--point must be mean or map"},
      {{"--free", "ggc:0.2:1", "--observed", obs, "--out", fitted, "--method", "mcmc", "--error-sd", "x"}, 2,
       "--error-sd must be fixed or sampled"},
      {{"--free", "ggc:0.2:1", "--observed", obs, "--out", fitted, "--method", "mcmc", "--prior", "ggc:normal:1"}, 2,
       "--prior must be given as NAME:normal:MEAN:SD"},
      {{"--free", "ggc:0.2:1", "--observed", obs, "--out", fitted, "--method", "mcmc", "--prior", "ma:normal:1:1"}, 2,
       "--prior names ma, which is not a free parameter"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Fit(c.args), c.status) << c.message << "\n" << err.str();
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    // The cases share this name and nothing removes the file between them, so once one writes it
    // the later ones fail here too; look at the first failure.
    EXPECT_FALSE(std::filesystem::exists(fitted)) << c.message;
  }
  // par, drr and obs are each named as an output by some case. The refusal has to come before the
  // file is opened for writing, which would already empty it.
  EXPECT_EQ(ReadFile(par), parText);
  EXPECT_EQ(ReadFile(drr), drrText);
  EXPECT_EQ(ReadFile(obs), "time,Bc\n10,12000\n20,12010\n");
}

// Runs that all fail: exit 1 with the runs' message, and no fitted file.
TEST_F(FitCliTest, EveryRunFailing) {
  std::ifstream in(drr);
  std::ofstream broken(dir.File("broken.drr"));
  std::string line;
  // Only the seventh line is changed, to a row with x where a number belongs.
  for (int n = 1; std::getline(in, line); ++n) broken << (n == 7 ? "5 x" : line) << "\n";
  // Writes out what is still buffered, as the fit opens the file by its name.
  broken.close();
  drr = dir.File("broken.drr");
  const auto obs = dir.Write("obs.csv", "time,Bc\n10,12000\n20,12010\n");
  // A failed run does not end the search: it goes on to the limit of 12, the count that the
  // message gives.
  EXPECT_EQ(Fit({"--free", "ggc:0.2:1", "--free", "ma:0.001:0.01", "--observed", obs, "--stop", "30", "--max-runs",
                 "12", "--out", dir.File("fitted.par")}),
            1);
  EXPECT_NE(err.str().find("Every run of the fit failed (12 runs)"), std::string::npos) << err.str();
  EXPECT_FALSE(std::filesystem::exists(dir.File("fitted.par")));
}

// --max-runs ends the search before it converged: exit 3, the best point
// written, no standard errors, and the table says so.
TEST_F(FitCliTest, SearchEndedByMaxRunsIsNotConverged) {
  const auto obs = MakeObservations(ExampleForest(60), {{"ggc", "ma"}, {0.5, 0.0025}}, {"C: Biomass"},
                                    EveryNth(10, 60, 10), dir.File("obs.csv"), 0.002);
  const auto fitted = dir.File("fitted.par");
  // Five runs are allowed, the least being 2, but are too few to settle two parameters. The exit
  // status sets this apart from both success and failure.
  EXPECT_EQ(Fit({"--free", "ggc:0.2:1", "--free", "ma:0.001:0.01", "--observed", obs, "--stop", "60", "--max-runs",
                 "5", "--out", fitted, "--report", dir.File("report.csv")}),
            kFitNotConverged)
      << err.str();
  EXPECT_NE(out.str().find("not converged (the largest number of runs was reached)"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("without standard errors"), std::string::npos) << out.str();
  EXPECT_NE(err.str().find("did not converge"), std::string::npos) << err.str();
  EXPECT_TRUE(std::filesystem::exists(fitted));
  std::ifstream report(dir.File("report.csv"));
  const std::string text((std::istreambuf_iterator<char>(report)), {});
  EXPECT_NE(text.find("\nconverged,no\n"), std::string::npos) << text;
}

// SIGINT or SIGTERM stop the fit within a step of the run under way: the best point so
// far is shown as stopped, no file is written, nothing is left in the
// temporary folder, exit 1.
TEST_F(FitCliTest, SignalsStopTheFit) {
  const auto obs = MakeObservations(ExampleForest(365), {{"ggc", "ma"}, {0.5, 0.0025}}, {"C: Biomass"},
                                    EveryNth(30, 360, 30), dir.File("obs.csv"), 0.002);
  // Counts the entries of the temporary folder that begin with nuvfit-, the process number and a
  // hyphen, such as nuvfit-1234-, so files of other fits running at the same time are left out.
  // Each match adds 1.
  auto tempFiles = [] {
    int n = 0;
    const std::string mine = "nuvfit-" + std::to_string(getpid()) + "-";
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::temp_directory_path()))
      n += e.path().filename().string().rfind(mine, 0) == 0;
    return n;
  };
  for (int sig : {SIGINT, SIGTERM}) {
    const auto fitted = dir.File("fitted.par");
    // Fit holds this thread until it ends, so another must send the signal. It waits for the
    // handlers, since before they are installed the signal's default action would end the whole
    // test program.
    std::thread signaller([sig] {
      while (!StopOnSignals::Installed()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      // Lets some runs finish, so that there is a best point to show.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      kill(getpid(), sig);
    });
    // The limit of 100000 runs keeps the search busy well past the signal, so the exit is the
    // signal's doing and not the end of the fit.
    const int status = Fit({"--free", "ggc:0.2:1", "--free", "ma:0.001:0.01", "--observed", obs, "--stop", "365",
                            "--method", "global", "--max-runs", "100000", "--out", fitted, "--report",
                            dir.File("report.csv"), "--jobs", "2"});
    signaller.join();
    EXPECT_EQ(status, kFitFailed) << err.str();
    EXPECT_NE(err.str().find("Fit stopped by a signal"), std::string::npos) << err.str();
    EXPECT_NE(out.str().find("stopped before converging (the best point so far)"), std::string::npos) << out.str();
    // Unlike a search ended by --max-runs, a stopped one writes no file, though it shows its best
    // point.
    EXPECT_FALSE(std::filesystem::exists(fitted));
    EXPECT_FALSE(std::filesystem::exists(dir.File("report.csv")));
    EXPECT_EQ(tempFiles(), 0);
  }
}

// The chains of --samples go on with --resume: the same samples file as one
// run of the whole length (the random streams are restored); a samples file
// of another fit is refused, naming the file, line and field.
TEST_F(FitCliTest, ResumedChainsRepeatOneLongRun) {
  const auto obs = MakeObservations(ExampleForest(60), {{"ggc", "ma"}, {0.5, 0.0025}}, {"C: Biomass"},
                                    EveryNth(10, 60, 10), dir.File("obs.csv"), 0.002);
  // Files are named after the first argument, so two names keep two fits apart, and the same name
  // with --resume goes on with earlier chains. The fixed seed makes the fits comparable byte for
  // byte.
  auto args = [&](const std::string& name, int draws, std::vector<std::string> more, const char* burnIn = "10") {
    std::vector<std::string> a{"--free", "ggc:0.2:1", "--free", "ma:0.001:0.01", "--observed", obs, "--stop", "60",
                               "--method", "mcmc", "--burn-in", burnIn, "--draws", std::to_string(draws), "--seed",
                               "3", "--jobs", "2", "--samples", dir.File(name + ".csv"), "--out",
                               dir.File(name + ".par")};
    a.insert(a.end(), more.begin(), more.end());
    return a;
  };
  // Chains this short may not converge; with either status they were sampled and their files
  // written.
  auto ran = [](int status) { return status == kFitDone || status == kFitNotConverged; };
  ASSERT_TRUE(ran(Fit(args("whole", 40, {})))) << err.str();
  ASSERT_TRUE(ran(Fit(args("resumed", 25, {})))) << err.str();
  // --draws is the number to add, not the new total: 25 and 15 make the 40 of the whole run.
  ASSERT_TRUE(ran(Fit(args("resumed", 15, {"--resume"})))) << err.str();
  EXPECT_NE(out.str().find("resumed from " + dir.File("resumed.csv")), std::string::npos) << out.str();
  EXPECT_EQ(ReadFile(dir.File("resumed.csv")), ReadFile(dir.File("whole.csv")));
  // If the states differed, the next --resume would part from the long run.
  EXPECT_EQ(ReadFile(dir.File("resumed.csv.state")), ReadFile(dir.File("whole.csv.state")));
  EXPECT_EQ(ReadFile(dir.File("resumed.par")), ReadFile(dir.File("whole.par")));

  const std::string state = dir.File("whole.csv.state"), before = ReadFile(dir.File("whole.csv"));
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Each case changes one setting of the saved fit, and the message names the line of the state
  // file it conflicts with, such as burn-in 20 against the saved 10. The 4 chains are the default,
  // as args gives no --chains.
  const Case cases[] = {
      {args("whole", 5, {"--resume", "--chains", "5"}), state + ", line 4: chains: the samples hold 4 chains"},
      {args("whole", 5, {"--resume", "--free", "c:0.01:1"}),
       state + ", line 4: parameter: the chains sampled 2 free parameters, the fit has 3 (--free)"},
      {args("whole", 5, {"--resume"}, "20"), state + ", line 8: burn-in"},
      {args("whole", 5, {"--resume", "--error-sd", "sampled"}), state + ", line 7: error-sd"},
      {args("whole", 5, {"--resume", "--prior", "ma:normal:0.0025:0.001"}), state + ", line 3: prior"},
      {args("whole", 5, {"--resume", "--weights", "none"}), state + ", line 6: observations"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Fit(c.args), kFitFailed) << c.message;
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
  }
  EXPECT_EQ(ReadFile(dir.File("whole.csv")), before);
}

// --slurm writes a job array whose tasks each sample a group of the chains
// into their part; the task that ends last merges the parts, whatever the
// order the tasks end in, and a task run again merges again to the same.
TEST_F(FitCliTest, ChainsOnAJobArray) {
  const auto obs = MakeObservations(ExampleForest(60), {{"ggc", "ma"}, {0.5, 0.0025}}, {"C: Biomass"},
                                    EveryNth(10, 60, 10), dir.File("obs.csv"), 0.002);
  // Each folder holds one whole array, so the two orders tried below share no parts. A folder that
  // already exists is no error, which allows repeated calls for it.
  auto args = [&](const std::string& folder, std::vector<std::string> more, const char* draws = "20") {
    std::filesystem::create_directories(dir.File(folder));
    std::vector<std::string> a{"--free", "ggc:0.2:1", "--free", "ma:0.001:0.01", "--observed", obs, "--stop", "60",
                               "--method", "mcmc", "--chains", "3", "--burn-in", "10", "--draws", draws, "--seed", "3",
                               "--samples", dir.File(folder + "/draws.csv"), "--out", dir.File(folder + "/post.par")};
    a.insert(a.end(), more.begin(), more.end());
    return a;
  };
  // The --sbatch text is split as a shell would split it: the quoted space in 'a b' does not part
  // the option, so two options come out.
  ASSERT_EQ(Fit(args("a", {"--slurm", "--tasks", "2", "--sbatch", "--time=00:10:00 --comment='a b'"})), kFitDone)
      << err.str();
  const std::string script = ReadFile(dir.File("a/draws.sbatch"));
  // Two tasks give the array 0-1. Single quotes keep the fit's arguments literal, while double
  // quotes let the shell fill in the task number when the job runs.
  for (const std::string& part :
       {std::string("#SBATCH --array=0-1\n"), std::string("#SBATCH \"--time=00:10:00\"\n"),
        std::string("#SBATCH \"--comment=a b\"\n"), "'--samples' '" + dir.File("a/draws.csv") + "'",
        "'--observed' '" + obs + "'", std::string("'--jobs' '1'"), std::string("'--seed' '3' '--quiet'"),
        std::string("'--stop' '60'"), std::string(" --task \"$SLURM_ARRAY_TASK_ID\" --tasks 2\n")})
    EXPECT_NE(script.find(part), std::string::npos) << part << "\n" << script;
  // With --slurm left in, each task would write a script again in place of sampling.
  EXPECT_EQ(script.find("--slurm"), std::string::npos) << script;
  EXPECT_NE(out.str().find("Submit it with: sbatch"), std::string::npos) << out.str();

  auto ran = [](int status) { return status == kFitDone || status == kFitNotConverged; };
  // The tasks run here in turn, without a cluster: in folder a task 1 ends first, in b task 0.
  for (const auto& [folder, order] : {std::pair{std::string("a"), std::vector<int>{1, 0}},
                                      std::pair{std::string("b"), std::vector<int>{0, 1}}}) {
    SCOPED_TRACE(folder);
    for (size_t k = 0; k < order.size(); ++k) {
      const std::string task = std::to_string(order[k]);
      ASSERT_TRUE(ran(Fit(args(folder, {"--task", task, "--tasks", "2"})))) << err.str();
      EXPECT_TRUE(std::filesystem::exists(dir.File(folder + "/draws-parts/part-" + task + ".csv")));
      // Only the second task may produce the merged file. In folder a, k 0 runs task 1 and leaves
      // just part-1.csv; k 1 runs task 0, finds both parts and merges.
      EXPECT_EQ(std::filesystem::exists(dir.File(folder + "/draws.csv")), k == 1) << out.str();
    }
    EXPECT_NE(out.str().find("merged the 2 parts"), std::string::npos) << out.str();
    // 10 of burn-in and 20 kept make the 30 iterations.
    EXPECT_NE(out.str().find("3 chains in 2 independent groups of 30 iterations, 20 kept per chain"),
              std::string::npos)
        << out.str();
    EXPECT_TRUE(std::filesystem::exists(dir.File(folder + "/post.par")));
  }
  const std::string merged = ReadFile(dir.File("a/draws.csv"));
  EXPECT_EQ(merged, ReadFile(dir.File("b/draws.csv")));
  // 3 chains of 20 draws and the heading: 3 x 20 + 1 = 61.
  EXPECT_EQ(std::count(merged.begin(), merged.end(), '\n'), 61);
  ASSERT_TRUE(ran(Fit(args("a", {"--task", "0", "--tasks", "2"})))) << err.str();
  EXPECT_EQ(ReadFile(dir.File("a/draws.csv")), merged);
  // The merged chains go on here, each group with its own stream.
  ASSERT_TRUE(ran(Fit(args("a", {"--resume"}, "5")))) << err.str();
  const std::string longer = ReadFile(dir.File("a/draws.csv"));
  // 5 more draws in each of 3 chains: 61 + 15 = 76.
  EXPECT_EQ(std::count(longer.begin(), longer.end(), '\n'), 76);
}

}  // namespace
}  // namespace nuv::fit::testing
