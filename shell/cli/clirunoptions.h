// The run options of the command line, shared by `run` and `batch`: registered
// on a subcommand, checked against the program's settings, applied to a session.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "clicommon.h"
#include "session.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace nuv {

class RunArgs {
 public:
  // Registers every run option on `sub`, those this program lacks as well (they
  // are refused by Check with a message naming them). The program's model
  // says whether it offers a choice of species, and within which limits.
  void Add(CLI::App& sub, const ProgramInfo& program);
  // Converts the texts and refuses options the program does not have.
  // Throws UsageError.
  void Check(const ShellVariant& v);
  // The species count, before the model is defined (models that offer a
  // choice of species).
  void ApplySpecies(Session& s) const;
  // Times and run settings, checked as the options dialog checks them.
  // Throws UsageError.
  void Apply(Session& s) const;
  // The common start of a headless command on a session whose dialogs are set:
  // the model defined, both input files there, the parameter file read, the
  // file names and these options applied. Returns 0 when the session is ready,
  // otherwise the exit status (1 or 2) after the reason has gone to `err`.
  int Prepare(Session& s, const std::string& par, const std::string& drr, std::ostream& err) const;
  // The options as they were given, to repeat them on another command line.
  std::vector<std::string> Given() const;

  bool quiet = false;
  std::optional<uint64_t> seed;

 private:
  friend std::shared_ptr<const RunArgs> ParseRunArgs(const std::vector<std::string>&, const ProgramInfo&);
  struct Value {
    explicit Value(const char* n) : name(n) {}
    const char* name;
    std::string text;
    CLI::Option* opt = nullptr;
  };
  struct Flag {
    explicit Flag(const char* n) : name(n) {}
    const char* name;
    bool on = false;
    CLI::Option* opt = nullptr;
  };
  Value start_{"--start"}, stop_{"--stop"}, timeStep_{"--time-step"},
      discreteStep_{"--discrete-step"}, errorMult_{"--error-mult"}, outputStep_{"--output-step"},
      outputOffset_{"--output-offset"}, yearly_{"--yearly"}, repeat_{"--repeat-drivers"},
      reset_{"--reset-every"}, steady_{"--steady-state"}, checkEvery_{"--check-every"},
      species_{"--species"}, seed_{"--seed"}, maxOutput_{"--max-output"};
  Flag endOnly_{"--end-only"}, append_{"--append"}, hold_{"--hold"}, quiet_{"--quiet"};

  std::optional<double> start, stop, timeStep, discreteStep, outputStep, outputOffset, yearly,
      steadyPercent, maxOutputMB;
  std::optional<long long> errorMult, repeat, reset, checkEvery, species;
  // The limits of the species count; nothing when the model offers no choice.
  std::optional<std::pair<int, int>> speciesLimits_;
};

// Run options given as words ("--stop", "1825", ...), parsed and checked as
// the command line parses and checks them: a batch another front end starts
// runs as `batch` with the same words does. Throws UsageError.
std::shared_ptr<const RunArgs> ParseRunArgs(const std::vector<std::string>& words, const ProgramInfo& program);

}  // namespace nuv
