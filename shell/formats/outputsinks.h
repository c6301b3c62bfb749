// The sink that writes a run's output file in the format the user chose:
// the fixed-width .out file, CSV or NetCDF.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "outputformat.h"
#include "rowsink.h"
#include "session.h"

namespace nuv {

// What a file written for a run on `s` says about how it was made: the
// program, the input files, the times, the options as given (`runOptions`) and
// the seed when the model draws random numbers.
RunDescription DescribeRun(const Session& s, const std::string& runOptions, uint64_t seed);

// The output file of a run on `s` (its outFileName) in `format`. Every format
// makes the same checks on the target when the run opens it, and holds the
// same lock while it writes (as OutputFileSink does).
std::unique_ptr<RowSink> MakeOutputSink(OutputFormat format, const Session& s, const RunDescription& d);

// The file extension of a format, with its point: ".out", ".csv", ".nc".
const char* OutputExtension(OutputFormat format);

// What the command line tells after a run that failed or was stopped: where
// the rows written are ("run.nc keeps the 120 rows written."). Empty when the
// run wrote no row.
std::string RowsKeptMessage(const std::string& fileName, long rows);

// The options text of a command line: the words joined by blanks, a word with
// blanks or quotes quoted.
std::string JoinOptions(const std::vector<std::string>& words);

}  // namespace nuv
