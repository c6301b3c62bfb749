/*
 * Runs the model without a window: prints the help or the version, or carries out one run from a
 * parameter, a driver and an output file. Parse turns the words into Options, the session is
 * defined and reads the parameter file, and only then does Apply lay the options over it, before
 * MakeRun does the run. Wrong usage travels as a UsageError and ends in status 2; a failed read or
 * run ends in status 1. Results go to out, while messages and progress go to err.
 */
#include "cli.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>

#include "numfmt.h"
#include "runcontroller.h"
#include "session.h"
#include "stepchecks.h"

namespace nuv {

namespace {

// Not derived from std::exception, so a handler for that type does not catch it; Parse and Apply
// must be called where UsageError is caught by name. The message lacks the program's name, which
// the handler adds.
struct UsageError {
  std::string message;
};

// Messages of the core go to stderr; questions are answered No.
class StderrDialogs : public Dialogs {
 public:
  explicit StderrDialogs(std::ostream& err) : err_(err) {}
  // Returns at once, so a question can never hold up a run that nobody is watching.
  Answer Message(const std::string& text, MsgType, MsgButtons buttons) override {
    err_ << text << "\n";
    return buttons == MsgButtons::Ok ? Answer::Ok : Answer::No;
  }

 private:
  std::ostream& err_;
};

// A text progress bar on a terminal.
class TerminalProgress : public RunReporter {
 public:
  explicit TerminalProgress(std::ostream& err) : err_(err) {}
  void Progress(Session&, int percent) override {
    // Redraws only when the whole percent changes, which keeps frequent reports from flooding the
    // terminal.
    if (percent == last_) return;
    last_ = percent;
    // The bar is 50 characters wide, two percent each: 37 gives 18 marks and 32 spaces. The clamp
    // keeps both string lengths from going negative; the number printed after the bar is not
    // clamped.
    const int filled = std::clamp(percent, 0, 100) / 2;
    err_ << "\r[" << std::string(static_cast<size_t>(filled), '#')
         << std::string(static_cast<size_t>(50 - filled), ' ') << "] " << percent << "%" << std::flush;
  }
  void RunEnded(Session&, const std::string&, bool) override {
    // Leaves the bar's line, but only if a bar was ever drawn.
    if (last_ >= 0) err_ << "\n";
  }

