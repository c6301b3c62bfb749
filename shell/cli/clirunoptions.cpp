/*
 * Takes the run options from the command line to a session's settings in stages. Add registers
 * them as text, the parser fills the texts, Check refuses what the program lacks and converts the
 * rest into optionals, and Apply writes those into the session. Prepare fixes the order around
 * Apply: species count, model definition, parameter file, then options, so that what is given
 * replaces what the session holds by then. Given asks the parser's option objects what was typed,
 * so the CLI::App has to live as long as the RunArgs is used.
 */
#include "clirunoptions.h"

#include <CLI/CLI.hpp>
#include <climits>
#include <cmath>
#include <filesystem>

#include "optionchecks.h"
#include "stepchecks.h"

namespace nuv {

// The parser keeps references to the texts and flags of this object, so it must not be moved or
// destroyed before parsing. The species limits come first because the help text of --species and
// later Check both use them.
void RunArgs::Add(CLI::App& sub, const ProgramInfo& program) {
  speciesLimits_ = SpeciesLimits(program);
  auto value = [&](Value& v, const std::string& help) { v.opt = sub.add_option(v.name, v.text, help); };
  auto flag = [&](Flag& f, const char* help) { f.opt = sub.add_flag(f.name, f.on, help); };
  value(start_, "start time");
  value(stop_, "stop time");
  value(timeStep_, "integrator time step");
  value(discreteStep_, "discrete time step");
  value(errorMult_, "error multiplier");
  value(outputStep_, "output interval");
  value(outputOffset_, "no interval output before this time");
  flag(endOnly_, "output at the end of the run only");
  value(yearly_, "output once a year, on this day of the year");
  flag(append_, "append to the output file");
  value(repeat_, "repeat the drivers every P time units");
  value(reset_, "reset the reset-marked states every R time units");
  flag(hold_, "hold the hold-marked states constant");
  value(steady_, "stop at steady state: largest change in percent");
  value(checkEvery_, "interval between steady-state checks");
  value(species_, speciesLimits_ ? "number of species, " + SpeciesRange(*speciesLimits_) : "number of species");
  value(seed_, "seed of the random generator");
  value(maxOutput_, "largest output a run may write, in MB (default 4000; 0: no limit, nor a check of the free disk space)");
  flag(quiet_, "no progress bar");
}

// Refuses first and converts afterwards, so an option the program lacks is named as such even when
// its value is no number. With RunLoop::Simple, "--output-step x" gives "--output-step is not
// available in this program".
void RunArgs::Check(const ShellVariant& v) {
  const bool sp = v.runLoop == RunLoop::Simple;
  // Asks the parser for the count rather than testing the text, which keeps an option given with
  // an empty value apart from one left out. The null test covers an object on which Add has not
  // run.
  auto given = [](const auto& o) { return o.opt && o.opt->count() > 0; };
  auto lacks = [&](const auto& o, bool missing) {
    if (missing && given(o)) throw UsageError{std::string(o.name) + " is not available in this program"};
  };
  lacks(discreteStep_, sp);
  lacks(errorMult_, sp);
  lacks(outputStep_, sp);
  lacks(outputOffset_, sp);
  lacks(endOnly_, sp);
  lacks(yearly_, !v.yearlyOutput);
  lacks(append_, sp);
  lacks(repeat_, !v.specialRuns);
  lacks(reset_, !v.specialRuns);
  lacks(hold_, !v.specialRuns);
  lacks(steady_, !v.specialRuns);
  lacks(checkEvery_, !v.specialRuns);
  lacks(species_, !speciesLimits_);

  // Without the option the optional stays empty, which Apply takes as "keep the session's setting"
  // or as "use the time step".
  auto number = [&](const Value& o, std::optional<double>& to) {
    if (given(o)) to = NumberArg(o.name, o.text);
  };
  auto integer = [&](const Value& o, std::optional<long long>& to) {
    if (given(o)) to = IntegerArg(o.name, o.text);
  };
  number(start_, start);
  number(stop_, stop);
  number(timeStep_, timeStep);
  number(discreteStep_, discreteStep);
  integer(errorMult_, errorMult);
  number(outputStep_, outputStep);
  number(outputOffset_, outputOffset);
  number(yearly_, yearly);
  integer(repeat_, repeat);
  integer(reset_, reset);
  number(steady_, steadyPercent);
  integer(checkEvery_, checkEvery);
  integer(species_, species);
  number(maxOutput_, maxOutputMB);
  if (given(seed_)) {
    const long long s = IntegerArg(seed_.name, seed_.text);
    // Tested while still signed: cast to uint64_t, -1 would turn into 18446744073709551615.
    if (s < 0) throw UsageError{"--seed must not be negative"};
    seed = static_cast<uint64_t>(s);
  }
  // Both limits are allowed values. The test also makes the later cast to int in ApplySpecies
  // lossless.
  if (species && speciesLimits_ && (*species < speciesLimits_->first || *species > speciesLimits_->second))
    throw UsageError{"--species must be from " + SpeciesRange(*speciesLimits_)};
  quiet = quiet_.on;
}

// Has to run before Session::Define, as Prepare does, because the count shapes the model being
// defined. Does nothing without --species.
void RunArgs::ApplySpecies(Session& s) const {
  if (!species) return;
  SpeciesCapability* sp = s.model->speciesCapability();
  if (!sp) throw UsageError{"--species is not available in this program"};
  sp->SetSpeciesCount(static_cast<int>(*species));
}

namespace {

// Runs a shared check of the settings; its failure becomes a usage error that
// names the option.
template <class F>
void Checked(const char* option, F&& check) {
  try {
    check();
  } catch (const std::exception& e) {
    throw UsageError{std::string(option) + ": " + e.what()};
  }
}

}  // namespace

// Writes into the session as it goes, so after a throw some settings are new and others old: such
// a session must not be run. Check has to come first, since it fills the optionals read here.
void RunArgs::Apply(Session& s) const {
  RunTimes& t = s.times;
  if (start) t.StartTime = *start;
  if (stop) t.StopTime = *stop;
  // Looks at the times now in the session, so those not given on the command line are held to the
  // same rule. 1825.5 fails because its floor is 1825, and a NaN fails because it equals nothing.
  for (const auto& [name, value] : {std::pair{"--start", t.StartTime}, std::pair{"--stop", t.StopTime}})
    if (value < 0 || value != std::floor(value) || value > 9999999)
      throw UsageError{std::string(name) + " must be a whole number from 0 to 9999999"};
  if (!(t.StopTime > t.StartTime)) throw UsageError{"the stop time must be greater than the start time"};
  t.PresentTime = t.StartTime;

  TRunOptions& r = s.options.current;
  // Without --time-step the session's own step is checked again, since new start and stop times
  // can make it unfit.
  const double h = timeStep.value_or(r.TimeStep);
  // The simple loop has no output or discrete intervals, and Check has refused those options, so
  // the step ends the work here.
  if (s.variant.runLoop == RunLoop::Simple) {
    Checked("--time-step", [&] { CheckTimeStep(h); });
    if (h >= t.StopTime) throw UsageError{"Time Step must be less than Stop Time. Please reenter."};
    r.TimeStep = h;
    return;
  }
  const double length = t.StopTime - t.StartTime;
  Checked("--time-step", [&] { CheckTimeStep(h, length); });
  r.TimeStep = h;
  // No interval at all is no larger step to round to: say so rather than
  // that the step was increased.
  if (discreteStep && !(*discreteStep > 0))
    throw UsageError{"--discrete-step must be greater than 0: it is the interval of the model's discrete events"};
  if (outputStep && !(*outputStep > 0))
    throw UsageError{"--output-step must be greater than 0: it is the interval between output rows"};
  // Falls back to the time step, not to the session's earlier value: --time-step 0.5 alone gives
  // 0.5 here and for the output interval. Such a copy needs no check of its own, as it has already
  // passed as the time step.
  r.DiscreteStep = discreteStep.value_or(h);
  if (discreteStep) Checked("--discrete-step", [&] { CheckDiscreteStep(r.DiscreteStep, h, length); });
  r.OutputTimeStep = outputStep.value_or(h);
  if (outputStep) Checked("--output-step", [&] { CheckOutputStep(r.OutputTimeStep, h, length); });
  if (outputOffset) {
    if (*outputOffset != std::floor(*outputOffset))
      throw UsageError{"Invalid output offset. --output-offset must be a whole number"};
    // The inner handler puts the general "invalid offset" text before the reason, and Checked then
    // puts the option's name before both.
    Checked("--output-offset", [&] {
      try {
        CheckOutputOffset(*outputOffset, t.StopTime);
      } catch (const Exception& e) {
        throw Exception(std::string(kInvalidOutputOffset) + e.what());
      }
    });
    r.OutputOffset = *outputOffset;
  }
  if (errorMult) {
    Checked("--error-mult", [&] { CheckErrorMult(*errorMult); });
    r.ErrorMult = static_cast<int32_t>(*errorMult);
  }
  // Assigned rather than only switched on: without --end-only the setting goes off whatever the
  // session held. The same holds for --append and --hold, but not for --yearly, --repeat-drivers,
  // --reset-every or --steady-state, which leave the session's setting alone when absent.
  r.OutEndOfRunOnly = endOnly_.on;
  if (yearly) {
    Checked("--yearly", [&] { CheckDayOfYear(*yearly); });
    r.OutputAnnual = true;
    r.OutputDayOfYear = *yearly;
  }
  r.AppendOutput = append_.on;
  // The settings are 32-bit, so 3000000000 is refused here instead of wrapping to a negative
  // period.
  auto period = [](long long p, const char* name) {
    if (p <= 0 || p > INT32_MAX) throw UsageError{std::string(name) + " must be a whole number greater than 0"};
    return static_cast<int32_t>(p);
  };
  if (repeat) {
    r.RepeatDrivers = true;
    r.RepeatDriveTime = period(*repeat, "--repeat-drivers");
  }
  if (reset) {
    r.ResetStates = true;
    r.ResetStateTime = period(*reset, "--reset-every");
  }
  r.HoldStatesConstant = hold_.on;
  if (steadyPercent) {
    // The two steady-state options need each other; this test and the one under --check-every
    // refuse either one alone.
    if (!checkEvery) throw UsageError{"--steady-state needs --check-every"};
    Checked("--steady-state", [&] { CheckSSPercent(*steadyPercent); });
    r.RunToSS = true;
    // Given in percent, kept as a fraction: 5 becomes 0.05.
    r.SSCriteria = *steadyPercent / 100;
  }
  if (checkEvery) {
    if (!steadyPercent) throw UsageError{"--check-every needs --steady-state"};
    r.SSTime = period(*checkEvery, "--check-every");
  }
  // Derived last, once the four special modes have their final values. Any one of them, also one
  // the session already had, makes the run not a normal one.
  r.NormalRun = !(r.RepeatDrivers || r.ResetStates || r.HoldStatesConstant || r.RunToSS);
  if (maxOutputMB) {
    // Written as a negated comparison so that NaN is refused too; isfinite takes care of infinity.
    // Megabytes are counted as 1e6 bytes, so 4000 becomes 4e9.
    if (!(*maxOutputMB >= 0) || !std::isfinite(*maxOutputMB))
      throw UsageError{"--max-output must be a number of megabytes, 0 or more"};
    s.OutputLimit = *maxOutputMB * 1e6;
  }
}

// Status 1 stands for an input file that is absent or could not be read, 2 for options that do not
// fit the settings. A UsageError from ApplySpecies is not caught here and goes on to the caller.
int RunArgs::Prepare(Session& s, const std::string& par, const std::string& drr, std::ostream& err) const {
  ApplySpecies(s);
  s.Define();
  try {
    namespace fs = std::filesystem;
    if (!fs::exists(par)) throw Exception("Cannot open parameter file " + par + ": file does not exist.");
    // The driver file is not read here, just looked for, so a wrong name shows up before any run
    // begins.
    if (!fs::exists(drr)) throw Exception(std::string(kDriverFileMissing) + " (" + drr + ")");
    if (!s.ReadParams(par)) return 1;  // the reader has said why
  } catch (const std::exception& e) {
    err << e.what() << "\n";
    return 1;
  }
  s.parFileName = par;
  s.drvFileName = drr;
  try {
    // After ReadParams, or the parameter file could overwrite the times and settings given on the
    // command line.
    Apply(s);
  } catch (const UsageError& e) {
    err << s.program.name << ": " << e.message << "\n";
    return 2;
  }
  return 0;
}

// Repeats the texts as typed, values first and flags after them, each in a fixed order: "--hold
// --stop 1825" comes back as --stop, 1825, --hold. --seed and --quiet are left out, because
// callers deal with them on their own.
std::vector<std::string> RunArgs::Given() const {
  std::vector<std::string> args;
  for (const Value* v : {&start_, &stop_, &timeStep_, &discreteStep_, &errorMult_, &outputStep_,
                         &outputOffset_, &yearly_, &repeat_, &reset_, &steady_, &checkEvery_,
                         &species_, &maxOutput_})
    if (v->opt && v->opt->count() > 0) {
      args.push_back(v->name);
      args.push_back(v->text);
    }
  for (const Flag* f : {&endOnly_, &append_, &hold_})
    if (f->on) args.push_back(f->name);
  return args;
}

std::shared_ptr<const RunArgs> ParseRunArgs(const std::vector<std::string>& words, const ProgramInfo& program) {
  // The parser stays with the options: Given() asks it what was given.
  struct Parsed {
    CLI::App app;
    RunArgs args;
  };
  auto p = std::make_shared<Parsed>();
  p->args.Add(p->app, program);
  // CLI11 takes a vector of arguments last word first, so the words are turned round before
  // parsing.
  std::vector<std::string> reversed(words.rbegin(), words.rend());
  try {
    p->app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    throw UsageError{e.what()};
  }
  p->args.Check(program.variant);
  // Points at `args` but shares ownership of the whole Parsed, so the parser and its option
  // objects live as long as the caller holds the result.
  return std::shared_ptr<const RunArgs>(p, &p->args);
}

}  // namespace nuv
