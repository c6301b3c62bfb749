#include "runcontroller.h"

#include <chrono>
#include <cmath>
#include <cstdint>

#include "fpcheck.h"
#include "integrator.h"
#include "numfmt.h"

namespace nuv {

namespace {

constexpr double kEps = 0.0001;

// Nearest whole number, a half going to the even neighbour.
inline double Round(double v) { return std::nearbyint(v); }

// The driver time of a run time: folded into the repeat period when drivers repeat.
double FoldedTime(double runTime, const TRunOptions& o) {
  if (!o.RepeatDrivers) return runTime;
  const double P = o.RepeatDriveTime;
  return runTime - std::trunc(CheckedDivide(runTime, P)) * P;
}

// The parts both run loops share: the integrator over the wrapper, and the
// state vector it works on.
class IntegratingLoop : public StepLoop, private DeferrableTests {
 public:
  IntegratingLoop(Session& s, const Tolerance& tol, const double& driverTime)
      : s_(s),
        integrator_(s.md.caps.states, tol),
        wrapper_(s.md, *s.model, s.options.current),
        f_([this, &driverTime](const double* y, double x, double* dydx) { wrapper_(y, x, driverTime, dydx); }),
        y_(static_cast<size_t>(s.md.caps.states) + 1) {
    integrator_.DeferTests(this);
  }

  const DerivativeWrapper& wrapper() const { return wrapper_; }

 protected:
  // Integrates the state table from x1 to x2 with the trial step h1 (carried out).
  void Integrate(double& h1, double x1, double x2) {
    const int ns = s_.md.ModelDef.numstates;
    statearray& stat = s_.md.stat;
    for (int j = 1; j <= ns; ++j) y_[j] = stat[j].value;
    wrapper_.BeginStep();
    integrator_.Integrate(y_.data(), ns, h1, x1, x2, f_);
    for (int j = 1; j <= ns; ++j) stat[j].value = y_[j];
  }

  Session& s_;

 private:
  void Defer() override {
    mark_ = wrapper_.evaluations();
    wrapper_.TestEachEvaluation(false);
  }
  void Replay() override {
    wrapper_.RewindEvaluations(mark_);
    wrapper_.TestEachEvaluation(true);
  }
  void Resume() override { wrapper_.TestEachEvaluation(true); }

  Integrator integrator_;
  DerivativeWrapper wrapper_;
  DerivFunction f_;
  std::vector<double> y_;
  long mark_ = 0;  // the wrapper's count when the test was deferred
};

// The full loop: the adaptive step carried from step to step, drivers read at the (possibly folded) driver time, the run time
// computed from the step count.
class FullLoop : public IntegratingLoop {
 public:
  explicit FullLoop(RunState& r)
      : IntegratingLoop(r.s, Tolerance{kEps, 1e-6 * r.h, static_cast<double>(r.s.options.current.ErrorMult)},
                        r.driverTime),
        h1_(r.h) {}

  bool Running(const RunState& r) const override {
    return s_.times.RunTime < s_.times.StopTime + 1 && !r.steady;
  }

  void Step(RunState& r) override {
    RunTimes& t = s_.times;
    const ModelData& md = s_.md;
    s_.drivers.GetDrivers(s_.md.drive, md.ModelDef.numdrivers, r.driverTime);
    Integrate(h1_, t.RunTime, t.RunTime + r.h);
    const double q = (t.RunTime + r.h) / s_.options.current.DiscreteStep;
    const bool discrete = std::fabs(q - Round(q)) <= 1e-8;
    s_.Evaluate(t.RunTime, r.driverTime, discrete);
  }

  void Advance(RunState& r) override {
    RunTimes& t = s_.times;
    const TRunOptions& o = s_.options.current;
    // From the step counter, never by adding h.
    t.RunTime = static_cast<double>(r.stepCounter) * r.h + t.StartTime;
    ++r.stepCounter;
    r.doneTime = t.RunTime;
    if (r.restart) {
      s_.drivers.ResetReader();
      r.restart = false;
    }
    r.driverTime = FoldedTime(t.RunTime, o);
    if (r.driverTime == 0) {
      r.driverTime = o.RepeatDriveTime;
      r.restart = true;
    }
  }

