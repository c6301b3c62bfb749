// The extension behind the Python package nuv: the four programs' models on the
// engine, with the command line's checks and messages. The package's Python
// part (nuv/__init__.py) turns what this hands back into pandas tables.
//
// The interpreter lock is released while the engine runs, so threads with
// models of their own run in parallel. Ctrl-C stops a run, batch or fit as
// SIGINT does on the command line: the run ends after its current step, and
// the caller gets KeyboardInterrupt.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <signal.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <thread>

#include "clicommon.h"
#include "clirunoptions.h"
#include "experiments/analyse.h"
#include "experiments/batch.h"
#include "experiments/csv.h"
#include "experiments/design.h"
#include "experiments/ranges.h"
#include "fit.h"
#include "freeparams.h"
#include "nuv2005d/nuv2005d.h"
#include "nuviv/nuviv.h"
#include "nuvspecies/nuvspecies.h"
#include "observations.h"
#include "outputguard.h"
#include "presets.h"
#include "runcontroller.h"
#include "session.h"
#include "sinks.h"

namespace py = pybind11;

namespace nuv::python {

namespace {

// A bad argument (ValueError) and an unknown name (KeyError); every other
// failure is nuv.Error with the engine's message.
struct ArgError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
struct NameError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The command line's option names as the keyword arguments spell them:
// "--time-step" becomes "time_step".
std::string KeywordNames(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, 2, "--") == 0 && i + 2 < text.size() && std::islower(static_cast<unsigned char>(text[i + 2]))) {
      i += 2;
      while (i < text.size() && (std::islower(static_cast<unsigned char>(text[i])) || text[i] == '-')) {
        out += text[i] == '-' ? '_' : text[i];
        ++i;
      }
    } else {
      out += text[i++];
    }
  }
  return out;
}

ProgramInfo ProgramNamed(const std::string& name) {
  if (name == "nuviv_r2") return {"nuviv_r2", NUV_VERSION, FullShell(), [] { return MakeNuvivR2Model(); }};
  if (name == "nuviv_r1") return {"nuviv_r1", NUV_VERSION, FullShell(), [] { return MakeNuvivR1Model(); }};
  if (name == "nuv2005d") return {"nuv2005d", NUV_VERSION, CompactShell(), [] { return MakeNuv2005dModel(); }};
  if (name == "nuvspecies") return {"nuvspecies", NUV_VERSION, SimpleShell(), [] { return MakeSpeciesModel(); }};
  throw ArgError("program: '" + name + "' is none of nuviv_r2, nuviv_r1, nuv2005d, nuvspecies");
}

// ---------------------------------------------------------------------------
// Ctrl-C. While the engine works without the interpreter lock, a SIGINT
// handler of our own counts the signal and passes it on to the handler that
// was there (the interpreter's, which marks KeyboardInterrupt as pending). The
// runs poll the count after every step.
std::atomic<unsigned> gInterrupts{0};
std::mutex gWatchLock;
int gWatchers = 0;
bool gInstalled = false;
struct sigaction gPrevious;

void OnInterrupt(int sig, siginfo_t* info, void* context) {
  gInterrupts.fetch_add(1, std::memory_order_relaxed);
  if (gPrevious.sa_flags & SA_SIGINFO) {
    if (gPrevious.sa_sigaction) gPrevious.sa_sigaction(sig, info, context);
  } else if (gPrevious.sa_handler != SIG_DFL && gPrevious.sa_handler != SIG_IGN) {
    gPrevious.sa_handler(sig);
  }
}

