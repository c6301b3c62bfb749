// The contract between the shell and the one model a program links: the
// definition routine, the derivatives routine and the derivative wrapper the
// integrator evaluates.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "runoptions.h"
#include "stypes.h"

namespace nuv {

// The arguments of one call of the derivatives routine. The tables are those of
// the caller: the global tables for the run controller and the parameter editor,
// private state and process copies for the integrator's wrapper.
struct DerivCall {
  paramarray& drive;       // in: drivers already set for `drivertime`
  paramarray& par;         // in, may be written (the global parameter table)
  statearray& stat;        // in and out
  double time;             // time of evaluation
  double drivertime;       // time at which the caller read the drivers
  processarray& proc;      // out: every process 1..numprocesses
  bool discrete;           // true only after a step that ends on a discrete time step
  const TRunOptions& options;  // DiscreteStep and HoldStatesConstant are read by models
  const TModelDef& def;
  double& dayofyear;       // the shared day-of-year variable
  // The integrator's own vectors, given only to a model that takes them
  // (Model::TakesIntegratorVectors): the states are read from y[1..numstates]
  // instead of stat, whose values are then stale, and the derivatives written
  // to dydx[1..numstates] (every one of them) instead of proc[1..numstates].
  const double* y = nullptr;
  double* dydx = nullptr;
};

// Sets the driver table's values for a time (the caller's driver reader).
using DriverSetter = std::function<void(paramarray& drive, double time)>;

// What a model whose tables follow a chosen number of species offers: the
// limits of the count and the count itself. A change takes effect at the next
// Define.
class SpeciesCapability {
 public:
  virtual ~SpeciesCapability() = default;
  virtual int MinSpeciesCount() const = 0;
  virtual int MaxSpeciesCount() const = 0;
  virtual int SpeciesCount() const = 0;
  // A count outside the limits gives the nearest limit.
  virtual void SetSpeciesCount(int n) = 0;
};

// What a model that can calibrate itself offers: it sets parameters of the
// tables so that it is at steady state at a time, reading the drivers for that
// time through the setter. Parameters stored before a failure stay changed.
class CalibrationCapability {
 public:
  virtual ~CalibrationCapability() = default;
  virtual void Calibrate(ModelData& md, double time, const DriverSetter& setDrivers) = 0;
  // The status texts while the calibration runs and once it is complete.
  virtual const char* CalibratingStatus() const = 0;
  virtual const char* CalibratedStatus() const = 0;
};

class Model {
 public:
  virtual ~Model() = default;
  // The capacities of the program's tables, which the model's tables fit.
  virtual Capacities capacities() const = 0;

  // An independent copy of the model, with every setting and all the working
  // state it keeps between calls (a random generator's position included), for
  // a run that must not share anything with this one.
  virtual std::unique_ptr<Model> Clone() const = 0;

  // The definition routine: fills the identity record and the four tables
  // (names, units, symbols, counts, colour classes); values stay as they are.
  virtual void Define(ModelData& md) = 0;

  // The derivatives routine. Sets proc[k].value for k = 1..numprocesses; entries
  // 1..numstates receive dX/dt. May write states and parameters of the tables given.
  virtual void Derivs(DerivCall& c) = 0;

  // True for a model whose derivatives routine honours DerivCall::y and dydx:
  // the integrator's evaluations then skip the copies through the tables.
  virtual bool TakesIntegratorVectors() const { return false; }

  // Called by the run controller at the start of every run, with the seed of the
  // run's random generator (the clock's, unless a seed was given). Deterministic
  // models ignore it.
  virtual void StartRun(uint64_t /*seed*/) {}

  // What the model offers beyond this contract; null where it offers nothing
  // of the kind. The capability lives as long as the model.
  virtual SpeciesCapability* speciesCapability() { return nullptr; }
  const SpeciesCapability* speciesCapability() const { return const_cast<Model*>(this)->speciesCapability(); }
  virtual CalibrationCapability* calibrationCapability() { return nullptr; }
};

// Calls the derivatives routine and turns the floating-point failures it raised
// into exceptions: division by zero (EZeroDivide), invalid operation (EInvalidOp),
// overflow (EOverflow). The shell's every call of the model goes through here.
void EvaluateModel(Model& model, DerivCall& c);

// The integrator's view of the model: f(y, x) -> dy/dx with the drivers fixed at
// one driver time. Each evaluation runs the model on a private copy of the state
// table (with y put in) and a private process table, so state writes are
// discarded; parameter writes land in the global parameter table. The private
// tables are allocated once. The derivative entries 1..numstates of the private
// process table are zeroed before every evaluation (a model may leave the
// derivative of a held state unset); the model's own processes need not be,
// since the model sets every one of them on every call.
//
// The wrapper tests the floating-point flags after every evaluation but does not
// clear them before: the integrator clears them at the start of each attempt, so
// the flags found set belong to the attempt. While the test is left to the
// integrator (TestEachEvaluation(false)), evaluations skip it, and a model that
// takes the integrator's vectors reads and writes them directly; the private
// tables then hold an earlier evaluation's values. The integrator takes a
// failed attempt again with the test on, so a failure is always found and
// described by the evaluation that raised it.
class DerivativeWrapper {
 public:
  DerivativeWrapper(ModelData& md, Model& model, const TRunOptions& options);

  // Takes the marks of the global state table into the private copy;
  // called once per run step, since the evaluations of a step read only the
  // values the integrator hands them.
  void BeginStep();

  // y and dydx are 1-based vectors (index 0 unused) of at least numstates+1 doubles.
  void operator()(const double* y, double x, double drivertime, double* dydx);

  ModelData& data() { return md_; }
  void TestEachEvaluation(bool on) { testEach_ = on; }
  long evaluations() const { return evaluations_; }
  // Takes the count back to an earlier value, for evaluations made again.
  void RewindEvaluations(long to) { evaluations_ = to; }
  // The private tables of the latest evaluation, and whether it failed.
  const statearray& states() const { return stat_; }
  const processarray& processes() const { return proc_; }
  bool lastFailed() const { return lastFailed_; }

 private:
  ModelData& md_;
  Model& model_;
  const TRunOptions& options_;
  statearray stat_;
  processarray proc_;
  long evaluations_ = 0;
  bool lastFailed_ = false;
  bool testEach_ = true;
  bool takesVectors_;
};

}  // namespace nuv