 private:
  std::ostream& err_;
  // Matches no real percentage, so a first report of 0 is drawn too.
  int last_ = -1;
};

// An empty optional means the option was not given, which Apply must tell apart from any value, 0
// included.
struct Options {
  std::string par, drr, out;
  std::optional<double> start, stop, timeStep, discreteStep, outputStep, outputOffset, yearly,
      steadyPercent, maxOutputMB;
  std::optional<long long> errorMult, repeat, reset, checkEvery, species;
  std::optional<uint64_t> seed;
  bool endOnly = false, append = false, hold = false, quiet = false;
};

double NumberArg(const std::string& option, const std::string& text) {
  double v;
  if (!TryStrToFloat(text, v)) throw UsageError{option + ": '" + text + "' is not a number"};
  return v;
}

// The whole text must be used up: 12x stops at the x, an empty text has no digits, and a number
// too large for long long sets ec; all three are usage errors. Negative numbers pass, so callers
// check the range.
long long IntegerArg(const std::string& option, const std::string& text) {
  long long v = 0;
  const char* b = text.data();
  const char* e = b + text.size();
  auto [p, ec] = std::from_chars(b, e, v);
  if (ec != std::errc() || p != e) throw UsageError{option + ": '" + text + "' is not a whole number"};
  return v;
}

Options Parse(const std::vector<std::string>& args, const ShellVariant& v) {
  Options o;
  std::vector<std::string> files;
  // Starts at 1 because args[0] is the word run.
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next word whatever it looks like, so a negative number can be a value. It moves i
    // on, but a stays bound to the option's own word, so later error messages still name the
    // option.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw UsageError{a + " needs a value"};
      return args[++i];
    };
    // Called before value(), so an option this program lacks is reported as such even when its
    // value is missing too.
    auto lacks = [&](bool missing) {
      if (missing) throw UsageError{a + " is not available in this program"};
    };
    const bool sp = v.runLoop == RunLoop::Simple;
    if (a == "--start") o.start = NumberArg(a, value());
    else if (a == "--stop") o.stop = NumberArg(a, value());
    else if (a == "--time-step") o.timeStep = NumberArg(a, value());
    else if (a == "--discrete-step") { lacks(sp); o.discreteStep = NumberArg(a, value()); }
    else if (a == "--error-mult") { lacks(sp); o.errorMult = IntegerArg(a, value()); }
    else if (a == "--output-step") { lacks(sp); o.outputStep = NumberArg(a, value()); }
    else if (a == "--output-offset") { lacks(sp); o.outputOffset = NumberArg(a, value()); }
    else if (a == "--end-only") { lacks(sp); o.endOnly = true; }
    else if (a == "--yearly") { lacks(!v.yearlyOutput); o.yearly = NumberArg(a, value()); }
    else if (a == "--append") { lacks(sp); o.append = true; }
    else if (a == "--repeat-drivers") { lacks(!v.specialRuns); o.repeat = IntegerArg(a, value()); }
    else if (a == "--reset-every") { lacks(!v.specialRuns); o.reset = IntegerArg(a, value()); }
    else if (a == "--hold") { lacks(!v.specialRuns); o.hold = true; }
    else if (a == "--steady-state") { lacks(!v.specialRuns); o.steadyPercent = NumberArg(a, value()); }
    else if (a == "--check-every") { lacks(!v.specialRuns); o.checkEvery = IntegerArg(a, value()); }
    else if (a == "--species") { lacks(!sp); o.species = IntegerArg(a, value()); }
    else if (a == "--seed") {
      // Read as a signed number so that a minus sign gets its own message; the largest seed
      // accepted is therefore that of long long.
      const long long s = IntegerArg(a, value());
      if (s < 0) throw UsageError{"--seed must not be negative"};
      o.seed = static_cast<uint64_t>(s);
    } else if (a == "--max-output") o.maxOutputMB = NumberArg(a, value());
    else if (a == "--quiet") o.quiet = true;
    else if (a.size() > 1 && a[0] == '-' && a[1] == '-') throw UsageError{"unknown option " + a};
    else files.push_back(a);
  }
  // Everything that does not begin with two dashes was taken as a file, so files and options may
  // be mixed and only the order of the files counts.
  if (files.size() != 3) throw UsageError{"run needs a parameter file, a driver file and an output file"};
  o.par = files[0];
  o.drr = files[1];
  o.out = files[2];
  return o;
}

