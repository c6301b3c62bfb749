// PROGRAM fit PAR DRR --free NAME:LOW:HIGH ... (--observed OBS.csv | --pair DRIVER=COLUMN ...)
//   [run options] [--method M] [--weights sd|none] [--max-runs N] [--seed S] [--jobs J]
//   [--missing V] [--profile] [mcmc options] --out FITTED.par [--report REPORT.csv] [--plot FILE]
#include <CLI/CLI.hpp>
#include <filesystem>
#include <limits>

#include "clicommon.h"
#include "clirunoptions.h"
#include "fitcommand.h"
#include "numfmt.h"

namespace nuv {

namespace {

struct FitCli {
  explicit FitCli(CliContext& c) : ctx(c) {}
  CliContext& ctx;
  RunArgs args;
  std::vector<std::string> files;
  fit::FitCommand cmd;
  std::string maxRuns, jobs, missing, chains, burnIn, draws;
  CLI::App* sub = nullptr;

  static int Whole(const char* name, const std::string& text, long long low, long long high) {
    const long long v = IntegerArg(name, text);
    if (v > high)
      throw UsageError{std::string(name) + ": " + text + " is too large (at most " + std::to_string(high) + ")"};
    if (v < low)
      throw UsageError{std::string(name) + " must be a whole number from " + std::to_string(low) + " to " +
                       std::to_string(high)};
    return static_cast<int>(v);
  }

  int Run() {
    const ProgramInfo& program = ctx.program;
    std::ostream& err = ctx.err;
    Session s(program);
    args.Check(program.variant);
    if (files.size() != 2) throw UsageError{"fit needs a parameter file and a driver file"};
    if (cmd.free.empty()) throw UsageError{"fit needs at least one --free NAME:LOW:HIGH"};
    if (!maxRuns.empty()) cmd.maxRuns = Whole("--max-runs", maxRuns, 2, 100000000);
    if (!jobs.empty()) {
      const long long v = IntegerArg("--jobs", jobs);
      if (v < 0 || v > fit::kMaxJobs)
        throw UsageError{"--jobs must be a whole number from 0 (every core) to " + std::to_string(fit::kMaxJobs)};
      cmd.jobs = static_cast<int>(v);
    }
    if (!chains.empty()) cmd.chains = Whole("--chains", chains, 2, fit::kMaxJobs);
    if (!burnIn.empty()) cmd.burnIn = Whole("--burn-in", burnIn, 0, 100000000);
    if (!draws.empty()) cmd.draws = Whole("--draws", draws, 4, 100000000);
    if (missing == "none") cmd.missing.reset();
    else if (!missing.empty()) cmd.missing = NumberArg("--missing", missing);
    const std::string &par = files[0], &drr = files[1];

    StderrDialogs dialogs(err);
    s.dialogs = &dialogs;
    if (const int status = args.Prepare(s, par, drr, err)) return status;
    cmd.par = par;
    cmd.seed = args.seed.value_or(1);
    cmd.quiet = args.quiet;
    cmd.progress = IsTerminal(err);
    cmd.plotWriter = ctx.plot;
    // SIGINT and SIGTERM stop the fit within a step of the run under way.
    StopOnSignals stop;
    cmd.stop = [] { return StopOnSignals::StopRequested(); };
    return fit::RunFitCommand(s, cmd, ctx.out, err);
  }
};

}  // namespace

CommandAction AddFitCommand(CLI::App& app, CliContext& ctx) {
  auto c = std::make_shared<FitCli>(ctx);
  c->sub = app.add_subcommand("fit", "fit parameters to observed series");
  CLI::App& sub = *c->sub;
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
  sub.add_option("--samples", c->cmd.samples, "mcmc: CSV of every draw after the burn-in");
  c->args.Add(sub, ctx.program);
  return [c] { return c->Run(); };
}

}  // namespace nuv
