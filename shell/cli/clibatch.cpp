// PROGRAM batch DESIGN.csv PAR DRR OUTDIR [run options] [--jobs J] [--at T1,T2,...]
//   [--columns NAMES|states] [--keep-outputs] [--replicates R] [--resume]
//   [--task I --tasks N] [--slurm [--sbatch "OPTIONS"] [--submit]]
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <thread>

#include "clicommon.h"
#include "outputsinks.h"
#include "clirunoptions.h"
#include "experiments/batch.h"
#include "experiments/batchdef.h"
#include "experiments/csv.h"
#include "experiments/ranges.h"
#include "experiments/slurm.h"
#include "runcontroller.h"

namespace nuv {

namespace fs = std::filesystem;

namespace {

// Rounds to the nearest second and shows hours only when there are some: 59.6 gives "1:00" and
// 3725.4 gives "1:02:05".
std::string Clock(double seconds) {
  const long s = static_cast<long>(seconds + 0.5);
  char buf[32];
  if (s >= 3600) std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
  return buf;
}

// Turns the options of batch into settings and then takes one of two ways: runs the batch in this
// process, or writes a Slurm job array whose tasks call this same subcommand again. Both ways pass
// the same checks first, so mistakes show before any run starts or any script is written.
struct BatchCommand {
  explicit BatchCommand(CliContext& c) : ctx(c) {}
  CliContext& ctx;
  RunArgs args;
  std::vector<std::string> files;
  std::string jobs, at, columns, replicates, task, tasks, sbatch, format;
  bool keep = false, resume = false, slurm = false, submit = false;
  CLI::App* sub = nullptr;

  bool Given(const char* name) const { return sub->count(name) > 0; }

  // The bounds are inclusive and are tested on the long long, before the value is narrowed to
  // long.
  long Whole(const char* name, const std::string& text, long low, long high) const {
    const long long v = IntegerArg(name, text);
    if (v < low || v > high)
      throw UsageError{std::string(name) + " must be a whole number from " + std::to_string(low) + " to " +
                       std::to_string(high)};
    return static_cast<long>(v);
  }

  // Builds the settings and throws UsageError for options that do not fit together. The callbacks
  // it stores point at this object's args, so the settings must not outlive the command.
  exp::BatchSettings Settings() {
    const ProgramInfo& program = ctx.program;
    args.Check(program.variant);
    if (files.size() != 4)
      throw UsageError{"batch needs a design file, a parameter file, a driver file and an output folder"};
    for (const std::string& f : files)
      if (f.find_first_of("\n\r") != std::string::npos) throw UsageError{"a file name must not hold a line end"};
    exp::BatchSettings s;
    s.program = program;
    s.par = files[1];
    s.drr = files[2];
    s.outdir = files[3];
    s.designFile = files[0];
    const RunArgs* run = &args;
    // Two hooks are needed because the species choice has to reach a session before Define and the
    // other run options after it; CheckRunOptions follows the same order.
    s.beforeDefine = [run](Session& session) { run->ApplySpecies(session); };
    s.configure = [run](Session& session) { run->Apply(session); };
    // hardware_concurrency may return 0 when the number of cores is unknown; one worker is then
    // the default.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    s.jobs = Given("--jobs") ? static_cast<int>(Whole("--jobs", jobs, 1, 1024)) : static_cast<int>(cores);
    if (Given("--at")) {
      std::stringstream list(at);
      std::string t;
      while (std::getline(list, t, ',')) s.at.push_back(NumberArg("--at", t));
      if (s.at.empty()) throw UsageError{"--at needs at least one time"};
    }
    if (Given("--columns")) {
      std::stringstream list(columns);
      std::string c;
      // Empty pieces are dropped, so "A,,B" names two columns.
      while (std::getline(list, c, ','))
        if (!c.empty()) s.columns.push_back(c);
    }
    s.keepOutputs = keep;
    if (Given("--format")) {
      if (!keep) throw UsageError{"--format goes with --keep-outputs (without it no run writes a file)"};
      s.outputFormat = *FormatArg(format);
      const std::vector<std::string> given = args.Given();
      if (s.outputFormat != OutputFormat::Out && std::find(given.begin(), given.end(), "--append") != given.end())
        throw UsageError{"--append works only with the out format"};
    }
    s.runOptions = JoinOptions(args.Given());
    if (Given("--replicates")) {
      if (!program.variant.seededRuns) throw UsageError{"--replicates is not available in this program"};
      s.replicates = Whole("--replicates", replicates, 1, 1000000);
    }
    // seedChosen keeps apart a seed the user gave and one from the clock: Slurm may replace only
    // the latter with the seed recorded in the output folder.
    s.seed = args.seed.value_or(ClockSeed());
    s.seedChosen = args.seed.has_value();
    s.resume = resume;
    // A slice number needs the number of slices. The reverse holds only without --slurm, where
    // --tasks alone would not say which slice to run; with --slurm it sets the size of the array.
    if (Given("--task") ? !Given("--tasks") : Given("--tasks") && !slurm)
      throw UsageError{"--task and --tasks go together"};
    // --tasks is read first because it bounds --task: with 8 tasks the slices run from 0 to 7.
    if (Given("--tasks")) s.tasks = static_cast<int>(Whole("--tasks", tasks, 1, 100000));
    if (Given("--task")) s.task = static_cast<int>(Whole("--task", task, 0, s.tasks - 1));
    if ((Given("--sbatch") || submit) && !slurm) throw UsageError{"--sbatch and --submit go with --slurm"};
    return s;
  }