 private:
  double h1_;  // the integrator's carried step
};

// The multi-species program's loop: a fresh trial step every step, the model
// evaluated with its discrete flag at the step's end, the last step shortened to
// end on StopTime.
class SimpleLoop : public IntegratingLoop {
 public:
  explicit SimpleLoop(RunState& r)
      : IntegratingLoop(r.s, Tolerance{kEps * r.h, 0.001 * r.h, 1}, r.driverTime) {}

  bool Running(const RunState&) const override { return !done_ && s_.times.RunTime <= s_.times.StopTime; }

  void Step(RunState& r) override {
    RunTimes& t = s_.times;
    r.driverTime = t.RunTime;
    s_.drivers.GetDrivers(s_.md.drive, s_.md.ModelDef.numdrivers, t.RunTime);
    double trial = r.h;
    Integrate(trial, t.RunTime, t.RunTime + r.h);
    s_.Evaluate(t.RunTime + r.h, t.RunTime + r.h, true);
    r.doneTime = t.RunTime + r.h;
  }

  void Advance(RunState& r) override {
    RunTimes& t = s_.times;
    advanced_ = false;
    // A step that would pass the stop time is shortened; once the shortened
    // step is empty the run is complete.
    if (t.RunTime + r.h + r.h > t.StopTime) {
      r.h = t.StopTime - t.RunTime;
      if (r.h <= 0) {
        done_ = true;
        return;
      }
    }
    t.RunTime += r.h;
    advanced_ = true;
  }

  // After the loop RunTime is the start of the last step made.
  void Finish(RunState& r) {
    if (advanced_) s_.times.RunTime -= r.h;
  }

