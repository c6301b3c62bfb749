#include "runcontroller.h"

#include <chrono>
#include <cmath>
#include <cstdint>

#include "fpcheck.h"
#include "integrator.h"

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

// Fraction of the period that the run time lies past its last whole multiple,
// tolerant of a run time a hair below the multiple.
double PeriodFraction(double runTime, double period) {
  const double m = CheckedDivide(runTime, period);
  return m - std::floor(m + 1e-9);
}

class NullObserver : public RunObserver {};

// Shared pieces of both run loops.
struct RunScope {
  Session& s;
  RunObserver& obs;
  OutputWriter out;
  OutputLock lock;  // held until the run's end steps have closed the output
  RunResult result;
  RunScope(Session& session, RunObserver& o) : s(session), obs(o), out(session.outputForm) {}

  void WriteRow(double time) {
    out.WriteRow(time, s.md);
    ++result.rows;
  }
};

void RestoreResetStates(Session& s) {
  const int ns = s.md.ModelDef.numstates;
  for (int k = 1; k <= ns; ++k)
    if (s.md.stat[k].reset) s.md.stat[k].value = s.SavedStates[k].value;
}

// The integrator's derivative function over the session's tables.
DerivFunction MakeDerivs(DerivativeWrapper& wrapper, const double& drivertime) {
  return [&wrapper, &drivertime](const double* y, double x, double* dydx) {
    wrapper(y, x, drivertime, dydx);
  };
}

void NewestRun(RunScope& r, uint64_t seed) {
  Session& s = r.s;
  ModelData& md = s.md;
  TRunOptions& o = s.options.current;
  const TRunOptions& def = s.options.defaults;
  RunTimes& t = s.times;
  const int ns = md.ModelDef.numstates;
  const int nd = md.ModelDef.numdrivers;

  const double h = o.TimeStep;
  const double n = Round(1 / h);
  s.SavedStates = md.stat;

  s.drivers.ResetReader();
  s.drivers.Open(s.drvFileName, nd, md.drive, md.ModelDef, false, *s.dialogs);
  GuardRunOutput(s, r.lock);
  r.out.Open(s.outFileName, md, o.AppendOutput);

  double h1 = h;
  t.RunTime = t.StartTime;
  double driverTime = o.RepeatDrivers ? FoldedTime(t.RunTime, o) : t.StartTime;
  bool steady = false;
  bool restart = false;
  const double k = Round(o.OutputTimeStep / h);
  s.model->StartRun(seed);

  s.drivers.GetDrivers(md.drive, nd, driverTime);
  s.Evaluate(t.RunTime, driverTime, false);
  if (!o.AppendOutput && !o.OutEndOfRunOnly && o.OutputOffset == def.OutputOffset)
    r.WriteRow(t.StartTime - 1);
  statearray previous = md.stat;

  Integrator integrator(md.caps.states, IntegratorSettings{false, o.ErrorMult});
  DerivativeWrapper wrapper(md, *s.model, o);
  const DerivFunction f = MakeDerivs(wrapper, driverTime);
  std::vector<double> y(static_cast<size_t>(md.caps.states) + 1);

  while (t.RunTime < t.StopTime + 1 && !steady) {
    // Integrate one step with the drivers of this step's driver time.
    for (int j = 1; j <= ns; ++j) y[j] = md.stat[j].value;
    s.drivers.GetDrivers(md.drive, nd, driverTime);
    integrator.Integrate(y.data(), ns, h1, t.RunTime, t.RunTime + h, kEps, 1e-6 * h, f, md.stat);
    for (int j = 1; j <= ns; ++j) md.stat[j].value = y[j];

    const double q = (t.RunTime + h) / o.DiscreteStep;
    const bool discrete = std::fabs(q - Round(q)) <= 1e-8;
    s.Evaluate(t.RunTime, driverTime, discrete);
    ++o.StepsSinceOutput;

    // Output rule.
    if (o.OutEndOfRunOnly) {
      if (t.RunTime >= t.StopTime) r.WriteRow(t.RunTime);
    } else if (o.OutputAnnual && s.variant.hasYearlyOutput()) {
      if (md.dayofyear == o.OutputDayOfYear) r.WriteRow(t.RunTime);
    } else if (t.RunTime < o.OutputOffset) {
      o.StepsSinceOutput = def.StepsSinceOutput;
    } else if (t.RunTime == o.OutputOffset || o.StepsSinceOutput == k) {
      r.WriteRow(n == 1 || h == o.OutputTimeStep ? t.RunTime : t.RunTime - (n - 1) * h);
      o.StepsSinceOutput = def.StepsSinceOutput;
    }

    // Reset rule.
    if (o.ResetStates && ResetDue(t.RunTime, h, o.ResetStateTime)) RestoreResetStates(s);

    // Steady-state rule.
    if (o.RunToSS && SteadyCheckDue(t.RunTime, h, o.SSTime)) {
      steady = true;
      for (int j = 1; j <= ns; ++j) {
        const double v = md.stat[j].value;
        const double d = v > 0 ? std::fabs(previous[j].value - v) / v : 0;
        if (d > o.SSCriteria) steady = false;
      }
      previous = md.stat;
      if (steady && o.OutEndOfRunOnly) {
        steady = false;
        t.StopTime = t.RunTime + h;
      }
    }

    // Advance the run time from the step counter, never by adding h.
    t.RunTime = o.StepCounter * h + t.StartTime;
    ++o.StepCounter;
    ++r.result.steps;
    if (restart) {
      s.drivers.ResetReader();
      restart = false;
    }
    driverTime = FoldedTime(t.RunTime, o);
    if (driverTime == 0) {
      driverTime = o.RepeatDriveTime;
      restart = true;
    }

    const int64_t span = static_cast<int64_t>(Round(t.StopTime - t.StartTime));
    const int64_t done = static_cast<int64_t>(Round(t.RunTime - t.StartTime));
    r.obs.Progress(s, span == 0 ? 100 : static_cast<int>(done * 100 / span));
    if (s.CancelRun) {
      r.result.cancelled = true;
      break;
    }
  }
  r.result.evaluations = wrapper.evaluations();
}

