// The run's rows as a NetCDF-4 file after the CF conventions (1.8): an
// unlimited `time` dimension with a `time` coordinate in days of the models'
// 365-day years, one variable per output column named by its symbol, with the
// column's name as `long_name` and the model's units; global attributes say
// which program, model, files, options and seed made it and when, and the
// group `parameters` holds every parameter's value. Rows are gathered into
// blocks and written block by block on a writer thread beside the run, each
// variable shuffled, deflated (level 1, by libdeflate through
// deflatefilter.h) and chunked along time by the block, so that memory stays
// that of a few blocks. The file is
// written under a temporary name and moved into place when the run ends, on
// every path: a run that fails or is cancelled leaves a file that opens with
// the rows done, a run killed outright leaves the previous file as it was.
#pragma once

#include <string>
#include <vector>

#include "outputformat.h"
#include "rowring.h"
#include "rowsink.h"
#include "stagedfile.h"

namespace nuv {

// Rows per block, and the chunk length along time.
inline constexpr size_t kNetCdfBlockRows = 4096;
// The origin of the time coordinate: model time 0 is its start.
inline constexpr const char* kNetCdfTimeUnits = "days since 0001-01-01 00:00:00";

// Days per unit of the model's time ("day", "days" 1; "year", "years" 365).
double DaysPerTimeUnit(const std::string& timeunit);

class NetCdfSink : public RowSink {
 public:
  NetCdfSink(std::string fileName, OutputForm form, RunDescription description);
  ~NetCdfSink() override;

  void Header(const ModelData& md, bool append) override;
  void Row(double time, const ModelData& md) override;
  void Close() override;

  const std::string& fileName() const { return fileName_; }
  const std::string& partialName() const { return staged_.tempName(); }

 private:
  void Define(const ModelData& md);
  void WriteBlock(const double* values, size_t rows);  // on the writer thread

  std::string fileName_;
  OutputForm form_;
  RunDescription description_;
  StagedFile staged_;
  int ncid_ = -1;
  std::vector<int> varids_;  // per column, the time's first
  size_t fields_ = 0;
  double daysPerUnit_ = 1;
  std::vector<double> column_;  // the writer thread's
  size_t rowsWritten_ = 0;       // the writer thread's
  BackgroundRows rows_;
};

}  // namespace nuv
