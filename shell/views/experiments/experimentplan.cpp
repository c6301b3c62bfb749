/*
 * Turns an experiment plan into what carries it out, and reads its records back. Going out, a plan
 * becomes batch settings for runs made by the program itself, or files in the output folder:
 * ranges, settings and the equivalent shell commands. Coming back, ReadExperimentFile rebuilds the
 * plan and ReadSummaryTable loads the results, from which MissingRuns counts what is still to do.
 * The setting names that WriteExperimentFiles writes and ReadExperimentFile accepts must stay the
 * same, or a saved experiment can no longer be opened.
 */
#include "experimentplan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "clirunoptions.h"
#include "experiments/csv.h"
#include "experiments/slurm.h"
#include "outputguard.h"
#include "session.h"

namespace nuv {

namespace fs = std::filesystem;

// Tells the method from the design's values alone, by the pattern of its rows. The row count
// cannot decide: with 2 parameters, 12 rows make 4 Morris trajectories of 3 or 3 Sobol blocks of
// 4. Values are compared exactly, so they must be repeated unchanged from row to row. Morris is
// tried first, and a design that fits neither gives no method.
std::optional<exp::Method> IndicesMethod(const exp::Design& d) {
  const size_t k = d.parameters.size();
  const size_t rows = d.values.size();
  if (k == 0 || rows == 0) return std::nullopt;
  auto moved = [&](size_t a, size_t b) {
    size_t n = 0;
    for (size_t i = 0; i < k; ++i) n += d.values[a][i] != d.values[b][i];
    return n;
  };
  bool morris = rows % (k + 1) == 0;
  // A trajectory is k + 1 rows, each differing from the one before in exactly one parameter. With
  // k = 2, rows 0-1, 1-2, 3-4 and 4-5 are compared, but not 2-3, where a new trajectory starts.
  for (size_t t = 0; morris && t < rows; t += k + 1)
    for (size_t step = 0; morris && step < k; ++step) morris = moved(t + step, t + step + 1) == 1;
  if (morris) return exp::Method::Morris;
  // Saltelli blocks: A, B, then A with parameter i taken from B.
  bool sobol = rows % (k + 2) == 0;
  // With k = 2 a block is 4 rows: the third must hold B's first value and A's second, the fourth
  // A's first and B's second.
  for (size_t b = 0; sobol && b < rows; b += k + 2)
    for (size_t i = 0; sobol && i < k; ++i)
      for (size_t j = 0; sobol && j < k; ++j)
        sobol = d.values[b + 2 + i][j] == d.values[b + (i == j ? 1 : 0)][j];
  if (sobol) return exp::Method::Sobol;
  return std::nullopt;
}

namespace {

std::string Num(double v) { return exp::NumberText(v); }

// The percent text whose hundredth, as --steady-state reads it, is `fraction`
// or, where no percent gives it exactly, the nearest to it.
std::string PercentOf(double fraction) {
  // The product is rounded, so its hundredth may miss the fraction slightly. The loop tries the
  // five adjacent doubles from two below to two above, and the strict comparison keeps the product
  // unless a neighbour comes closer.
  double best = fraction * 100;
  double p = std::nextafter(std::nextafter(best, -INFINITY), -INFINITY);
  for (int i = 0; i < 5; ++i, p = std::nextafter(p, INFINITY))
    if (std::fabs(p / 100 - fraction) < std::fabs(best / 100 - fraction)) best = p;
  return Num(best);
}

}  // namespace

int SpeciesOf(const Session& s) {
  const SpeciesCapability* species = s.model->speciesCapability();
  // A model without the capability counts as 0 species, for which RunOptionWords leaves out
  // --species.
  return species ? species->SpeciesCount() : 0;
}

// Writes the options in the command line's form. Settings that a simple run loop or the shell
// variant does not have are left out, and so are several that stand at their neutral value, such
// as an offset of 0 or a multiplier of 1.
std::vector<std::string> RunOptionWords(const ShellVariant& v, const RunTimes& t, const TRunOptions& o,
                                        double outputLimit, int species) {
  std::vector<std::string> w{"--start", Num(t.StartTime), "--stop", Num(t.StopTime), "--time-step", Num(o.TimeStep)};
  if (species > 0) w.insert(w.end(), {"--species", std::to_string(species)});
  if (v.runLoop != RunLoop::Simple) {
    w.insert(w.end(), {"--discrete-step", Num(o.DiscreteStep), "--output-step", Num(o.OutputTimeStep)});
    if (o.OutputOffset != 0) w.insert(w.end(), {"--output-offset", Num(o.OutputOffset)});
    if (o.ErrorMult != 1) w.insert(w.end(), {"--error-mult", std::to_string(o.ErrorMult)});
    if (o.OutEndOfRunOnly) w.push_back("--end-only");
    if (v.yearlyOutput && o.OutputAnnual) w.insert(w.end(), {"--yearly", Num(o.OutputDayOfYear)});
    if (v.specialRuns) {
      if (o.RepeatDrivers) w.insert(w.end(), {"--repeat-drivers", std::to_string(o.RepeatDriveTime)});
      if (o.ResetStates) w.insert(w.end(), {"--reset-every", std::to_string(o.ResetStateTime)});
      if (o.HoldStatesConstant) w.push_back("--hold");
      if (o.RunToSS) w.insert(w.end(), {"--steady-state", PercentOf(o.SSCriteria), "--check-every", std::to_string(o.SSTime)});
    }
  }
  // The option counts in millions: a limit of 2,500,000 is written as 2.5.
  if (outputLimit != kDefaultOutputLimit) w.insert(w.end(), {"--max-output", Num(outputLimit / 1e6)});
  return w;
}

exp::BatchSettings BatchSettingsOf(const ExperimentPlan& plan, const ProgramInfo& program, const std::string& outdir) {
  exp::BatchSettings s;
  s.program = program;
  s.par = plan.par;
  s.drr = plan.drr;
  s.outdir = outdir;
  // Both hooks below hold this pointer, so the parsed options live as long as the settings, long
  // after this function has returned.
  std::shared_ptr<const RunArgs> run;
  try {
    // Parsed once here rather than in the hooks, so a bad option is reported before a run starts.
    run = ParseRunArgs(plan.runOptions, program);
  } catch (const UsageError& e) {
    throw Exception("run options: " + e.message);
  }
  s.beforeDefine = [run](Session& session) { run->ApplySpecies(session); };
  s.configure = [run](Session& session) {
    try {
      run->Apply(session);
    } catch (const UsageError& e) {
      throw Exception(e.message);
    }
  };
  s.at = plan.at;
  s.columns = plan.columns;
  s.replicates = plan.replicates;
  s.seed = plan.seed;
  // A plan with 0 or fewer jobs still gets one.
  s.jobs = std::max(1, plan.jobs);
  return s;
}

bool RunsTakeSeed(const ProgramInfo& program) {
  exp::BatchSettings s;
  s.program = program;
  // Asks for the header of an empty design, so the answer follows the code that decides on the
  // seed column, and no parameter's name can be mistaken for it.
  const std::vector<std::string> h = exp::SummaryHeader(s, exp::Design{});
  return std::find(h.begin(), h.end(), "seed") != h.end();
}

std::string RangesText(const std::vector<exp::Range>& ranges) {
  std::string text = "parameter,low,high,scale\n";
  for (const exp::Range& r : ranges)
    text += exp::JoinCsv({r.parameter, Num(r.low), Num(r.high), r.log ? "log" : "linear"}) + "\n";
  return text;
}

namespace {

std::string Joined(const std::vector<std::string>& v, const char* sep) {
  std::string s;
  for (const std::string& x : v) s += (s.empty() ? "" : sep) + x;
  return s;
}

std::string TimesText(const std::vector<double>& at) {
  std::vector<std::string> t;
  for (double x : at) t.push_back(Num(x));
  return Joined(t, ",");
}

std::string Quoted(const std::vector<std::string>& words) {
  std::string s;
  for (const std::string& w : words) {
    // An empty word needs quotes too, or the shell would drop it and shift the words after it. For
    // example, out/run-1.csv stays as it is, while a name with a space is quoted.
    const bool plain = !w.empty() && w.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.,/:=@+") == std::string::npos;
    s += (s.empty() ? "" : " ") + (plain ? w : exp::ShellQuoted(w));
  }
  return s;
}

// The batch command's words after the program's name.
std::vector<std::string> BatchWords(const ExperimentPlan& p, const std::string& outdir) {
  // Made absolute so that the command finds the folder from any working directory.
  const std::string dir = fs::absolute(outdir).lexically_normal().string();
  std::vector<std::string> w{"batch", (fs::path(dir) / "design.csv").string(), p.par, p.drr, dir};
  w.insert(w.end(), p.runOptions.begin(), p.runOptions.end());
  if (!p.columns.empty()) w.insert(w.end(), {"--columns", Joined(p.columns, ",")});
  if (!p.at.empty()) w.insert(w.end(), {"--at", TimesText(p.at)});
  if (p.replicates > 1) w.insert(w.end(), {"--replicates", std::to_string(p.replicates)});
  // Seed and jobs are written even at their defaults, so the command does not depend on what the
  // program assumes without them.
  w.insert(w.end(), {"--seed", std::to_string(p.seed), "--jobs", std::to_string(std::max(1, p.jobs))});
  return w;
}

}  // namespace

std::string CommandsText(const ExperimentPlan& p, const std::string& outdir) {
  const std::string dir = fs::absolute(outdir).lexically_normal().string();
  const std::string design = (fs::path(dir) / "design.csv").string();
  const std::string summary = (fs::path(dir) / "summary.csv").string();
  // A plan that names no program gets a placeholder for the user to replace.
  const std::string prog = p.program.empty() ? "PROGRAM" : p.program;
  std::string t = "# The experiment in " + dir + " from the command line.\n";
  t += "# The design (already written as design.csv):\n";
  // The design is drawn with designSeed; the runs below use the plan's other seed.
  t += Quoted({prog, "design", "--method", MethodWord(p.method), "--ranges", (fs::path(dir) / "ranges.csv").string(),
               "--n", std::to_string(p.n), "--seed", std::to_string(p.designSeed), "--out", design}) + "\n";
  std::vector<std::string> batch = BatchWords(p, dir);
  batch.insert(batch.begin(), prog);
  t += "# The runs; --resume makes only those not recorded yet:\n";
  // Resume and Slurm each extend their own copy of the batch words, so neither command picks up
  // the other's flags.
  std::vector<std::string> resume = batch;
  resume.push_back("--resume");
  t += Quoted(resume) + "\n";
  t += "# The same runs as a Slurm job array of 16 tasks, then their summary:\n";
  std::vector<std::string> slurm = batch;
  slurm.insert(slurm.end(), {"--slurm", "--tasks", "16"});
  t += Quoted(slurm) + "\n";
  t += Quoted({prog, "gather", dir}) + "\n";
  // A grid or lhs design has no indices step, so its text ends with the gather command.
  if (p.method == exp::Method::Morris || p.method == exp::Method::Sobol) {
    t += "# The sensitivity indices:\n";
    t += Quoted({prog, "analyse", "--method", MethodWord(p.method), design, summary, "--out",
                 (fs::path(dir) / "indices.csv").string()}) + "\n";
  }
  return t;
}

void WriteExperimentFiles(const ExperimentPlan& p, const std::string& outdir) {
  std::error_code ec;
  fs::create_directories(outdir, ec);
  // Tests the result, not the error code: a folder that already exists is fine, while a plain file
  // of that name is refused.
  if (!fs::is_directory(outdir)) throw Exception("Cannot make the folder " + outdir + (ec ? ": " + ec.message() : ""));
  exp::WriteFileAtomically((fs::path(outdir) / "ranges.csv").string(), RangesText(p.ranges));
  std::vector<std::vector<std::string>> lines{
      {"setting", "value"},
      {"program", p.program},
      {"method", MethodWord(p.method)},
      {"n", std::to_string(p.n)},
      {"design seed", std::to_string(p.designSeed)},
      {"parameter file", p.par},
      {"driver file", p.drr},
      {"seed", std::to_string(p.seed)},
      {"replicates", std::to_string(p.replicates)},
      {"jobs", std::to_string(p.jobs)}};
  // List settings take one field per item, so JoinCsv can keep an item that contains a comma
  // whole. An empty list leaves the name alone on its line and reads back as empty.
  std::vector<std::string> l{"run options"};
  l.insert(l.end(), p.runOptions.begin(), p.runOptions.end());
  lines.push_back(l);
  l = {"columns"};
  l.insert(l.end(), p.columns.begin(), p.columns.end());
  lines.push_back(l);
  l = {"at"};
  for (double t : p.at) l.push_back(Num(t));
  lines.push_back(l);
  std::string text;
  for (const auto& f : lines) text += exp::JoinCsv(f) + "\n";
  exp::WriteFileAtomically((fs::path(outdir) / "experiment.csv").string(), text);
  exp::WriteFileAtomically((fs::path(outdir) / "commands.txt").string(), CommandsText(p, outdir));
}

namespace {

// Converts one setting's text and checks its range. stoll stops at the first character it cannot
// use, so "12abc" gives 12 with 2 characters used, and the length check rejects it. Text without
// digits or beyond long long makes it throw, which ends in the same message.
long long WholeSetting(const exp::CsvReader& in, const std::string& name, const std::string& text, long long low,
                       long long high) {
  size_t used = 0;
  long long v = 0;
  try {
    v = std::stoll(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != text.size() || v < low || v > high)
    throw Exception(in.Where() + name + ": '" + text.substr(0, 40) + "' is not a whole number from " +
                    std::to_string(low) + " to " + std::to_string(high));
  return v;
}

}  // namespace

ExperimentPlan ReadExperimentFile(const std::string& file) {
  exp::CsvReader in(file);
  ExperimentPlan p;
  std::vector<std::string> f;
  std::set<std::string> seen;
  while (in.Next(f)) {
    if (in.line() == 1 && f.size() >= 1 && f[0] == "setting") continue;
    const std::string key = f[0];
    const std::vector<std::string> values(f.begin() + 1, f.end());
    // Called only by the settings that take a single value; run options, columns and at accept any
    // number of values, none included.
    auto one = [&]() -> const std::string& {
      if (values.size() != 1) throw Exception(in.Where() + key + ": expected one value, found " + std::to_string(values.size()));
      return values[0];
    };
    if (!seen.insert(key).second) throw Exception(in.Where() + key + " is given twice");
    if (key == "program") p.program = one();
    else if (key == "method") {
      if (!exp::ParseMethod(one(), p.method)) throw Exception(in.Where() + "method: '" + values[0].substr(0, 40) + "' is none of grid, lhs, sobol, morris");
    } else if (key == "n") p.n = static_cast<long>(WholeSetting(in, key, one(), 1, 10'000'000));
    else if (key == "design seed") p.designSeed = static_cast<uint64_t>(WholeSetting(in, key, one(), 0, INT64_MAX));
    else if (key == "parameter file") p.par = one();
    else if (key == "driver file") p.drr = one();
    else if (key == "seed") p.seed = static_cast<uint64_t>(WholeSetting(in, key, one(), 0, INT64_MAX));
    else if (key == "replicates") p.replicates = static_cast<long>(WholeSetting(in, key, one(), 1, 1'000'000));
    else if (key == "jobs") p.jobs = static_cast<int>(WholeSetting(in, key, one(), 1, 1024));
    else if (key == "run options") p.runOptions = values;
    else if (key == "columns") p.columns = values;
    else if (key == "at") {
      for (const std::string& t : values) {
        double v;
        if (!exp::ParseNumber(t, v)) throw Exception(in.Where() + "at: '" + t.substr(0, 40) + "' is not a finite number");
        p.at.push_back(v);
      }
    } else {
      throw Exception(in.Where() + "unknown setting '" + key.substr(0, 40) + "'");
    }
  }
  // Settings other than these three may be absent and then keep the defaults of ExperimentPlan.
  for (const char* needed : {"method", "parameter file", "driver file"})
    if (!seen.count(needed)) throw Exception(file + ": the setting '" + needed + "' is missing");
  return p;
}

// Reads a summary whose columns are run, the parameters, possibly seed, then status, message and
// the outputs. For run,a,b,seed,status,message,y the status is at 4, the first output at 6, and
// the parameters number 4 - 1 = 3, less one for the seed, so 2.
SummaryTable ReadSummaryTable(const std::string& file) {
  exp::CsvReader in(file);
  SummaryTable t;
  std::vector<std::string> f;
  if (!in.Next(f) || f.empty() || f[0] != "run") throw Exception(file + ", line 1: expected the header run,...");
  t.header = f;
  const auto status = std::find(f.begin(), f.end(), "status");
  if (status == f.end() || status + 1 == f.end() || *(status + 1) != "message")
    throw Exception(file + ", line 1: no status and message columns");
  t.statusAt = static_cast<size_t>(status - f.begin());
  t.firstOutput = t.statusAt + 2;
  // Cannot wrap below zero: column 0 is run, so status stands at 1 or later.
  t.parameters = t.statusAt - 1;
  if (t.parameters > 0 && t.header[t.statusAt - 1] == "seed") --t.parameters;
  while (in.Next(f)) {
    // Guarantees that each stored row can be indexed by any header position.
    if (f.size() != t.header.size())
      throw Exception(in.Where() + "expected " + std::to_string(t.header.size()) + " fields, found " + std::to_string(f.size()));
    // Must be counted before the row is moved out of f.
    if (f[t.statusAt] != "ok") ++t.failed;
    t.rows.push_back(std::move(f));
  }
  return t;
}

// Splits output names into distinct columns and times, both in order of first appearance: y@10,
// y@20 and z@10 give the columns y and z and the times 10 and 20. The last @ divides, so a name
// may contain one itself. A suffix that is not a number is cut off as well but adds no time.
void ColumnsAndTimes(const std::vector<std::string>& outputs, std::vector<std::string>& columns,
                     std::vector<double>& at) {
  columns.clear();
  at.clear();
  for (const std::string& o : outputs) {
    const size_t p = o.rfind('@');
    double t;
    const std::string name = p == std::string::npos ? o : o.substr(0, p);
    if (p != std::string::npos && exp::ParseNumber(o.substr(p + 1), t) &&
        std::find(at.begin(), at.end(), t) == at.end())
      at.push_back(t);
    if (std::find(columns.begin(), columns.end(), name) == columns.end()) columns.push_back(name);
  }
}

long MissingRuns(const exp::Design& d, const SummaryTable& t, long replicates) {
  std::map<std::string, long> recorded;
  // A row counts whatever its status, so a failed run is recorded, not missing.
  for (const auto& row : t.rows) ++recorded[row[0]];
  long missing = 0;
  for (long run : d.runs) {
    const auto it = recorded.find(std::to_string(run));
    // The floor of 0 keeps surplus rows of one run from hiding gaps in another: with 3 replicates,
    // runs having 2 and 4 rows give 1 + 0 missing.
    missing += std::max(0L, replicates - (it == recorded.end() ? 0 : it->second));
  }
  return missing;
}

}  // namespace nuv
