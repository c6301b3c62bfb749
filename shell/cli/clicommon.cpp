/*
 * Turns argument text into checked values and handles the terminal and signals for the
 * subcommands. The argument functions throw UsageError with the option's name, so callers need no
 * error codes. The progress bar remembers its last line to redraw only on change. The stop request
 * is a process-wide flag: a signal handler sets it, and running work polls it through
 * StopRequested.
 */
#include "clicommon.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "numfmt.h"

namespace nuv {

double NumberArg(const std::string& option, const std::string& text) {
  double v;
  if (!TryStrToFloat(text, v)) throw UsageError{option + ": '" + text + "' is not a number"};
  if (!std::isfinite(v)) throw UsageError{option + ": '" + text + "' is not a finite number"};
  return v;
}

std::optional<OutputFormat> FormatArg(const std::string& text) {
  if (text.empty()) return std::nullopt;
  const std::optional<OutputFormat> f = ParseOutputFormat(text);
  if (!f) throw UsageError{"--format must be out, csv or netcdf, not '" + text + "'"};
  return f;
}

// The whole text must be digits with at most a leading minus; from_chars takes neither spaces nor
// a plus sign, so "+5" and "12x" are refused. A number beyond long long is called too large or too
// small only when nothing follows its digits.
long long IntegerArg(const std::string& option, const std::string& text) {
  long long v = 0;
  const char* b = text.data();
  const char* e = b + text.size();
  auto [p, ec] = std::from_chars(b, e, v);
  if (ec == std::errc::result_out_of_range && p == e)
    throw UsageError{option + ": '" + text + "' is too " + (text[0] == '-' ? "small" : "large")};
  if (ec != std::errc() || p != e) throw UsageError{option + ": '" + text + "' is not a whole number"};
  return v;
}

std::string SpeciesRange(std::pair<int, int> limits) {
  return std::to_string(limits.first) + " to " + std::to_string(limits.second);
}

std::optional<std::pair<int, int>> SpeciesLimits(const ProgramInfo& program) {
  const std::unique_ptr<Model> model = program.makeModel();
  const SpeciesCapability* species = model->speciesCapability();
  if (!species) return std::nullopt;
  return std::pair{species->MinSpeciesCount(), species->MaxSpeciesCount()};
}

Answer StderrDialogs::Message(const std::string& text, MsgType, MsgButtons buttons) {
  err_ << text << "\n";
  return buttons == MsgButtons::Ok ? Answer::Ok : Answer::No;
}

bool IsTerminal(const std::ostream& err) { return &err == &std::cerr && isatty(fileno(stderr)); }

void TerminalBar::Draw(int percent, const std::string& text) {
  // Fifty cells of two percent each: 37 fills 18.
  const int filled = std::clamp(percent, 0, 100) / 2;
  std::string line = "\r[" + std::string(static_cast<size_t>(filled), '#') +
                     std::string(static_cast<size_t>(50 - filled), ' ') + "] " + text;
  if (line == last_) return;
  // Blank out what a longer previous line left behind.
  const size_t width = line.size();
  if (last_.size() > width) line += std::string(last_.size() - width, ' ');
  // Stores the line without its padding, so the next call compares and measures only real text.
  last_ = line.substr(0, width);
  err_ << line << std::flush;
}

void TerminalBar::Finish() {
  if (!last_.empty()) err_ << "\n";
  last_.clear();
}

namespace {

// Only a lock-free atomic may be touched from a signal handler.
std::atomic<bool> gStop{false};
static_assert(std::atomic<bool>::is_always_lock_free);

std::atomic<bool> gInstalled{false};
// There is one saved pair for the whole process, so a second StopOnSignals must not be created
// while one is alive.
struct sigaction gOldInt, gOldTerm;

extern "C" void OnStopSignal(int) { gStop.store(true); }

}  // namespace

StopOnSignals::StopOnSignals() {
  // Cleared before the handlers go in, so a signal that arrives during setup is not wiped out.
  gStop.store(false);
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND;  // the second signal ends the program
  sigaction(SIGINT, &sa, &gOldInt);
  sigaction(SIGTERM, &sa, &gOldTerm);
  gInstalled.store(true);
}

StopOnSignals::~StopOnSignals() {
  gInstalled.store(false);
  sigaction(SIGINT, &gOldInt, nullptr);
  sigaction(SIGTERM, &gOldTerm, nullptr);
  gStop.store(false);
}

bool StopOnSignals::StopRequested() { return gStop.load(); }
bool StopOnSignals::Installed() { return gInstalled.load(); }
void StopOnSignals::RequestStop() { gStop.store(true); }

}  // namespace nuv