class InterruptWatch {
 public:
  InterruptWatch() {
    std::lock_guard<std::mutex> g(gWatchLock);
    if (gWatchers++ == 0) {
      struct sigaction now {};
      sigaction(SIGINT, nullptr, &now);
      // An ignored Ctrl-C stays ignored.
      if (!(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN) return;
      gPrevious = now;
      struct sigaction mine {};
      mine.sa_sigaction = OnInterrupt;
      mine.sa_flags = SA_SIGINFO | SA_RESTART;
      sigemptyset(&mine.sa_mask);
      gInstalled = sigaction(SIGINT, &mine, nullptr) == 0;
    }
    start_ = gInterrupts.load();
  }
  ~InterruptWatch() {
    std::lock_guard<std::mutex> g(gWatchLock);
    if (--gWatchers == 0 && gInstalled) {
      sigaction(SIGINT, &gPrevious, nullptr);
      gInstalled = false;
    }
  }
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  bool Interrupted() const { return gInterrupts.load(std::memory_order_relaxed) != start_; }

  // With the interpreter lock held again: KeyboardInterrupt when Ctrl-C came.
  void RaiseIfInterrupted() const {
    if (!Interrupted()) return;
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    // Another thread than the interpreter's main one, or a handler that did
    // not raise: the run was stopped all the same.
    PyErr_SetNone(PyExc_KeyboardInterrupt);
    throw py::error_already_set();
  }

 private:
  unsigned start_ = 0;
};

// The messages of the core (reading files, opening the drivers), kept to be
// raised or warned about once the interpreter lock is held again.
class KeptDialogs : public Dialogs {
 public:
  Answer Message(const std::string& text, MsgType type, MsgButtons buttons) override {
    std::lock_guard<std::mutex> g(lock_);
    (type == MsgType::Error ? errors_ : notes_).push_back(text);
    return buttons == MsgButtons::Ok ? Answer::Ok : Answer::No;
  }
  std::string TakeErrors() {
    std::lock_guard<std::mutex> g(lock_);
    std::string t;
    for (const std::string& e : errors_) t += (t.empty() ? "" : " ") + e;
    errors_.clear();
    return t;
  }
  // Gives the notes to Python's warnings (lock held).
  void Warn() {
    std::vector<std::string> notes;
    {
      std::lock_guard<std::mutex> g(lock_);
      notes.swap(notes_);
    }
    for (const std::string& n : notes)
      if (PyErr_WarnEx(PyExc_UserWarning, n.c_str(), 1) != 0) throw py::error_already_set();
  }