// Run settings from the options, checked as the options dialog checks them.
void Apply(const Options& o, Session& s) {
  RunTimes& t = s.times;
  if (o.start) t.StartTime = *o.start;
  if (o.stop) t.StopTime = *o.stop;
  // Checks the times in the session even when neither option was given. NaN is refused as well,
  // since it never equals its own floor.
  for (const auto& [name, value] : {std::pair{"--start", t.StartTime}, std::pair{"--stop", t.StopTime}})
    if (value < 0 || value != std::floor(value) || value > 9999999)
      throw UsageError{std::string(name) + " must be a whole number from 0 to 9999999"};
  if (!(t.StopTime > t.StartTime)) throw UsageError{"the stop time must be greater than the start time"};
  // The present time follows the start time just checked, so the run does not begin at an older
  // value.
  t.PresentTime = t.StartTime;

  TRunOptions& r = s.options.current;
  // Without the option the session's own time step stands. The negated comparison below also
  // refuses NaN.
  const double h = o.timeStep.value_or(r.TimeStep);
  if (!(h > 0)) throw UsageError{"--time-step must be greater than 0"};
  if (s.variant.runLoop == RunLoop::Simple) {
    if (h >= t.StopTime) throw UsageError{"Time Step must be less than Stop Time. Please reenter."};
    r.TimeStep = h;
    return;
  }
  r.TimeStep = h;
  const double length = t.StopTime - t.StartTime;
  try {
    // Discrete and output step fall back to the time step, not to their earlier values: a time
    // step of 0.5 alone sets all three to 0.5. Only a step given by option is checked against the
    // time step and the run's length.
    r.DiscreteStep = o.discreteStep.value_or(h);
    if (o.discreteStep) CheckDiscreteStep(r.DiscreteStep, h, length);
    r.OutputTimeStep = o.outputStep.value_or(h);
    if (o.outputStep) CheckOutputStep(r.OutputTimeStep, h, length);
  } catch (const EStepError& e) {
    // Turned into a usage error, so a bad step ends in status 2 like any other bad option.
    throw UsageError{e.what()};
  }
  if (o.outputOffset) {
    if (*o.outputOffset != std::floor(*o.outputOffset))
      throw UsageError{"Invalid output offset. --output-offset must be a whole number"};
    try {
      CheckOutputOffset(*o.outputOffset, t.StopTime);
    } catch (const Exception& e) {
      throw UsageError{std::string("Invalid output offset. ") + e.what()};
    }
    r.OutputOffset = *o.outputOffset;
  }
  if (o.errorMult) r.ErrorMult = static_cast<int32_t>(*o.errorMult);
  // Assigned whether or not the option was given: leaving it out switches the setting off,
  // whatever the session held. Append and hold below work the same way.
  r.OutEndOfRunOnly = o.endOnly;
  if (o.yearly) {
    r.OutputAnnual = true;
    r.OutputDayOfYear = *o.yearly;
  }
  r.AppendOutput = o.append;
  // The fields are 32 bits wide, so the range is checked before the cast: 0, negative numbers and
  // anything above 2147483647 are refused.
  auto period = [](long long p, const char* name) {
    if (p <= 0 || p > INT32_MAX) throw UsageError{std::string(name) + " must be a whole number greater than 0"};
    return static_cast<int32_t>(p);
  };
  if (o.repeat) {
    r.RepeatDrivers = true;
    r.RepeatDriveTime = period(*o.repeat, "--repeat-drivers");
  }
  if (o.reset) {
    r.ResetStates = true;
    r.ResetStateTime = period(*o.reset, "--reset-every");
  }
  r.HoldStatesConstant = o.hold;
  // This option and the check interval are only valid together; each of the two blocks refuses to
  // go on without the other.
  if (o.steadyPercent) {
    if (!o.checkEvery) throw UsageError{"--steady-state needs --check-every"};
    r.RunToSS = true;
    // Percent to fraction: 5 becomes 0.05.
    r.SSCriteria = *o.steadyPercent / 100;
  }
  if (o.checkEvery) {
    if (!o.steadyPercent) throw UsageError{"--check-every needs --steady-state"};
    r.SSTime = period(*o.checkEvery, "--check-every");
  }
  // Derived from the four flags as they now stand in the session, so it has to come after all of
  // them are set.
  r.NormalRun = !(r.RepeatDrivers || r.ResetStates || r.HoldStatesConstant || r.RunToSS);
  if (o.maxOutputMB) {
    // The negated comparison catches NaN, and isfinite catches infinity.
    if (!(*o.maxOutputMB >= 0) || !std::isfinite(*o.maxOutputMB))
      throw UsageError{"--max-output must be a number of megabytes, 0 or more"};
    // Megabytes to bytes: 4000 becomes 4e9.
    s.OutputLimit = *o.maxOutputMB * 1e6;
  }
}

// Compares addresses, since an ostream cannot be asked for its descriptor: any stream other than
// std::cerr itself counts as no terminal.
bool IsTerminal(std::ostream& err) {
  return &err == &std::cerr && isatty(fileno(stderr));
}

}  // namespace