  // Writes the job array script and, with --submit, hands it to sbatch; no model run happens in
  // this process. It works on a copy of the settings because the seed may change.
  int Slurm(const exp::BatchSettings& settings, const exp::Design& d) {
    if (Given("--task")) throw UsageError{"--slurm writes the tasks itself: leave out --task"};
    exp::BatchSettings s = settings;
    // A job array written again for the same folder keeps the seed its runs have.
    if (!s.seedChosen) s.seed = exp::RecordedSeed(s.outdir).value_or(s.seed);
    const std::vector<std::string> extra = exp::SplitOptions(sbatch);
    // Without --tasks there is one task per design row, up to 16: 5 rows give 5 tasks, 500 rows
    // give 16.
    const int tasks = Given("--tasks") ? s.tasks : static_cast<int>(std::min<size_t>(d.values.size(), 16));
    exp::SummaryHeader(s, d);  // refuses unknown columns now rather than in every task
    // Paths become absolute so that the tasks find the files whatever folder they start in.
    auto abs = [](const std::string& f) { return fs::absolute(f).lexically_normal().string(); };
    exp::JobArray a;
    a.jobName = ctx.program.name + "-batch";
    a.tasks = tasks;
    a.sbatchOptions = extra;
    // On Linux this link names the running executable, so the tasks start the same program without
    // a search through PATH.
    a.command = {fs::read_symlink("/proc/self/exe").string(), "batch", abs(files[0]), abs(s.par), abs(s.drr),
                 abs(s.outdir)};
    for (const std::string& w : args.Given()) a.command.push_back(w);
    // All tasks get one fixed seed; left to themselves, they would each take their own from the
    // clock. One thread per task keeps the parallel work in the array, and --resume lets a task
    // that is started again skip what is already recorded.
    a.command.insert(a.command.end(), {"--seed", std::to_string(s.seed), "--jobs", "1", "--quiet", "--resume"});
    // The text goes on as the user typed it, not rebuilt from the parsed numbers, so no digit is
    // lost.
    if (Given("--at")) a.command.insert(a.command.end(), {"--at", at});
    if (Given("--columns")) a.command.insert(a.command.end(), {"--columns", columns});
    if (keep) a.command.push_back("--keep-outputs");
    if (Given("--format")) a.command.insert(a.command.end(), {"--format", OutputFormatName(s.outputFormat)});
    if (s.replicates > 1) a.command.insert(a.command.end(), {"--replicates", std::to_string(s.replicates)});
    const std::string script = (fs::path(s.outdir) / "batch.sbatch").string();
    std::string text;
    try {
      // The folder's own '%' are doubled so that only %A and %a are patterns.
      a.logPattern = exp::SlurmFilePattern(abs((fs::path(s.outdir) / "parts").string())) + "/slurm-%A_%a.log";
      text = exp::SbatchScript(a);
    } catch (const Exception& e) {
      throw UsageError{e.what()};
    }
    // Slurm does not create the folder of its log files, so parts has to exist before the script
    // is submitted. The call creates the output folder as well when needed.
    fs::create_directories(fs::path(s.outdir) / "parts");
    exp::WriteFileAtomically(script, text);
    fs::permissions(script, fs::perms::owner_exec | fs::perms::group_exec, fs::perm_options::add);
    ctx.out << "Wrote " << script << ": a job array of " << tasks << " tasks over " << d.values.size() << " runs.\n";
    if (!submit) {
      ctx.out << "Submit it with: sbatch " << exp::ShellQuoted(script) << "\n";
      return 0;
    }
    const std::string job = exp::SubmitScript(script);
    ctx.out << "Submitted job " << job << ". When its tasks are done: " << ctx.program.name << " gather "
            << exp::ShellQuoted(s.outdir) << "\n";
    return 0;
  }

