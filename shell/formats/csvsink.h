// The run's rows as CSV: a header line of column names (as in the output
// file's header), then one line per output row, every value in the shortest
// decimal text that reads back to the same double, with a point as decimal
// separator. The units go to a companion file NAME.units.csv (one line per
// column: column, symbol, units), so that the table itself reads into pandas,
// R or a spreadsheet with no options. Both files are written under temporary
// names and moved into place when the run ends, on every path: a run that
// fails or is cancelled leaves the rows it made, a run killed outright leaves
// the previous files as they were.
#pragma once

#include <cstdio>
#include <string>

#include "outputformat.h"
#include "rowsink.h"
#include "stagedfile.h"

namespace nuv {

// The companion file of a CSV output: "run.csv" -> "run.units.csv" (any other
// name gets ".units.csv" added).
std::string CsvUnitsFileName(const std::string& csvName);

// One field as CSV writes it: quoted (with inner quotes doubled) when it holds
// a comma, a quote, a line end or blanks at either end.
std::string CsvField(const std::string& text);

class CsvSink : public RowSink {
 public:
  CsvSink(std::string fileName, OutputForm form, RunDescription description);
  ~CsvSink() override;

  void Header(const ModelData& md, bool append) override;
  void Row(double time, const ModelData& md) override;
  void Close() override;

  const std::string& fileName() const { return fileName_; }
  // Where the rows are while the run writes them (empty before the header).
  const std::string& partialName() const { return data_.tempName(); }

 private:
  void WriteBuffer();

  std::string fileName_;
  OutputForm form_;
  RunDescription description_;
  StagedFile data_, units_;
  std::FILE* f_ = nullptr;
  int fields_ = 0;
  std::vector<double> row_;
  std::string buf_;
};

}  // namespace nuv
