// PROGRAM fit PAR DRR --free NAME:LOW:HIGH ... (--observed OBS.csv | --pair DRIVER=COLUMN ...)
//   [run options] [--method M] [--weights sd|none] [--max-runs N] [--seed S] [--jobs J]
//   [--missing V] [--profile] [mcmc options] --out FITTED.par [--report REPORT.csv] [--plot FILE]
//   mcmc options: [--chains C] [--burn-in B] [--draws D] [--prior ...] [--point P] [--error-sd E]
//   [--samples DRAWS.csv [--resume | --slurm [--tasks N] [--sbatch "OPTIONS"] [--submit] | --task I --tasks N]]
#include <CLI/CLI.hpp>
#include <filesystem>
#include <limits>

#include "clicommon.h"
#include "clirunoptions.h"
#include "fitcommand.h"
#include "numfmt.h"

namespace nuv {

namespace {

// Holds the words of the `fit` subcommand while they turn into a fit::FitCommand. Text options
// that need no conversion are bound straight to fields of `cmd`; the numeric ones land in strings
// here and Run converts them once parsing is over, so an option left out keeps the value `cmd`
// started with.
struct FitCli {
  explicit FitCli(CliContext& c) : ctx(c) {}
  // Kept by reference, so the context must outlive the action that AddFitCommand returns.
  CliContext& ctx;
  RunArgs args;
  std::vector<std::string> files;
  fit::FitCommand cmd;
  // An empty string means the option was not given. The text also stays at hand for TaskCommand,
  // which repeats --max-runs, --missing and --jobs in the words of the user.
  std::string maxRuns, jobs, missing, chains, burnIn, draws, task, tasks;
  CLI::App* sub = nullptr;

  // Compares as long long before the cast to int, so a large number is refused rather than
  // wrapped. For --max-runs, which runs from 2 to 100000000, 3000000000 gets the "too large"
  // message and 1 gets the one naming the range.
  static int Whole(const char* name, const std::string& text, long long low, long long high) {
    const long long v = IntegerArg(name, text);
    if (v > high)
      throw UsageError{std::string(name) + ": " + text + " is too large (at most " + std::to_string(high) + ")"};
    if (v < low)
      throw UsageError{std::string(name) + " must be a whole number from " + std::to_string(low) + " to " +
                       std::to_string(high)};
    return static_cast<int>(v);
  }

  // What every task of the job array runs: this command with every file made
  // absolute, the seed fixed, one worker unless --jobs says otherwise, and
  // without the job array's own options.
  std::vector<std::string> TaskCommand(const std::string& par, const std::string& drr) const {
    namespace fs = std::filesystem;
    // Started in /work, "out/../fit.par" becomes "/work/fit.par", so a task finds its files
    // whatever directory it starts in. An empty name stays empty, which makes `add` leave its
    // option out.
    auto abs = [](const std::string& f) { return f.empty() ? f : fs::absolute(f).lexically_normal().string(); };
    // The Linux link /proc/self/exe names the binary that is running, so the tasks start this same
    // program without a search of PATH. read_symlink throws when the link cannot be read.
    std::vector<std::string> w{fs::read_symlink("/proc/self/exe").string(), "fit", abs(par), abs(drr)};
    auto add = [&w](const char* name, const std::string& value) {
      if (!value.empty()) w.insert(w.end(), {name, value});
    };
    for (const std::string& f : cmd.free) add("--free", f);
    add("--observed", abs(cmd.observed));
    for (const std::string& p : cmd.pairs) add("--pair", p);
    add("--missing", missing);
    // Written without a look at cmd.method: RunFitCommand refuses --slurm with any other method.
    add("--method", "mcmc");
    add("--weights", cmd.weights);
    add("--max-runs", maxRuns);
    add("--jobs", jobs.empty() ? "1" : jobs);
    // These three come from the converted numbers, not from the texts, so a task is told the
    // values even where the user relied on the defaults.
    add("--chains", std::to_string(cmd.chains));
    add("--burn-in", std::to_string(cmd.burnIn));
    add("--draws", std::to_string(cmd.draws));
    for (const std::string& p : cmd.priors) add("--prior", p);
    add("--point", cmd.point);
    add("--error-sd", cmd.errorSd);
    add("--samples", abs(cmd.samples));
    add("--out", abs(cmd.out));
    add("--report", abs(cmd.report));
    add("--plot", abs(cmd.plot));
    // Given() leaves out --seed and --quiet. Both are added just below, so neither appears twice
    // in the command.
    for (const std::string& a : args.Given()) w.push_back(a);
    w.insert(w.end(), {"--seed", std::to_string(cmd.seed), "--quiet"});
    return w;
  }

