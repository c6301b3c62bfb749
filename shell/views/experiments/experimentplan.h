// What the Experiments window knows of an experiment beyond the files the
// command line writes: the settings it was made with (OUTDIR/experiment.csv),
// the run options as command-line words, so that `batch --resume`, `gather`
// and a Slurm job array go on with exactly the same runs, and the commands
// that do so (OUTDIR/commands.txt). No windowing here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "experiments/batch.h"
#include "experiments/design.h"
#include "experiments/ranges.h"
#include "runoptions.h"
#include "variant.h"

namespace nuv {

struct Session;

// "grid", "lhs", "sobol" or "morris".
inline std::string MethodWord(exp::Method m) { return exp::MethodName(m); }

// Morris trajectories or Saltelli blocks, told from the design's values (a
// design made elsewhere carries no name of its method); none for a grid or a
// Latin hypercube.
std::optional<exp::Method> IndicesMethod(const exp::Design& d);

struct ExperimentPlan {
  std::string program;  // the program that made the experiment
  exp::Method method = exp::Method::Morris;
  long n = 10;
  uint64_t designSeed = 1;
  std::vector<exp::Range> ranges;
  std::string par, drr;                // absolute paths of the base files
  std::vector<std::string> runOptions;  // as command-line words (--stop 1825 ...)
  std::vector<std::string> columns;    // empty: every state
  std::vector<double> at;              // empty: the end of each run
  uint64_t seed = 0;                   // the runs' base seed (models that take one)
  long replicates = 1;
  int jobs = 1;
};

// The number of species of the session's model (0: it has none to choose).
int SpeciesOf(const Session& s);

// The run settings of a window as command-line words that `run` and `batch`
// take: times, time steps, output rule, special runs, species, output limit.
// A batch's runs write files of their own, so appending is left out.
std::vector<std::string> RunOptionWords(const ShellVariant& v, const RunTimes& times, const TRunOptions& o,
                                        double outputLimit, int species);

// The batch settings of a plan: the run options applied by the command line's
// own code, so the window's runs are those `batch` makes. UsageError's text
// becomes an Exception.
exp::BatchSettings BatchSettingsOf(const ExperimentPlan& plan, const ProgramInfo& program,
                                   const std::string& outdir);

// Whether the program's runs record a seed (and so take replicates).
bool RunsTakeSeed(const ProgramInfo& program);

// RANGES.csv's text: header and one parameter,low,high,scale line per range.
std::string RangesText(const std::vector<exp::Range>& ranges);

// The command lines that make, resume, gather and analyse the experiment,
// their file names quoted for a POSIX shell.
std::string CommandsText(const ExperimentPlan& plan, const std::string& outdir);

// Writes OUTDIR/ranges.csv, OUTDIR/experiment.csv and OUTDIR/commands.txt,
// each whole or not at all. Makes the folder when needed.
void WriteExperimentFiles(const ExperimentPlan& plan, const std::string& outdir);
// Reads OUTDIR/experiment.csv (everything but the ranges, which need the
// model's parameter table: exp::ReadRanges of OUTDIR/ranges.csv); Exception
// naming file, line and setting.
ExperimentPlan ReadExperimentFile(const std::string& file);

// The rows of a summary as written, failed ones too.
struct SummaryTable {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
  size_t statusAt = 0;     // index of "status"
  size_t firstOutput = 0;  // the first recorded output
  size_t parameters = 0;   // design values after "run"
  long failed = 0;
  bool RowOk(size_t r) const { return rows[r][statusAt] == "ok"; }
  std::vector<std::string> outputs() const {
    return {header.begin() + static_cast<long>(firstOutput), header.end()};
  }
};
// Exception naming file and line.
SummaryTable ReadSummaryTable(const std::string& file);

// The output columns and times a summary records ("Bc@365" is Bc at 365; a
// plain name is the end of the run), in the order first met.
void ColumnsAndTimes(const std::vector<std::string>& outputs, std::vector<std::string>& columns,
                     std::vector<double>& at);

// The runs of the design that the summary does not record yet (by replicate).
long MissingRuns(const exp::Design& d, const SummaryTable& t, long replicates);

}  // namespace nuv
