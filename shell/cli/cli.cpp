/*
 * Turns an argument list into one subcommand's action and an exit status. IsCommandLine looks at
 * the first argument to tell a command from file names for the window. RunCommandLine answers a
 * leading help or version flag itself, then lets each entry of kCommands register with a CLI11 app
 * and return an action. After a successful parse the action of the chosen subcommand runs and its
 * result is returned. Parse errors and UsageError both end as a message with a usage hint on the
 * error stream and status 2.
 */
#include "cli.h"

#include <CLI/CLI.hpp>
#include <sstream>

#include "clicommon.h"
#include "outputfile.h"
#include "session.h"

namespace nuv {

namespace {

// The subcommands, in the order the usage lists them. A new subcommand adds
// its registration here.
struct CommandEntry {
  const char* name;
  AddCommand add;
};
// IsCommandLine matches these names and RunCommandLine looks the registered subcommand up by them,
// so each must equal the name its registration function gives CLI11; an unknown one makes
// get_subcommand throw, outside the try.
const CommandEntry kCommands[] = {
    {"run", AddRunCommand},         {"design", AddDesignCommand},   {"batch", AddBatchCommand},
    {"analyse", AddAnalyseCommand}, {"gather", AddGatherCommand},
    {"fit", AddFitCommand},
};

// The option a CLI11 message starts with ("--stop: 1 required TEXT missing").
std::string LeadingOption(const std::string& what) {
  const size_t colon = what.find(':');
  return colon == std::string::npos ? what : what.substr(0, colon);
}

// CLI11's parse errors in the words of this command line.
std::string ParseMessage(const CLI::ParseError& e, const std::vector<std::string>& args) {
  if (dynamic_cast<const CLI::ExtrasError*>(&e)) {
    // Extras are arguments CLI11 could not place. The first one after the subcommand that begins
    // with a dash and occurs in the message is named, so "run a b c --foo" gives "unknown option
    // --foo"; a stray file name or a lone dash keeps CLI11's own text.
    for (size_t i = 1; i < args.size(); ++i)
      if (e.what() != nullptr && std::string(e.what()).find(args[i]) != std::string::npos &&
          args[i].size() > 1 && args[i][0] == '-')
        return "unknown option " + args[i];
    return e.what();
  }
  // From "--stop: 1 required TEXT missing" this makes "--stop needs a value".
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e)) return LeadingOption(e.what()) + " needs a value";
  return e.what();
}

}  // namespace

std::string Usage(const ProgramInfo& p) {
  const ShellVariant& v = p.variant;
  // The text is written by hand, not derived from CLI11, so it must be changed together with the
  // options the subcommands register.
  std::ostringstream u;
  u << "Usage:\n"
    << "  " << p.name << "                      opens the window\n"
    << "  " << p.name << " PAR DRR OUT          opens the window with these files\n"
    << "  " << p.name << " run PAR DRR OUT [options]\n"
    << "  " << p.name << " design --method grid|lhs|sobol|morris --ranges RANGES.csv --n N [--seed S] [--out DESIGN.csv]\n"
    << "  " << p.name << " batch DESIGN.csv PAR DRR OUTDIR [run options] [--jobs J] ... (batch --help)\n"
    << "  " << p.name << " analyse --method morris|sobol DESIGN.csv OUTDIR/summary.csv [--out FILE] [--plot FILE]\n"
    << "  " << p.name << " gather OUTDIR\n"
    << "  " << p.name << " fit PAR DRR --free NAME:LOW:HIGH ... (--observed OBS.csv | --pair DRIVER=COLUMN ...)\n"
    << "      [run options] [--method bobyqa|neldermead|sbplx|global|mcmc] [--weights sd|none] [--max-runs N]\n"
    << "      [--seed S] [--jobs J] [--profile] [--quiet] --out FITTED.par [--report REPORT.csv] [--plot FILE.png|.svg|.pdf]\n"
    << "      (" << p.name << " fit --help lists them)\n"
    << "  " << p.name << " --help | --version\n\n"
    << "Options of run:\n"
    << "  --start N             start time (default " << v.startTime << ")\n"
    << "  --stop N              stop time (default 2)\n"
    << "  --time-step H         integrator time step (default 1)\n";
  if (v.runLoop == RunLoop::Full) {
    u << "  --discrete-step D     discrete time step (default: the time step)\n"
      << "  --error-mult M        error multiplier (default 1)\n"
      << "  --output-step K       output interval (default: the time step)\n"
      << "  --output-offset O     no interval output before this time\n"
      << "  --end-only            output at the end of the run only\n";
    if (v.yearlyOutput) u << "  --yearly DAY          output once a year, on this day of the year\n";
    u << "  --append              append to the output file\n"
      << "  --repeat-drivers P    repeat the drivers every P time units\n"
      << "  --reset-every R       reset the reset-marked states every R time units\n"
      << "  --hold                hold the hold-marked states constant\n"
      << "  --steady-state PCT    stop at steady state: largest change in percent\n"
      << "  --check-every T       interval between steady-state checks\n";
  }
  if (const auto limits = SpeciesLimits(p))
    u << "  --species N           number of species, " << SpeciesRange(*limits) << " (default " << limits->first << ")\n";
  u << "  --max-output MB       largest output a run may write (default 4000; 0: no limit,\n"
    << "                        nor a check of the free disk space)\n"
    << "  --seed N              seed of the random generator (default: the clock)\n"
    << "  --format F            the output file's format: out (fixed-width text), csv or\n"
    << "                        netcdf (default: netcdf for a name ending in .nc, csv for\n"
    << "                        .csv, else out)\n"
    << "  --quiet               no progress bar\n\n"
    << "Exit status: 0 success, 1 the run failed, 2 usage error.\n";
  return u.str();
}