  // Returns the exit status. A UsageError thrown here is left to the caller, while Prepare and
  // RunFitCommand report their own failures and hand back a status.
  int Run() {
    const ProgramInfo& program = ctx.program;
    std::ostream& err = ctx.err;
    Session s(program);
    // Has to come before the later uses of args.seed and args.quiet, since Check is what fills
    // them from the parsed options.
    args.Check(program.variant);
    if (files.size() != 2) throw UsageError{"fit needs a parameter file and a driver file"};
    if (cmd.free.empty()) throw UsageError{"fit needs at least one --free NAME:LOW:HIGH"};
    if (!maxRuns.empty()) cmd.maxRuns = Whole("--max-runs", maxRuns, 2, 100000000);
    if (!jobs.empty()) {
      // Not left to Whole, because 0 has a meaning of its own here that the message should
      // explain.
      const long long v = IntegerArg("--jobs", jobs);
      if (v < 0 || v > fit::kMaxJobs)
        throw UsageError{"--jobs must be a whole number from 0 (every core) to " + std::to_string(fit::kMaxJobs)};
      cmd.jobs = static_cast<int>(v);
    }
    if (!chains.empty()) cmd.chains = Whole("--chains", chains, 2, fit::kMaxJobs);
    if (!burnIn.empty()) cmd.burnIn = Whole("--burn-in", burnIn, 0, 100000000);
    if (!draws.empty()) cmd.draws = Whole("--draws", draws, 4, 100000000);
    if (!tasks.empty()) cmd.tasks = Whole("--tasks", tasks, 1, fit::kMaxJobs);
    if (!task.empty()) cmd.task = Whole("--task", task, 0, fit::kMaxJobs - 1);
    // "none" clears the value, so that no driver value stands for a gap; a number replaces it;
    // without the option the default in `cmd` stays.
    if (missing == "none") cmd.missing.reset();
    else if (!missing.empty()) cmd.missing = NumberArg("--missing", missing);
    const std::string &par = files[0], &drr = files[1];

    StderrDialogs dialogs(err);
    s.dialogs = &dialogs;
    if (const int status = args.Prepare(s, par, drr, err)) return status;
    cmd.par = par;
    // A fixed seed, unlike the clock seed of `run`, so that the same command starts from the same
    // random numbers each time.
    cmd.seed = args.seed.value_or(1);
    cmd.quiet = args.quiet;
    cmd.progress = IsTerminal(err);
    cmd.plotWriter = ctx.plot;
    // Comes after the numbers and the seed are settled: TaskCommand reads cmd.chains, cmd.burnIn,
    // cmd.draws and cmd.seed, and would otherwise write their initial values into the tasks.
    if (cmd.slurm) cmd.taskCommand = TaskCommand(files[0], files[1]);
    // SIGINT and SIGTERM stop the fit within a step of the run under way.
    StopOnSignals stop;
    cmd.stop = [] { return StopOnSignals::StopRequested(); };
    return fit::RunFitCommand(s, cmd, ctx.out, err);
  }
};

}  // namespace

// The parser writes into members of the shared FitCli, and the returned action holds the last
// reference to it. The caller therefore has to keep the action at least until parsing is over.
CommandAction AddFitCommand(CLI::App& app, CliContext& ctx) {
  auto c = std::make_shared<FitCli>(ctx);
  c->sub = app.add_subcommand("fit", "fit parameters to observed series");
  CLI::App& sub = *c->sub;
  // Not marked as required: Run counts the files and words the message itself.
  sub.add_option("files", c->files, "PAR DRR");
  sub.add_option("--free", c->cmd.free, "a free parameter NAME:LOW:HIGH (symbol or name), repeatable");
  sub.add_option("--observed", c->cmd.observed, "CSV file: time, then output columns");
  sub.add_option("--pair", c->cmd.pairs, "DRIVER=COLUMN: an observed series of the driver file, repeatable");
  sub.add_option("--missing", c->missing, "a driver value meaning no observation (default 0; none: every row)");
  sub.add_option("--method", c->cmd.method, "bobyqa (default), neldermead, sbplx, global, or mcmc (Bayesian)");
  sub.add_option("--weights", c->cmd.weights, "sd (1/sd^2 per column, default) or none");
  sub.add_option("--max-runs", c->maxRuns, "largest number of runs of the search (default 1000)");
  sub.add_option("--jobs", c->jobs, "threads for the runs that can go at once (default 0: every core; at most 1024)");
  sub.add_option("--out", c->cmd.out, "the fitted parameter file");
  sub.add_option("--report", c->cmd.report, "CSV report with the residuals (and profiles, or the posterior)");
  sub.add_option("--plot", c->cmd.plot, "picture of observations, start and fit (.png, .svg, .pdf); "
                                        "profiles and posteriors go beside it as STEM-WHAT.EXT");
  sub.add_flag("--profile", c->cmd.profile, "profile likelihood and its 95 % interval for every free parameter");
  sub.add_option("--chains", c->chains, "mcmc: number of chains (default 4)");
  sub.add_option("--burn-in", c->burnIn, "mcmc: iterations per chain left out (default 1000)");
  sub.add_option("--draws", c->draws, "mcmc: iterations per chain kept (default 2000)");
  sub.add_option("--prior", c->cmd.priors, "mcmc: NAME:normal:MEAN:SD or NAME:lognormal:MEANLOG:SDLOG "
                                           "(default uniform within the bounds), repeatable");
  sub.add_option("--point", c->cmd.point, "mcmc: what --out gets, mean (default) or map");
  sub.add_option("--error-sd", c->cmd.errorSd, "mcmc: the error sd fixed from the fit (default) or sampled");
  sub.add_option("--samples", c->cmd.samples, "mcmc: CSV of every draw after the burn-in (the chains' state beside it)");
  sub.add_flag("--resume", c->cmd.resume, "mcmc: continue the chains of --samples by --draws more each");
  sub.add_flag("--slurm", c->cmd.slurm, "mcmc: write STEM.sbatch beside --samples, a Slurm job array of the chains");
  sub.add_option("--tasks", c->tasks, "mcmc: tasks of the job array, each a group of chains (default: one per chain)");
  sub.add_option("--task", c->task, "mcmc: run only task I (from 0) of --tasks, into STEM-parts/");
  sub.add_option("--sbatch", c->cmd.sbatch, "mcmc: extra sbatch options for the job array");
  sub.add_flag("--submit", c->cmd.submit, "mcmc: submit the job array with sbatch");
  // Adds --seed and --quiet among others. CLI11 throws when a name is registered twice on one
  // subcommand, so the options above must not reuse a name from RunArgs.
  c->args.Add(sub, ctx.program);
  return [c] { return c->Run(); };
}

}  // namespace nuv
