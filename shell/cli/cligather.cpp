// PROGRAM gather OUTDIR: merges the slices of a job array into OUTDIR/summary.csv.
#include <CLI/CLI.hpp>
#include <filesystem>

#include "clicommon.h"
#include "experiments/gather.h"
#include "experiments/slurm.h"

namespace nuv {

namespace {

struct GatherCommand {
  explicit GatherCommand(CliContext& c) : ctx(c) {}
  CliContext& ctx;
  std::string outdir;

  // Returns 0 once no run is missing, even if some runs failed: those are listed but do not change
  // the status. Missing runs give 1 together with the command that submits their tasks again, and
  // an exception gives 1 with its text on `err`.
  int Run() {
    try {
      const exp::GatherResult g = exp::Gather(outdir);
      ctx.out << "Gathered " << g.runs << " runs of " << g.tasks << " tasks into " << g.summary << "\n";
      if (!g.failedRuns.empty()) ctx.out << "Failed runs (" << g.failed << "): " << exp::Ranges(g.failedRuns) << "\n";
      if (g.missingRuns.empty()) return 0;
      ctx.out << "Missing runs (" << g.missingRuns.size() << "): " << exp::Ranges(g.missingRuns) << "\n";
      // The printed command expects the job script in OUTDIR itself. The path goes through
      // ShellQuoted because the line is meant to be pasted into a shell.
      const std::string script = (std::filesystem::path(outdir) / "batch.sbatch").string();
      ctx.out << "Submit only the unfinished tasks again (they skip the runs already recorded):\n"
              << "  sbatch --array=" << exp::Ranges(g.missingTasks) << " " << exp::ShellQuoted(script) << "\n"
              << "then gather again.\n";
      return 1;
    } catch (const std::exception& e) {
      ctx.err << e.what() << "\n";
      return 1;
    }
  }
};

}  // namespace

CommandAction AddGatherCommand(CLI::App& app, CliContext& ctx) {
  // Shared with the returned action, so `outdir` still exists when the parser fills it.
  auto cmd = std::make_shared<GatherCommand>(ctx);
  CLI::App* sub = app.add_subcommand("gather", "merge the slices of a job array into OUTDIR/summary.csv");
  sub->add_option("outdir", cmd->outdir, "OUTDIR")->required();
  return [cmd] { return cmd->Run(); };
}

}  // namespace nuv
