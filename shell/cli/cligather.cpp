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

  int Run() {
    try {
      const exp::GatherResult g = exp::Gather(outdir);
      ctx.out << "Gathered " << g.runs << " runs of " << g.tasks << " tasks into " << g.summary << "\n";
      if (!g.failedRuns.empty()) ctx.out << "Failed runs (" << g.failed << "): " << exp::Ranges(g.failedRuns) << "\n";
      if (g.missingRuns.empty()) return 0;
      ctx.out << "Missing runs (" << g.missingRuns.size() << "): " << exp::Ranges(g.missingRuns) << "\n";
      // A job array written by batch --slurm is resubmitted; tasks started by
      // hand are started again the same way.
      const std::string script = (std::filesystem::path(outdir) / "batch.sbatch").string();
      if (std::filesystem::is_regular_file(script)) {
        ctx.out << "Submit only the unfinished tasks again (they skip the runs already recorded):\n"
                << "  sbatch --array=" << exp::Ranges(g.missingTasks) << " " << exp::ShellQuoted(script) << "\n"
                << "then gather again.\n";
        return 1;
      }
      const std::string design = (std::filesystem::path(outdir) / "design.csv").string();
      ctx.out << "Run only the unfinished tasks again (they skip the runs already recorded), with the parameter and "
                 "driver files and run options of the first time:\n";
      for (long t : g.missingTasks)
        ctx.out << "  " << ctx.program.name << " batch " << exp::ShellQuoted(design) << " PAR DRR "
                << exp::ShellQuoted(outdir) << " --task " << t << " --tasks " << g.tasks << " --resume\n";
      ctx.out << "then gather again.\n";
      return 1;
    } catch (const std::exception& e) {
      ctx.err << e.what() << "\n";
      return 1;
    }
  }
};

}  // namespace

CommandAction AddGatherCommand(CLI::App& app, CliContext& ctx) {
  auto cmd = std::make_shared<GatherCommand>(ctx);
  CLI::App* sub = app.add_subcommand("gather", "merge the slices of a job array into OUTDIR/summary.csv");
  sub->add_option("outdir", cmd->outdir, "OUTDIR")->required();
  return [cmd] { return cmd->Run(); };
}

}  // namespace nuv
