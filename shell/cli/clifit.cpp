// PROGRAM fit PAR DRR --free NAME:LOW:HIGH ... (--observed OBS.csv | --pair DRIVER=COLUMN ...)
//   [run options] [--method M] [--weights sd|none] [--max-runs N] [--seed S] [--jobs J]
//   [--missing V] --out FITTED.par [--report REPORT.csv] [--plot FILE]
#include <CLI/CLI.hpp>
#include <filesystem>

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
  std::string maxRuns, jobs, missing;
  CLI::App* sub = nullptr;

  int Run() {
    const ProgramInfo& program = ctx.program;
    std::ostream& err = ctx.err;
    Session s(program);
    args.Check(program.variant);
    if (files.size() != 2) throw UsageError{"fit needs a parameter file and a driver file"};
    if (cmd.free.empty()) throw UsageError{"fit needs at least one --free NAME:LOW:HIGH"};
    if (!maxRuns.empty()) cmd.maxRuns = static_cast<int>(IntegerArg("--max-runs", maxRuns));
    if (!jobs.empty()) cmd.jobs = static_cast<int>(IntegerArg("--jobs", jobs));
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
  sub.add_option("--method", c->cmd.method, "bobyqa (default), neldermead, sbplx or global");
  sub.add_option("--weights", c->cmd.weights, "sd (1/sd^2 per column, default) or none");
  sub.add_option("--max-runs", c->maxRuns, "largest number of runs of the search (default 1000)");
  sub.add_option("--jobs", c->jobs, "threads for the uncertainty's runs (default: every core)");
  sub.add_option("--out", c->cmd.out, "the fitted parameter file");
  sub.add_option("--report", c->cmd.report, "CSV report with the residuals");
  sub.add_option("--plot", c->cmd.plot, "picture of observations, start and fit (.png, .svg, .pdf)");
  c->args.Add(sub, ctx.program);
  return [c] { return c->Run(); };
}

}  // namespace nuv
