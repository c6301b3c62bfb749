// Merges the slices a job array wrote into OUTDIR/parts into one summary, and
// finds the runs that are missing or failed.
#pragma once

#include <string>
#include <vector>

namespace nuv::exp {

struct GatherResult {
  std::string summary;               // OUTDIR/summary.csv
  int tasks = 0;
  long runs = 0, failed = 0;         // rows gathered, of them failed
  std::vector<long> failedRuns;      // run ids
  std::vector<long> missingRuns;     // run ids with no row (or fewer rows than replicates)
  std::vector<long> missingTasks;    // tasks to submit again
};

// Exception when there are no parts, or parts of different batches.
GatherResult Gather(const std::string& outdir);

}  // namespace nuv::exp
