// One run of the model from StartTime to StopTime: the initial evaluation, the
// integration step by step, the evaluation after every step with its discrete
// flag, the output rules, the special runs (repeat drivers, reset, hold, steady
// state), progress and cancel, and the end steps on every path.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rowsink.h"
#include "runloop.h"
#include "runreporter.h"
#include "session.h"

namespace nuv {

// Makes one run on the session. Never throws: a failure ends the run through the
// end steps and comes back in the result (and to RunEnded). The rows go to each
// of `sinks`, in order, and nowhere else: a caller that wants the output file
// passes an OutputFileSink (sinks.h; MakeFileRun does). A run touches no state
// outside its session: runs on separate sessions may go in parallel threads.
RunResult MakeRun(Session& s, RunReporter* reporter, uint64_t seed,
                  const std::vector<RowSink*>& sinks = {});

// What a run that has ended tells its user, in the same words and order for the
// command line and the windows: the driver file's warning when the run went past
// its last row, then the failure, if any (one a line, without a final line end).
// Empty after a run that went well within its drivers. Asked before the driver
// file is opened again, which forgets where it ended.
std::string RunEndMessage(const Session& s, const RunResult& r);

// The clock's seed for a run's random generator.
uint64_t ClockSeed();

// The time of the first row a run can write: the start time for the simple run
// loop, one time unit before it for the full loop (its row of the initial
// state, before the first step).
double FirstRowTime(const RunSetup& setup);

}  // namespace nuv