 private:
  std::mutex lock_;
  std::vector<std::string> errors_, notes_;
};

// The run options of the command line, from the words the keyword arguments
// became: parsed and checked as `run` checks them.
struct ParsedArgs {
  CLI::App app;
  RunArgs args;
};

std::unique_ptr<ParsedArgs> ParseKeywordArgs(const std::vector<std::string>& words, const ProgramInfo& program) {
  const ShellVariant& v = program.variant;
  auto p = std::make_unique<ParsedArgs>();
  p->args.Add(p->app, program);
  try {
    std::vector<std::string> reversed(words.rbegin(), words.rend());
    p->app.parse(reversed);
    p->args.Check(v);
  } catch (const CLI::ParseError& e) {
    throw ArgError(KeywordNames(e.what()));
  } catch (const UsageError& e) {
    throw ArgError(KeywordNames(e.message));
  }
  return p;
}

// A temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "nuv-python-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw Exception("Cannot make a temporary folder in " + fs::temp_directory_path().string());
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string operator/(const std::string& name) const { return (std::filesystem::path(path_) / name).string(); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// One model with its tables, its files and the run settings it was loaded with.
class PyModel {
 public:
  PyModel(const std::string& program, const std::string& par, const std::string& drr,
          const std::vector<std::string>& words)
      : program_(ProgramNamed(program)) {
    auto p = ParseKeywordArgs(words, program_);
    s_ = std::make_unique<Session>(program_);
    s_->dialogs = &dialogs_;
    std::ostringstream err;
    const int status = p->args.Prepare(*s_, par, drr, err);
    dialogs_.Warn();
    if (status != 0) {
      std::string message = err.str();
      while (!message.empty() && message.back() == '\n') message.pop_back();
      const std::string kept = dialogs_.TakeErrors();
      if (message.empty()) message = kept;
      // A usage error comes as "PROGRAM: message".
      const std::string prefix = program_.name + ": ";
      if (message.rfind(prefix, 0) == 0) message.erase(0, prefix.size());
      if (status == 2) throw ArgError(KeywordNames(message));
      throw Exception(message);
    }
    Keep();
  }

  // An independent model: a copy of the model state (model, tables) with the
  // same files and the settings it was loaded with.
  PyModel(const PyModel& o) : program_(o.program_) {
    s_ = std::make_unique<Session>(o.s_->state(), o.s_->setup());
    s_->dialogs = &dialogs_;
    s_->times = o.times0_;
    s_->options = o.options0_;
    s_->OutputLimit = o.outputLimit0_;
    Keep();
  }

  const std::string& program() const { return program_.name; }
  Session& session() { return *s_; }

  struct Entry {
    std::string symbol, name, units;
    double value;
  };
  std::vector<Entry> Parameters() const {
    std::vector<Entry> v;
    const ModelData& md = s_->md;
    for (int k = 1; k <= md.ModelDef.numparams; ++k)
      v.push_back({md.par[k].symbol, md.par[k].name, md.par[k].units, md.par[k].value});
    return v;
  }
  std::vector<Entry> States() const {
    std::vector<Entry> v;
    const ModelData& md = s_->md;
    for (int k = 1; k <= md.ModelDef.numstates; ++k)
      v.push_back({md.stat[k].symbol, md.stat[k].name, md.stat[k].units, md.stat[k].value});
    return v;
  }

  // A parameter by its symbol or name, as the command line finds it; failing
  // that, a state the same way.
  double& ValueOf(const std::string& key) {
    ModelData& md = s_->md;
    if (const int k = exp::FindParameter(md, key)) return md.par[k].value;
    for (int k = md.ModelDef.numstates; k >= 1; --k)
      if (md.stat[k].symbol == key) return md.stat[k].value;
    const std::string wanted = exp::FoldedName(key);
    if (!wanted.empty())
      for (int k = 1; k <= md.ModelDef.numstates; ++k)
        if (exp::FoldedName(md.stat[k].name) == wanted) return md.stat[k].value;
    throw NameError("the model " + md.ModelDef.modelname + " has no parameter or state '" + key + "'");
  }
  double Get(const std::string& key) { return ValueOf(key); }
  void Set(const std::string& key, double value) {
    double& v = ValueOf(key);
    if (!std::isfinite(value)) throw ArgError(key + ": " + exp::NumberText(value) + " is not a finite number");
    v = value;
  }

  // One thread at a time works on a model; another gets an error, not a mixed-up table.
  class Busy {
   public:
    explicit Busy(PyModel& m) : m_(m) {
      if (m_.busy_.exchange(true))
        throw Exception("This model is running in another thread; give each thread a model of its own (m.copy())");
    }
    ~Busy() { m_.busy_ = false; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

   private:
    PyModel& m_;
  };

  // Puts the settings the model was loaded with back, then applies `words`.
  std::unique_ptr<ParsedArgs> Configure(const std::vector<std::string>& words) {
    auto p = ParseKeywordArgs(words, program_);
    s_->times = times0_;
    s_->options = options0_;
    s_->OutputLimit = outputLimit0_;
    try {
      p->args.Apply(*s_);
    } catch (const UsageError& e) {
      s_->times = times0_;
      s_->options = options0_;
      throw ArgError(KeywordNames(e.message));
    }
    return p;
  }
  void Restore() {
    s_->times = times0_;
    s_->options = options0_;
    s_->OutputLimit = outputLimit0_;
  }

  KeptDialogs& dialogs() { return dialogs_; }
  std::atomic<bool> busy_{false};

 private:
  void Keep() {
    times0_ = s_->times;
    options0_ = s_->options;
    outputLimit0_ = s_->OutputLimit;
  }

  ProgramInfo program_;
  KeptDialogs dialogs_;
  std::unique_ptr<Session> s_;
  RunTimes times0_;
  RunOptionsSet options0_;
  double outputLimit0_ = 0;
};

}  // namespace
}  // namespace nuv::python

namespace nuv::python {

namespace {

// Runs `work` without the interpreter lock; an exception it throws comes back
// once the lock is held again.
template <class F>
void WithoutLock(F&& work) {
  std::exception_ptr failure;
  {
    py::gil_scoped_release free;
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

// The names in a ranges file, for a design made without a model: each one
// stands for itself, so that the file's other checks apply.
ModelData NamesOnly(const std::string& rangesFile) {
  std::vector<std::string> names;
  exp::CsvReader in(rangesFile);
  std::vector<std::string> f;
  while (in.Next(f))
    if (!f.empty() && !(in.line() == 1 && exp::FoldedName(f[0]) == "parameter")) names.push_back(f[0]);
  ModelData md(Capacities{1, 1, static_cast<int>(std::max<size_t>(names.size(), 1)), 1});
  md.ModelDef.modelname = "(none)";
  md.ModelDef.numparams = static_cast<int32_t>(names.size());
  for (size_t i = 0; i < names.size(); ++i) md.par[static_cast<int>(i) + 1].symbol = names[i];
  return md;
}

py::tuple Design(const std::string& method, const std::string& rangesFile, long long n, uint64_t seed,
                 PyModel* model) {
  exp::Method m;
  if (!exp::ParseMethod(method, m)) throw ArgError("method: '" + method + "' is none of grid, lhs, sobol, morris");
  if (n < 1) throw ArgError("n must be at least 1");
  const std::vector<exp::Range> ranges =
      model ? exp::ReadRanges(rangesFile, model->session().md) : exp::ReadRanges(rangesFile, NamesOnly(rangesFile));
  exp::Design d;
  WithoutLock([&] { d = exp::MakeDesign(m, ranges, static_cast<long>(n), seed); });
  py::array_t<double> values({d.values.size(), d.parameters.size()});
  auto v = values.mutable_unchecked<2>();
  for (size_t i = 0; i < d.values.size(); ++i)
    for (size_t j = 0; j < d.parameters.size(); ++j) v(i, j) = d.values[i][j];
  return py::make_tuple(d.parameters, d.runs, values);
}

std::string Analyse(const std::string& method, const std::string& designFile, const std::string& summaryFile) {
  if (method != "morris" && method != "sobol") throw ArgError("method: '" + method + "' is neither morris nor sobol");
  std::string text;
  WithoutLock([&] {
    const exp::Design d = exp::ReadDesign(designFile);
    const exp::Outputs o = exp::ReadOutputs(summaryFile, d);
    text = method == "morris" ? exp::IndicesText(exp::MorrisIndices(d, o)) : exp::IndicesText(exp::SobolIndices(d, o));
  });
  return text;
}

// The worker threads of "jobs": 0 is every core.
int Jobs(long long jobs) {
  if (jobs < 0 || jobs > 1024) throw ArgError("jobs must be a whole number from 0 (every core) to 1024");
  return jobs == 0 ? static_cast<int>(std::max(1u, std::thread::hardware_concurrency())) : static_cast<int>(jobs);
}

py::tuple Batch(PyModel& m, const std::string& designFile, const std::vector<std::string>& words,
                const std::vector<double>& at, const std::vector<std::string>& columns, long long jobs,
                long long replicates) {
  PyModel::Busy busy(m);
  Session& s = m.session();
  const std::unique_ptr<ParsedArgs> p = m.Configure(words);
  m.Restore();
  exp::BatchSettings b;
  b.program = s.program;
  b.jobs = Jobs(jobs);
  for (double t : at)
    if (!std::isfinite(t)) throw ArgError("at: " + exp::NumberText(t) + " is not a finite number");
  b.at = at;
  b.columns = columns;
  if (replicates != 1) {
    if (!s.variant.seededRuns) throw ArgError("replicates is not available in this program");
    if (replicates < 1 || replicates > 1000000) throw ArgError("replicates must be a whole number from 1 to 1000000");
  }
  b.replicates = static_cast<long>(replicates);
  b.seed = p->args.seed.value_or(ClockSeed());
  const exp::Design d = exp::ReadDesign(designFile);

  // Every run starts from this model's tables as they are now (set values
  // included), with the design row's values put in.
  TempDir tmp;
  b.par = tmp / "base.par";
  s.WriteParams(b.par);
  b.drr = s.drvFileName;
  b.outdir = tmp / "batch";
  const SpeciesCapability* chosen = s.model->speciesCapability();
  const int species = chosen ? chosen->SpeciesCount() : 0;
  b.beforeDefine = [species](Session& x) {
    if (SpeciesCapability* c = x.model->speciesCapability(); c && species > 0) c->SetSpeciesCount(species);
  };
  std::vector<int> designed;
  for (const std::string& name : d.parameters) designed.push_back(exp::FindParameter(s.md, name));
  const paramarray par = s.md.par;
  const statearray stat = s.md.stat;
  const RunArgs* args = &p->args;
  b.configure = [&](Session& x) {
    std::vector<double> row;
    for (int k : designed) row.push_back(k ? x.md.par[k].value : 0);
    x.md.par = par;
    x.md.stat = stat;
    for (size_t i = 0; i < designed.size(); ++i)
      if (designed[i]) x.md.par[designed[i]].value = row[i];
    args->Apply(x);
  };
  py::tuple table;
  {
    InterruptWatch watch;
    b.stopRequested = [&watch] { return watch.Interrupted(); };
    exp::BatchResult r;
    WithoutLock([&] { r = exp::RunBatch(d, b); });
    watch.RaiseIfInterrupted();
    exp::CsvReader in(r.summary);
    std::vector<std::string> header, f;
    in.Next(header);
    std::vector<std::vector<std::string>> rows;
    while (in.Next(f)) rows.push_back(f);
    table = py::make_tuple(header, rows);
  }
  return table;
}

py::dict Fit(PyModel& m, const std::vector<std::tuple<std::string, double, double>>& free,
             const std::string& observedFile, const std::vector<std::string>& pairs, std::optional<double> missing,
             const std::string& method, const std::string& weights, long long maxRuns, long long jobs,
             const std::vector<std::string>& words) {
  PyModel::Busy busy(m);
  Session& s = m.session();
  fit::FitSettings settings;
  const auto chosen = fit::MethodByName(method);
  if (!chosen) throw ArgError("method must be bobyqa, neldermead, sbplx or global");
  settings.method = *chosen;
  if (weights != "sd" && weights != "none") throw ArgError("weights must be sd or none");
  if (maxRuns < 2 || maxRuns > INT32_MAX) throw ArgError("max_runs must be a whole number of at least 2");
  settings.maxRuns = static_cast<int>(maxRuns);
  settings.jobs = Jobs(jobs);
  if (free.empty()) throw ArgError("free: at least one free parameter, {name: (low, high)}");
  if (observedFile.empty() == pairs.empty()) throw ArgError("give either observed or pairs");

  std::vector<fit::FreeParameter> params;
  try {
    std::vector<fit::FreeSpec> specs;
    for (const auto& [name, low, high] : free) {
      if (!std::isfinite(low) || !std::isfinite(high) || !(low < high))
        throw fit::FitError(name + ": the bounds must be finite numbers, low below high");
      specs.push_back({name, low, high});
    }
    params = fit::ResolveFree(s.md, specs);
  } catch (const fit::FitError& e) {
    throw ArgError(std::string("free: ") + e.what());
  }

  const std::unique_ptr<ParsedArgs> p = m.Configure(words);
  settings.seed = p->args.seed.value_or(1);
  const fit::SessionFactory make = fit::SnapshotOf(s);
  const double from = FirstRowTime(s);
  const double to = s.times.StopTime;
  m.Restore();

  fit::Observations obs;
  const auto cols = OutputColumns(s.md, s.outputForm);
  if (!observedFile.empty()) {
    obs = fit::ReadObservationCsv(observedFile, cols);
  } else {
    std::vector<fit::DriverPair> dp;
    for (const std::string& text : pairs) dp.push_back(fit::ParsePair(text));
    obs = fit::ReadDriverObservations(s.drvFileName, s.md, DriverFormOf(s.variant), dp, cols, from, to, missing);
  }
  for (const std::string& note : fit::SetWeights(obs, weights == "sd"))
    if (PyErr_WarnEx(PyExc_UserWarning, note.c_str(), 1) != 0) throw py::error_already_set();

  fit::FitResult r;
  {
    InterruptWatch watch;
    settings.stop = [&watch] { return watch.Interrupted(); };
    try {
      WithoutLock([&] { r = fit::Fit(make, params, obs, settings); });
    } catch (const fit::FitError&) {
      watch.RaiseIfInterrupted();  // stopped before its first run ended
      throw;
    }
    watch.RaiseIfInterrupted();
  }

  py::list estimates;
  for (const fit::Estimate& e : r.estimates) {
    py::dict x;
    x["symbol"] = e.par.symbol;
    x["name"] = e.par.name;
    x["start"] = e.par.start;
    x["estimate"] = e.value;
    x["std_error"] = e.se;
    x["low_95"] = e.low95;
    x["high_95"] = e.high95;
    x["lower_bound"] = e.par.low;
    x["upper_bound"] = e.par.high;
    x["bound_hit"] = e.boundHit;
    estimates.append(x);
  }
  py::list residuals;
  for (size_t i = 0; i < obs.points.size(); ++i) {
    const fit::ObservedPoint& o = obs.points[i];
    const fit::ObservedSeries& series = obs.series[static_cast<size_t>(o.series)];
    const double start = i < r.startSimulated.size() ? r.startSimulated[i] : NAN;
    const double fitted = i < r.fittedSimulated.size() ? r.fittedSimulated[i] : NAN;
    residuals.append(py::make_tuple(series.label, o.time, o.value, start, fitted, series.weight));
  }
  py::dict out;
  out["estimates"] = estimates;
  out["residuals"] = residuals;
  out["correlation"] = r.correlation;
  out["collinearity"] = r.collinearity;
  out["start_cost"] = r.startCost;
  out["cost"] = r.cost;
  out["runs"] = r.runs;
  out["search_runs"] = r.searchRuns;
  out["failed_runs"] = r.failedRuns;
  out["first_failure"] = r.firstFailure;
  out["method"] = r.methodUsed;
  out["stop_reason"] = r.stopReason;
  out["warnings"] = r.warnings;
  return out;
}

}  // namespace
}  // namespace nuv::python

namespace nuv::python {

namespace {

// The reporter of a run from Python: Ctrl-C ends it after the current step.
class PyReporter : public RunReporter {
 public:
  explicit PyReporter(const InterruptWatch& w) : watch_(w) {}
  bool CancelRequested(Session&) override { return watch_.Interrupted(); }

