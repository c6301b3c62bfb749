// The forms a run's output can take: the fixed-width output file (the suite's
// own), CSV for spreadsheets and data-frame readers, and NetCDF-4 with the CF
// conventions for the tools of the climate and ecosystem community. The
// helpers here describe a run's output columns the same way for every form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "outputfile.h"
#include "stypes.h"

namespace nuv {

enum class OutputFormat { Out, Csv, NetCdf };

// "out", "csv", "netcdf" (also "nc"); nullopt for any other word.
std::optional<OutputFormat> ParseOutputFormat(std::string_view word);
const char* OutputFormatName(OutputFormat f);

// The format a run writes: the one asked for, else the one the output file's
// extension names (".nc", ".csv", any case), else the fixed-width file.
OutputFormat ChooseOutputFormat(std::optional<OutputFormat> asked, const std::string& fileName);

// A variable name the CF conventions accept: a letter first, then letters,
// digits and underscores; anything else becomes '_', and a name that would not
// start with a letter gets "v_" in front.
std::string CfName(std::string_view symbol);
// CF names for `symbols`, made unique by a suffix "_2", "_3", ... and never
// equal to one of `taken`.
std::vector<std::string> UniqueCfNames(const std::vector<std::string>& symbols,
                                       const std::vector<std::string>& taken);

// What a file written for a run says about how it was made.
struct RunDescription {
  std::string program;  // program name and version, "nuviv_r2 1.0.0"
  std::string parFile, drvFile;
  std::string runOptions;        // as given on the command line
  std::optional<uint64_t> seed;  // only where the model draws random numbers
  double startTime = 0, stopTime = 0;
};

// The shortest decimal text that reads back to the same double; "NaN", "Inf"
// and "-Inf" for the values that are no number. Returns the end of the text
// (at most 32 characters from `p`).
char* PutShortest(char* p, double v);

}  // namespace nuv