bool IsCommandLine(const std::vector<std::string>& args) {
  if (args.empty()) return false;
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "--version") return true;
  // Anything else, such as the three file names PAR DRR OUT, is left to the window.
  for (const CommandEntry& c : kCommands)
    if (args[0] == c.name) return true;
  return false;
}

int RunCommandLine(const std::vector<std::string>& args, const ProgramInfo& program,
                   std::ostream& out, std::ostream& err, PlotWriter plot) {
  // Without arguments the usage is printed too, but as a mistake: status 2 instead of 0.
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    out << Usage(program);
    return args.empty() ? 2 : 0;
  }
  if (args[0] == "--version") {
    Session s(program);
    s.Define();
    out << program.name << " " << program.version << " (model " << s.md.ModelDef.modelname << " "
        << s.md.ModelDef.versionnumber << ")\n";
    return 0;
  }
  if (!IsCommandLine(args)) {
    err << program.name << ": unknown command " << args[0] << "\n\n" << Usage(program);
    return 2;
  }

  IgnoreFileSizeSignal();  // a write over the file-size limit fails with a message instead
  CliContext ctx{program, out, err, std::move(plot)};
  CLI::App app(program.name, program.name);
  // Takes away the app's own help flag; a leading --help was answered above, and each subcommand
  // gets its flag in the loop below.
  app.set_help_flag();
  app.require_subcommand(1, 1);
  std::vector<std::pair<CLI::App*, CommandAction>> actions;
  for (const CommandEntry& c : kCommands) {
    CommandAction action = c.add(app, ctx);
    CLI::App* sub = app.get_subcommand(c.name);
    sub->set_help_flag("-h,--help", "this help");
    actions.emplace_back(sub, std::move(action));
  }
  // After a mistake: run shows its usage, the other subcommands point to their help.
  auto usage = [&]() -> std::string {
    // A subcommand already counts as parsed when the parse fails inside it, so a bad option of
    // batch leads to the hint for "batch --help". When none was reached, the full usage is given
    // as for run.
    for (auto& [sub, action] : actions)
      if (sub->parsed() && sub->get_name() != "run")
        return "Try: " + program.name + " " + sub->get_name() + " --help\n";
    return Usage(program);
  };
  try {
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app.parse(reversed);
    // The action runs inside the try, so a UsageError it throws is reported like a parse error.
    for (auto& [sub, action] : actions)
      if (sub->parsed()) return action();
  } catch (const CLI::CallForHelp&) {
    // run keeps its own usage text; the other subcommands list their options.
    const CLI::App* run = app.get_subcommand("run");
    // CallForHelp is itself a ParseError, so its handler must stand first or asking for help would
    // end with status 2. CLI11's app.help() passes on to the help of the parsed subcommand.
    out << (run->parsed() ? Usage(program) : app.help());
    return 0;
  } catch (const CLI::ParseError& e) {
    err << program.name << ": " << ParseMessage(e, args) << "\n\n" << usage();
    return 2;
  } catch (const UsageError& e) {
    err << program.name << ": " << e.message << "\n\n" << usage();
    return 2;
  }
  // A fallback only: require_subcommand(1, 1) makes CLI11 throw when no subcommand is given.
  return 2;
}

}  // namespace nuv
