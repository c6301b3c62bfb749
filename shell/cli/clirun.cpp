// PROGRAM run PAR DRR OUT [options]: one run without windows.
#include <CLI/CLI.hpp>
#include <filesystem>

#include "clicommon.h"
#include "clirunoptions.h"
#include "numfmt.h"
#include "outputsinks.h"
#include "runcontroller.h"
#include "sinks.h"

namespace nuv {

namespace {

// The progress bar on a terminal, and the stop a signal asks for: the run ends
// after the current step, as a cancel does in the window.
class HeadlessObserver : public RunReporter {
 public:
  // With `showBar` false, Progress draws nothing, while a signal can still cancel the run.
  HeadlessObserver(std::ostream& err, bool showBar) : bar_(err), show_(showBar) {}
  void Progress(Session&, int percent) override {
    if (show_) bar_.Draw(percent, std::to_string(percent) + "%");
  }
  bool CancelRequested(Session&) override { return StopOnSignals::StopRequested(); }
  void RunEnded(Session&, const std::string&, bool) override { bar_.Finish(); }

 private:
  TerminalBar bar_;
  bool show_;
};

struct RunCommand {
  explicit RunCommand(CliContext& c) : ctx(c) {}
  CliContext& ctx;
  RunArgs args;
  std::string format;
  std::vector<std::string> files;
  CLI::App* sub = nullptr;

  // Returns 0 for a complete run and 1 for one that failed or was stopped; wrong options leave as
  // UsageError or as the status of Prepare.
  int Run() {
    const ProgramInfo& program = ctx.program;
    std::ostream& err = ctx.err;
    Session s(program);
    args.Check(program.variant);
    if (files.size() != 3) throw UsageError{"run needs a parameter file, a driver file and an output file"};
    const std::string &par = files[0], &drr = files[1], &out = files[2];
    // Settled from --format and the output name before any input is read, so a wrong format is
    // reported without waiting for the model.
    const OutputFormat chosen = ChooseOutputFormat(FormatArg(format), out);

    StderrDialogs dialogs(err);
    s.dialogs = &dialogs;
    if (const int status = args.Prepare(s, par, drr, err)) return status;
    s.outFileName = out;
    // AppendOutput has its final value only after Prepare has applied the options. The test stands
    // before the sink is made, so a refused command has not opened the output through it.
    if (chosen != OutputFormat::Out && s.options.current.AppendOutput)
      throw UsageError{"--append works only with the out format (" + out + " is written as " +
                       OutputFormatName(chosen) + ")"};

    // Has to live until MakeRun returns, as the observer asks it for a stop during the run.
    StopOnSignals stop;
    HeadlessObserver observer(err, !args.quiet && IsTerminal(err));
    // One value serves both the description and the run. Were the clock read twice, the
    // description could name a seed that does not repeat the run.
    const uint64_t seed = args.seed.value_or(ClockSeed());
    const std::unique_ptr<RowSink> sink = MakeOutputSink(chosen, s, DescribeRun(s, JoinOptions(args.Given()), seed));
    // MakeRun gets a bare pointer; the sink stays owned here and lives until this method returns.
    const RunResult r = MakeRun(s, &observer, seed, {sink.get()});
    if (const std::string said = RunEndMessage(s, r); !said.empty()) err << said << "\n";
    // Failure is looked at before cancellation, so a failed run is not also reported as stopped by
    // a signal.
    if (!r.ok) {
      if (const std::string kept = RowsKeptMessage(out, r.rows); !kept.empty()) err << kept << "\n";
      return 1;
    }
    if (r.cancelled) {
      err << "Run stopped by a signal after time " << FloatToStr(s.times.RunTime, 5) << "; " << out
          << " keeps the " << r.rows << " rows written.\n";
      return 1;
    }
    if (!args.quiet)
      ctx.out << "Wrote " << r.rows << " rows to " << out << " (" << r.steps << " steps, run time "
              << FloatToStr(s.times.RunTime, 5) << ")\n";
    return 0;
  }
};

}  // namespace

CommandAction AddRunCommand(CLI::App& app, CliContext& ctx) {
  auto cmd = std::make_shared<RunCommand>(ctx);
  cmd->sub = app.add_subcommand("run", "one run without windows");
  cmd->sub->add_option("files", cmd->files, "PAR DRR OUT");
  cmd->args.Add(*cmd->sub, ctx.program);
  cmd->sub->add_option("--format", cmd->format, "out|csv|netcdf: the output file's format");
  return [cmd] { return cmd->Run(); };
}

}  // namespace nuv