 private:
  const InterruptWatch& watch_;
};

// One run into memory: (column names, symbols, units, rows as a numpy block).
// The model's tables are as before the run afterwards.
py::tuple Run(PyModel& m, const std::vector<std::string>& words) {
  PyModel::Busy busy(m);
  Session& s = m.session();
  const std::unique_ptr<ParsedArgs> p = m.Configure(words);
  const uint64_t seed = p->args.seed.value_or(ClockSeed());
  const ModelData& md = s.md;
  std::vector<std::string> units{md.ModelDef.timeunit};
  for (int k = 1; k <= md.ModelDef.numdrivers; ++k) units.push_back(md.drive[k].units);
  for (int k = 1; k <= md.ModelDef.numstates; ++k) units.push_back(md.stat[k].units);
  for (int k = FirstOutputProcess(s.outputForm, md.ModelDef); k <= md.ModelDef.numprocesses; ++k)
    units.push_back(md.proc[k].units);

  // The run works on a session of its own made from the model's state, so
  // that the model's tables stay as they are.
  Session run(s.state(), s.setup());
  run.dialogs = &m.dialogs();
  TableSink table(run.outputForm);
  // The block for every row the run will write, taken once.
  const OutputEstimate expected = EstimateOutput(run.times, run.options.current, run.variant.runLoop == RunLoop::Simple,
                                             run.variant.yearlyOutput, run.outputForm, run.md.ModelDef);
  if (expected.rows > 0 && expected.rows < 1e8) table.Reserve(static_cast<size_t>(expected.rows) + 2);
  RunResult r;
  {
    InterruptWatch watch;
    PyReporter reporter(watch);
    m.Restore();
    WithoutLock([&] { r = MakeRun(run, &reporter, seed, {&table}); });
    m.dialogs().Warn();
    if (run.drivers.RanPastEnd() &&
        PyErr_WarnEx(PyExc_UserWarning, run.drivers.PastEndWarning().c_str(), 1) != 0)
      throw py::error_already_set();
    watch.RaiseIfInterrupted();
  }
  if (!r.ok) throw Exception(r.message);
  std::vector<std::string> names, symbols;
  for (const OutputColumn& c : table.columns()) {
    names.push_back(c.name);
    symbols.push_back(c.symbol);
  }
  // The block goes to numpy as it is: the array owns it from here on.
  auto* block = new std::vector<double>(std::move(table.values()));
  py::capsule owner(block, [](void* v) { delete static_cast<std::vector<double>*>(v); });
  const size_t ncol = names.size();
  const size_t nrow = ncol ? block->size() / ncol : 0;
  py::array_t<double> rows({nrow, ncol}, {ncol * sizeof(double), sizeof(double)}, block->data(), owner);
  return py::make_tuple(names, symbols, units, rows);
}

}  // namespace
}  // namespace nuv::python

PYBIND11_MODULE(_nuv, mod) {
  using namespace nuv;
  using namespace nuv::python;
  mod.doc() = "The engine of the NUV programs (use the package nuv).";

  static py::exception<Exception> error(mod, "Error", PyExc_RuntimeError);
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const ArgError& e) {
      PyErr_SetString(PyExc_ValueError, e.what());
    } catch (const NameError& e) {
      PyErr_SetObject(PyExc_KeyError, py::str(e.what()).ptr());
    } catch (const UsageError& e) {
      PyErr_SetString(PyExc_ValueError, KeywordNames(e.message).c_str());
    } catch (const py::error_already_set&) {
      throw;
    } catch (const py::builtin_exception&) {
      throw;
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& e) {
      error(e.what());
    }
  });