void SpeciesRun(RunScope& r, uint64_t seed) {
  Session& s = r.s;
  ModelData& md = s.md;
  RunTimes& t = s.times;
  const int ns = md.ModelDef.numstates;
  const int nd = md.ModelDef.numdrivers;
  TRunOptions& o = s.options.current;

  s.drivers.ResetReader();
  s.drivers.Open(s.drvFileName, nd, md.drive, md.ModelDef, false, *s.dialogs);
  GuardRunOutput(s, r.lock);
  r.out.Open(s.outFileName, md, false);
  t.RunTime = t.StartTime;
  s.drivers.GetDrivers(md.drive, nd, t.RunTime);
  s.Evaluate(t.RunTime, t.RunTime, false);
  r.WriteRow(t.StartTime);
  s.model->StartRun(seed);

  double h = o.TimeStep;
  Integrator integrator(md.caps.states, IntegratorSettings{true, 1});
  double driverTime = t.RunTime;
  DerivativeWrapper wrapper(md, *s.model, o);
  const DerivFunction f = MakeDerivs(wrapper, driverTime);
  std::vector<double> y(static_cast<size_t>(md.caps.states) + 1);

  while (t.RunTime <= t.StopTime) {
    for (int j = 1; j <= ns; ++j) y[j] = md.stat[j].value;
    double trial = h;  // no carried step: every step starts with a fresh trial
    integrator.Integrate(y.data(), ns, trial, t.RunTime, t.RunTime + h, kEps * h, 0.001 * h, f,
                         md.stat);
    for (int j = 1; j <= ns; ++j) md.stat[j].value = y[j];
    s.Evaluate(t.RunTime + h, t.RunTime + h, true);
    r.WriteRow(t.RunTime + h);
    ++r.result.steps;

    const int64_t span = static_cast<int64_t>(Round(t.StopTime - t.StartTime));
    const int64_t done = static_cast<int64_t>(Round(t.RunTime + h - t.StartTime));
    r.obs.Progress(s, span == 0 ? 100 : static_cast<int>(std::min<int64_t>(100, done * 100 / span)));
    if (s.CancelRun) {
      r.result.cancelled = true;
      break;
    }
    // A step that would pass the stop time is shortened; once the shortened step
    // is empty the run is complete.
    if (t.RunTime + h + h > t.StopTime) {
      h = t.StopTime - t.RunTime;
      if (h <= 0) break;
    }
    t.RunTime += h;
    driverTime = t.RunTime;
    s.drivers.GetDrivers(md.drive, nd, t.RunTime);
  }
  if (!r.result.cancelled && h > 0) t.RunTime -= h;
  r.result.evaluations = wrapper.evaluations();
}

}  // namespace

bool ResetDue(double runTime, double h, int32_t R) {
  return PeriodFraction(runTime, R) < h / R - 1e-9;
}

bool SteadyCheckDue(double runTime, double h, int32_t T) {
  const double f = PeriodFraction(runTime, T);
  return f < std::min(h, static_cast<double>(T)) / T - 1e-9;
}

uint64_t ClockSeed() {
  return static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

RunResult MakeRun(Session& s, RunObserver* observer, uint64_t seed) {
  NullObserver none;
  RunScope r(s, observer ? *observer : none);
  std::string failure;
  try {
    r.obs.RunStarting(s);
    if (s.variant.species())
      SpeciesRun(r, seed);
    else
      NewestRun(r, seed);
  } catch (const std::exception& e) {
    failure = e.what();
    if (failure.empty()) failure = "Run failed";
  }
  ClearFpFlags();

  // End steps, on every path.
  s.CancelRun = false;
  s.drivers.Close();
  try {
    r.out.Close();
  } catch (const std::exception& e) {
    if (failure.empty()) failure = e.what();
  }
  r.lock.Release();
  s.OutputAvailable = true;
  s.options.current.StepCounter = s.options.defaults.StepCounter;
  s.options.current.StepsSinceOutput = s.options.defaults.StepsSinceOutput;
  if (!s.variant.species()) RestoreResetStates(s);

  r.result.ok = failure.empty();
  r.result.message = failure;
  r.obs.RunEnded(s, failure, r.result.cancelled);
  return r.result;
}

}  // namespace nuv
