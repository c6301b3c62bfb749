// How a run reports to whoever started it and learns that it should stop. A
// window run and a command-line run differ only in their reporter: the run
// itself never talks to a window and never reads a window's marks.
#pragma once

#include <string>

namespace nuv {

struct Session;

// Every hook is called on the thread that makes the run; a reporter that
// serves a window on another thread passes the calls on to it.
class RunReporter {
 public:
  virtual ~RunReporter() = default;

  // Before anything else: show the progress window, disable the windows.
  virtual void RunStarting(Session&) {}

  // After every step: how much of the run is done, 0 to 100 (never more).
  virtual void Progress(Session&, int /*percent*/) {}

  // Asked after every step's progress report: true ends the run after that
  // step, as a cancel (the rows written so far stay; no failure follows).
  // Answers false unless the reporter says otherwise.
  virtual bool CancelRequested(Session&) { return false; }

  // After the run's end steps (files closed, output available, reset-marked
  // states restored). `failure` is empty after a normal end or a cancel.
  virtual void RunEnded(Session&, const std::string& /*failure*/, bool /*cancelled*/) {}
};

}  // namespace nuv