  py::class_<PyModel>(mod, "Model")
      .def(py::init<const std::string&, const std::string&, const std::string&, const std::vector<std::string>&>(),
           py::arg("program"), py::arg("par"), py::arg("drivers"), py::arg("options"))
      .def("copy", [](PyModel& m) {
        PyModel::Busy busy(m);
        return std::make_unique<PyModel>(m);
      })
      .def_property_readonly("program", &PyModel::program)
      .def_property_readonly("species", [](PyModel& m) {
        const SpeciesCapability* c = m.session().model->speciesCapability();
        return c ? c->SpeciesCount() : 0;
      })
      .def_property_readonly("par_file", [](PyModel& m) { return m.session().parFileName; })
      .def_property_readonly("driver_file", [](PyModel& m) { return m.session().drvFileName; })
      .def_property_readonly("model_name", [](PyModel& m) { return m.session().md.ModelDef.modelname; })
      .def_property_readonly("time_unit", [](PyModel& m) { return m.session().md.ModelDef.timeunit; })
      .def("table", [](PyModel& m, const std::string& which) {
        PyModel::Busy busy(m);
        const auto entries = which == "parameters" ? m.Parameters() : m.States();
        py::list symbols, names, values, units;
        for (const auto& e : entries) {
          symbols.append(e.symbol);
          names.append(e.name);
          values.append(e.value);
          units.append(e.units);
        }
        return py::make_tuple(symbols, names, values, units);
      })
      .def("get", [](PyModel& m, const std::string& key) {
        PyModel::Busy busy(m);
        return m.Get(key);
      })
      .def("set", [](PyModel& m, const std::string& key, double value) {
        PyModel::Busy busy(m);
        m.Set(key, value);
      })
      .def("write_par", [](PyModel& m, const std::string& file) {
        PyModel::Busy busy(m);
        m.session().WriteParams(file);
      })
      .def("run", &Run)
      .def("batch", &Batch)
      .def("fit", &Fit);
  mod.def("design", &Design);
  mod.def("analyse", &Analyse);
  mod.def("clock_seed", &ClockSeed);
}
