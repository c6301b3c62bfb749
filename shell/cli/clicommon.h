// What the subcommands of the command line share: the context they run in,
// usage errors, number arguments, the stderr dialogs, the terminal progress bar
// and the stop request that SIGINT and SIGTERM make.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "dialogs.h"
#include "figure.h"
#include "outputformat.h"
#include "variant.h"

namespace CLI {
class App;
}

namespace nuv {

struct CliContext {
  const ProgramInfo& program;
  std::ostream& out;
  std::ostream& err;
  // Draws the figures of --plot; empty in a build without windows.
  PlotWriter plot;
};

// A mistake in the command line: exit status 2.
struct UsageError {
  std::string message;
};

// Number arguments: a finite number, or a whole number; else a UsageError
// naming the option.
double NumberArg(const std::string& option, const std::string& text);
long long IntegerArg(const std::string& option, const std::string& text);
// --format: out, csv or netcdf; nullopt when not given (empty).
std::optional<OutputFormat> FormatArg(const std::string& text);

// The limits of a species count as the help and the messages give them: "1 to 5".
std::string SpeciesRange(std::pair<int, int> limits);
// The limits of the species count of the program's model; nothing when the
// model offers no choice of species.
std::optional<std::pair<int, int>> SpeciesLimits(const ProgramInfo& program);

// Messages of the core go to stderr; questions are answered No.
class StderrDialogs : public Dialogs {
 public:
  explicit StderrDialogs(std::ostream& err) : err_(err) {}
  Answer Message(const std::string& text, MsgType, MsgButtons buttons) override;

 private:
  std::ostream& err_;
};

// True when `err` is the process's stderr and that is a terminal.
bool IsTerminal(const std::ostream& err);

// A one-line progress bar redrawn in place on a terminal.
class TerminalBar {
 public:
  explicit TerminalBar(std::ostream& err) : err_(err) {}
  // Draws the bar at `percent` (0..100) followed by `text`.
  void Draw(int percent, const std::string& text);
  // Ends the bar's line when one was drawn.
  void Finish();

 private:
  std::ostream& err_;
  std::string last_;
};

// While alive, SIGINT and SIGTERM ask the command to stop (StopRequested turns
// true); a second signal ends the program at once. The previous handlers are put
// back at the end.
class StopOnSignals {
 public:
  StopOnSignals();
  ~StopOnSignals();
  StopOnSignals(const StopOnSignals&) = delete;
  StopOnSignals& operator=(const StopOnSignals&) = delete;
  static bool StopRequested();
  // True while an instance has the handlers in place.
  static bool Installed();
  // Asks for a stop as a signal would (tests, and the signal handler itself).
  static void RequestStop();
};

// A subcommand: registers itself on the program's command line and returns the
// action to run when it was chosen (the action returns the exit status).
using CommandAction = std::function<int()>;
using AddCommand = CommandAction (*)(CLI::App& app, CliContext& ctx);

CommandAction AddRunCommand(CLI::App& app, CliContext& ctx);
CommandAction AddDesignCommand(CLI::App& app, CliContext& ctx);
CommandAction AddBatchCommand(CLI::App& app, CliContext& ctx);
CommandAction AddAnalyseCommand(CLI::App& app, CliContext& ctx);
CommandAction AddGatherCommand(CLI::App& app, CliContext& ctx);
CommandAction AddFitCommand(CLI::App& app, CliContext& ctx);

}  // namespace nuv