 private:
  bool done_ = false;
  bool advanced_ = false;
};

// The integrator's step-size failure in the words of the run's loop: the full
// loop names the state with the largest error.
std::string StepSizeMessage(const Session& s, const EStepSizeTooSmall& e) {
  if (e.where == EStepSizeTooSmall::Where::Integrator && s.variant.runLoop == RunLoop::Full)
    return "Step size too small in routine ODEIntegrator. Error caused by state variable, " +
           s.md.stat[e.state].name + ".";
  return e.what();
}

// Where a floating-point failure shows in the tables of the failed evaluation:
// " (state 'X', process 'Y')" with the first state whose value or derivative is
// not finite and the first of the model's own processes that is not; empty when
// every value is finite. The names come from the global tables.
std::string NonFinitePlace(const ModelData& md, const statearray& stat, const processarray& proc) {
  const TModelDef& d = md.ModelDef;
  int state = 0, process = 0;
  for (int k = 1; k <= d.numstates && !state; ++k)
    if (!std::isfinite(stat[k].value) || !std::isfinite(proc[k].value)) state = k;
  for (int k = d.numstates + 1; k <= d.numprocesses && !process; ++k)
    if (!std::isfinite(proc[k].value)) process = k;
  if (!state && !process) return {};
  std::string place = " (";
  if (state) place += "state '" + md.stat[state].name + "'";
  if (state && process) place += ", ";
  if (process) place += "process '" + md.proc[process].name + "'";
  return place + ")";
}

// " at time T (state ..., process ...)": the run time of the failing step and
// the tables of the evaluation that failed (the integrator's private ones when
// the failure came from there).
std::string FailurePlace(const Session& s, const DerivativeWrapper* wrapper) {
  std::string place = " at time " + FloatToStr(s.times.RunTime);
  if (wrapper && wrapper->lastFailed())
    return place + NonFinitePlace(s.md, wrapper->states(), wrapper->processes());
  return place + NonFinitePlace(s.md, s.md.stat, s.md.proc);
}

// Runs the loop; a floating-point failure leaves its place in the run state.
void RunLoopSteps(RunState& r, IntegratingLoop& loop, const std::vector<StepObserver*>& observers,
                  int64_t& evaluations) {
  try {
    RunSteps(r, loop, observers);
  } catch (const EMathError&) {
    evaluations = loop.wrapper().evaluations();
    r.failurePlace = FailurePlace(r.s, &loop.wrapper());
    throw;
  } catch (...) {
    evaluations = loop.wrapper().evaluations();
    throw;
  }
  evaluations = loop.wrapper().evaluations();
}

// Opens every sink (the output file's checks its target first).
void OpenSinks(RunState& r, bool append) {
  for (RowSink* sink : r.sinks) sink->Header(r.s.md, append);
}

void FullRun(RunState& r, uint64_t seed, int64_t& evaluations) {
  Session& s = r.s;
  ModelData& md = s.md;
  const TRunOptions& o = s.options.current;
  RunTimes& t = s.times;

  r.h = o.TimeStep;
  s.SavedStates = md.stat;
  s.drivers.ResetReader();
  s.OpenDriverFile(s.drivers, md.drive, *s.dialogs);

  t.RunTime = t.StartTime;
  r.driverTime = o.RepeatDrivers ? FoldedTime(t.RunTime, o) : t.StartTime;
  s.model->StartRun(seed);
  s.drivers.GetDrivers(md.drive, md.ModelDef.numdrivers, r.driverTime);
  s.Evaluate(t.RunTime, r.driverTime, false);

  // The run can start: only now is the output file opened (and an old one replaced).
  OpenSinks(r, o.AppendOutput);
  if (!o.AppendOutput && !o.OutEndOfRunOnly && o.OutputOffset == s.options.defaults.OutputOffset)
    r.WriteRow(FirstRowTime(s));

  FullLoop loop(r);
  OutputRule output(r);
  ResetRule reset;
  SteadyStateRule steady(s);
  ProgressReport progress;
  RunLoopSteps(r, loop, {&output, &reset, &steady, &progress}, evaluations);
}

void SimpleRun(RunState& r, uint64_t seed, int64_t& evaluations) {
  Session& s = r.s;
  ModelData& md = s.md;
  RunTimes& t = s.times;

  r.h = s.options.current.TimeStep;
  s.drivers.ResetReader();
  s.OpenDriverFile(s.drivers, md.drive, *s.dialogs);
  t.RunTime = t.StartTime;
  s.drivers.GetDrivers(md.drive, md.ModelDef.numdrivers, t.RunTime);
  s.Evaluate(t.RunTime, t.RunTime, false);
  OpenSinks(r, false);
  r.WriteRow(FirstRowTime(s));
  s.model->StartRun(seed);

  SimpleLoop loop(r);
  EveryStepOutput output;
  ProgressReport progress;
  RunLoopSteps(r, loop, {&output, &progress}, evaluations);
  loop.Finish(r);
}

}  // namespace

double FirstRowTime(const RunSetup& setup) {
  return setup.variant.runLoop == RunLoop::Simple ? setup.times.StartTime : setup.times.StartTime - 1;
}

std::string RunEndMessage(const Session& s, const RunResult& r) {
  std::string said = s.drivers.RanPastEnd() ? s.drivers.PastEndWarning() : std::string();
  if (!r.ok) said += (said.empty() ? "" : "\n") + r.message;
  return said;
}

uint64_t ClockSeed() {
  return static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

RunResult MakeRun(Session& s, RunReporter* reporter, uint64_t seed, const std::vector<RowSink*>& sinks) {
  RunReporter none;
  RunResult result;
  RunState r(s, reporter ? *reporter : none, result);
  r.sinks = sinks;
  std::string failure;
  try {
    r.reporter.RunStarting(s);
    if (s.variant.runLoop == RunLoop::Simple)
      SimpleRun(r, seed, result.evaluations);
    else
      FullRun(r, seed, result.evaluations);
  } catch (const EStepSizeTooSmall& e) {
    failure = StepSizeMessage(s, e);
  } catch (const EMathError& e) {
    // The exact message, then where the run was and what became non-finite.
    failure = e.what() + (r.failurePlace.empty() ? FailurePlace(s, nullptr) : r.failurePlace);
  } catch (const std::exception& e) {
    failure = e.what();
    if (failure.empty()) failure = "Run failed";
  }
  ClearFpFlags();

  // End steps, on every path.
  s.CancelRun = false;
  s.drivers.Close();
  for (RowSink* sink : r.sinks) {
    try {
      sink->Close();
    } catch (const std::exception& e) {
      if (failure.empty()) failure = e.what();
    }
  }
  if (s.variant.specialRuns) RestoreResetStates(s);

  result.ok = failure.empty();
  result.message = failure;
  r.reporter.RunEnded(s, failure, result.cancelled);
  return result;
}

}  // namespace nuv