  int Run() {
    exp::BatchSettings s = Settings();
    try {
      const exp::Design d = exp::ReadDesign(files[0]);
      if (!fs::exists(s.par)) throw Exception("Cannot open parameter file " + s.par + ": file does not exist.");
      if (!fs::exists(s.drr)) throw Exception(std::string(kDriverFileMissing) + " (" + s.drr + ")");
      CheckRunOptions(s, d);
      if (slurm) return Slurm(s, d);

      // The handlers stay in place until the end of this try block. They go in after the checks
      // and the Slurm branch, so only a batch run here turns a signal into an orderly stop.
      StopOnSignals stop;
      s.stopRequested = [] { return StopOnSignals::StopRequested(); };
      TerminalBar bar(ctx.err);
      if (!args.quiet && IsTerminal(ctx.err))
        s.progress = [&bar](long done, long total, double left) {
          // Whole percent, rounded down: 37 of 120 runs give 30. The max avoids a division by zero
          // when there are no runs.
          bar.Draw(static_cast<int>(done * 100 / std::max(total, 1L)),
                   std::to_string(done) + "/" + std::to_string(total) + " runs, " + Clock(left) + " left");
        };
      const exp::BatchResult r = exp::RunBatch(d, s);
      // Ends the bar's line first, so the messages below start on a line of their own.
      bar.Finish();
      if (r.stopped) {
        ctx.err << "Batch stopped: " << r.ok + r.failed + r.skipped << " of " << r.total << " runs recorded in "
                << r.summary << "; --resume goes on from there.\n";
        return 1;
      }
      if (!args.quiet)
        ctx.out << r.ok << " runs ok, " << r.failed << " failed" << (r.skipped ? ", " + std::to_string(r.skipped) + " recorded before" : "")
                << "; summary in " << r.summary << "\n";
      return 0;
    } catch (const UsageError&) {
      // A UsageError from the checks inside this block must reach the caller for exit status 2,
      // not be reported here as a failed run.
      throw;
    } catch (const std::exception& e) {
      ctx.err << e.what() << "\n";
      return 1;
    }
  }

  // The run options, checked once on the base files before any run: a mistake
  // there is a usage error, not a thousand failed runs.
  void CheckRunOptions(const exp::BatchSettings& s, const exp::Design& d) {
    // The probe session is thrown away afterwards. Its steps keep the order species, Define, run
    // options; the row check comes last because it has to see the session with those options
    // applied.
    Session probe(ctx.program);
    if (s.beforeDefine) s.beforeDefine(probe);
    probe.Define();
    args.Apply(probe);
    // Every design column a parameter of the model, none named twice: else
    // every run would fail, or take the second of two values.
    exp::DesignParameterIndices(d.parameters, probe.md, files[0]);
    exp::RequireRowsAt(probe, s.at);
  }
};

}  // namespace

// Registers the options on members of a shared BatchCommand that the returned action keeps alive.
// The four files are not marked as required here; Settings counts them and gives its own message.
CommandAction AddBatchCommand(CLI::App& app, CliContext& ctx) {
  auto cmd = std::make_shared<BatchCommand>(ctx);
  CLI::App* sub = cmd->sub = app.add_subcommand("batch", "one run per design row, on every core or a Slurm cluster");
  sub->add_option("files", cmd->files, "DESIGN.csv PAR DRR OUTDIR");
  cmd->args.Add(*sub, ctx.program);
  sub->add_option("--jobs", cmd->jobs, "worker threads (default: every core)");
  sub->add_option("--at", cmd->at, "T1,T2,...: record the outputs at these times (default: the end of the run)");
  sub->add_option("--columns", cmd->columns, "NAMES (comma-separated) or states (default)");
  sub->add_flag("--keep-outputs", cmd->keep, "keep each run's output file in OUTDIR/runs");
  sub->add_option("--format", cmd->format, "out|csv|netcdf: the format of the kept output files (default out)");
  sub->add_option("--replicates", cmd->replicates, "programs with seeded runs: runs per row, seeds base, base+1, ...");
  sub->add_flag("--resume", cmd->resume, "skip the runs OUTDIR already records");
  sub->add_option("--task", cmd->task, "run only slice I (0-based) of N, into OUTDIR/parts");
  sub->add_option("--tasks", cmd->tasks, "number of slices");
  sub->add_flag("--slurm", cmd->slurm, "write OUTDIR/batch.sbatch, a Slurm job array of the slices");
  sub->add_option("--sbatch", cmd->sbatch, "extra sbatch options for the job array");
  sub->add_flag("--submit", cmd->submit, "submit the job array with sbatch");
  return [cmd] { return cmd->Run(); };
}

}  // namespace nuv