// Only the default start time comes from the variant. The other defaults are plain text here and
// must be changed by hand along with the real ones.
std::string Usage(const ProgramInfo& p) {
  const ShellVariant& v = p.variant;
  std::ostringstream u;
  u << "Usage:\n"
    << "  " << p.name << "                      opens the window\n"
    << "  " << p.name << " PAR DRR OUT          opens the window with these files\n"
    << "  " << p.name << " run PAR DRR OUT [options]\n"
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
  } else {
    u << "  --species N           number of species, 1 to 5 (default 1)\n";
  }
  u << "  --max-output MB       largest output a run may write (default 4000; 0: no limit,\n"
    << "                        nor a check of the free disk space)\n"
    << "  --seed N              seed of the random generator (default: the clock)\n"
    << "  --quiet               no progress bar\n\n"
    << "Exit status: 0 success, 1 the run failed, 2 usage error.\n";
  return u.str();
}

// The first word alone decides, so three file names without run go to the window.
bool IsCommandLine(const std::vector<std::string>& args) {
  return !args.empty() && (args[0] == "run" || args[0] == "--help" || args[0] == "-h" ||
                           args[0] == "--version");
}

int RunCommandLine(const std::vector<std::string>& args, const ProgramInfo& program,
                   std::ostream& out, std::ostream& err) {
  // No arguments at all prints the same help, but as a usage error with status 2.
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    out << Usage(program);
    return args.empty() ? 2 : 0;
  }
  Session s(program);
  if (args[0] == "--version") {
    // The model's name and version number are read from the definition, so the session has to be
    // defined first.
    s.Define();
    out << program.name << " " << program.version << " (model " << s.md.ModelDef.modelname << " "
        << s.md.ModelDef.versionnumber << ")\n";
    return 0;
  }
  if (args[0] != "run") {
    err << program.name << ": unknown command " << args[0] << "\n\n" << Usage(program);
    return 2;
  }
  Options o;
  try {
    o = Parse(args, program.variant);
    if (o.species) {
      if (*o.species < 1 || *o.species > 5) throw UsageError{"--species must be from 1 to 5"};
      // Set before s.Define() below, so the species count is already in place when the model is
      // defined.
      s.model->SetSpeciesCount(static_cast<int>(*o.species));
    }
  } catch (const UsageError& e) {
    err << program.name << ": " << e.message << "\n\n" << Usage(program);
    return 2;
  }

  StderrDialogs dialogs(err);
  // Attached before the session is defined and reads its file, so messages from both steps reach
  // err.
  s.dialogs = &dialogs;
  s.Define();
  try {
    namespace fs = std::filesystem;
    // Missing files are reported before any reading starts, so a wrong driver file name shows up
    // at once and not after the parameters were read.
    if (!fs::exists(o.par)) throw Exception("Cannot open parameter file " + o.par + ": file does not exist.");
    if (!fs::exists(o.drr)) throw Exception(std::string(kDriverFileMissing) + " (" + o.drr + ")");
    if (!s.ReadParams(o.par)) return 1;  // the reader has said why
  } catch (const std::exception& e) {
    err << e.what() << "\n";
    return 1;
  }
  s.parFileName = o.par;
  s.drvFileName = o.drr;
  s.outFileName = o.out;
  try {
    // Runs after ReadParams, so an option wins over a value from the parameter file. Errors here
    // print without the long usage text.
    Apply(o, s);
  } catch (const UsageError& e) {
    err << program.name << ": " << e.message << "\n";
    return 2;
  }

  TerminalProgress progress(err);
  // Without a terminal the carriage returns would only clutter a log, so the run then gets no
  // reporter.
  const bool showProgress = !o.quiet && IsTerminal(err);
  // A seed given by option replaces the clock's, so a run's random numbers can be repeated.
  const RunResult r = MakeRun(s, showProgress ? &progress : nullptr, o.seed.value_or(ClockSeed()));
  // Shown before the result is looked at, so the warning appears for failed runs too; it does not
  // change the exit status.
  if (s.drivers.RanPastEnd()) err << s.drivers.PastEndWarning() << "\n";
  if (!r.ok) {
    err << r.message << "\n";
    return 1;
  }
  if (!o.quiet)
    out << "Wrote " << r.rows << " rows to " << o.out << " (" << r.steps << " steps, run time "
        << FloatToStr(s.times.RunTime, 5) << ")\n";
  return 0;
}

}  // namespace nuv
