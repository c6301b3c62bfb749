// Many runs of one program: each row of a design is one run of the base
// parameter file with the row's values put in, on its own session, spread over
// worker threads. One summary row per run (run id, design values, seed, status,
// message, chosen outputs) is written as soon as the run ends, in design order.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "design.h"
#include "outputformat.h"
#include "session.h"

namespace nuv::exp {

struct BatchSettings {
  ProgramInfo program;
  std::string par, drr, outdir;
  std::string designFile;  // the design's file name, for messages (may be empty)
  // Before the model is defined (the species count), and after the parameter
  // file is read (run times and settings).
  std::function<void(Session&)> beforeDefine, configure;
  std::vector<double> at;            // output times to record; empty: the end of the run
  std::vector<std::string> columns;  // output columns; {"states"}: every state
  bool keepOutputs = false;
  OutputFormat outputFormat = OutputFormat::Out;  // of the kept output files
  std::string runOptions;  // the run options as given, for the files that say how they were made
  long replicates = 1;               // runs per design row, seeds base, base+1, ...
  uint64_t seed = 0;                 // the base seed
  // False when the seed came from the clock: a resume, or a later task of a
  // job array, then takes the seed the batch recorded.
  bool seedChosen = true;
  int jobs = 1;
  bool resume = false;
  int task = -1, tasks = 1;          // task >= 0: only this slice, into OUTDIR/parts/
  // Called after every finished run (from any thread, one at a time).
  std::function<void(long done, long total, double secondsLeft)> progress;
  // Polled during runs: true stops the batch after the runs under way are cancelled.
  std::function<bool()> stopRequested;
};

struct BatchResult {
  long total = 0;    // runs of this batch or slice
  long skipped = 0;  // already recorded (resume)
  long ok = 0, failed = 0;
  bool stopped = false;
  std::string summary;  // the summary file written
};

// The rows [first, last) of `rows` runs that task `task` of `tasks` makes.
std::pair<long, long> Slice(long rows, int task, int tasks);

// The summary file of a batch or of one task's slice.
std::string SummaryPath(const std::string& outdir, int task, int tasks);
// The slice files of OUTDIR/parts as (task, tasks, path), by task.
struct PartFile {
  int task, tasks;
  std::string path;
};
std::vector<PartFile> ListParts(const std::string& outdir);

// The summary header of a batch: run, parameters, seed (when the model uses
// one), status, message and the recorded outputs. Checks the column names
// against the model (Exception naming the unknown column).
std::vector<std::string> SummaryHeader(const BatchSettings& s, const Design& d);

// Runs the batch. Only a failure of the run itself (the model's, the
// integrator's) is a "failed" row. Exception, before the first run, for what
// would fail every run or mix batches: an output folder that cannot be made,
// another batch or gather at work in it, a folder that holds runs of other
// settings (design, parameter or driver file, run settings, columns, times,
// replicates, seed), an existing summary without resume, a file that is no
// parameter file, a design parameter the model lacks, a time of `at` no row is
// written at. Exception, stopping the batch with the runs under way left
// unrecorded (a resume makes them), when a file cannot be written: the summary,
// or a run's kept output.
BatchResult RunBatch(const Design& d, const BatchSettings& s);

// Exception naming a time of `at` at which no run of the session `s` (set up
// as every run is) writes a row: one outside the span of its rows.
void RequireRowsAt(const Session& s, const std::vector<double>& at);

// Clears what killed batches and gathers left in OUTDIR (scratch files, the
// temporary files of whole-file writes); for the one holding it alone.
void ClearScratch(const std::string& outdir);

// Holds OUTDIR for a batch or gather: a local batch or gather alone
// (exclusive), the tasks of a job array together (shared) but each slice once.
// Exception naming the folder when another holds it.
class FolderLock {
 public:
  enum class Kind { Alone, Shared };
  FolderLock(const std::string& outdir, Kind kind);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  // Holds one more file of the folder alone (a task's slice).
  void AlsoAlone(const std::string& file);

 private:
  std::vector<int> fds_;
};

}  // namespace nuv::exp
