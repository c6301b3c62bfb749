/*
 * Turns a run's rows into CSV text, gathered in one string and passed on about a megabyte at a
 * time. Header must come first: it fixes the columns, writes the whole units companion and opens
 * the data file that Row needs. Close writes what is still gathered and commits both files, while
 * destruction without Close discards them.
 */
#include "csvsink.h"

#include "outputguard.h"
#include "textio.h"

namespace nuv {

namespace {

// Lines are gathered and handed to the system in pieces of about this size.
constexpr size_t kFlushBytes = 1 << 20;

}  // namespace

std::string CsvUnitsFileName(const std::string& csvName) {
  const size_t n = csvName.size();
  // The length test is strict, so a bare ".csv" becomes ".csv.units.csv". Mixed case is not
  // matched: "run.Csv" gives "run.Csv.units.csv".
  if (n > 4 && (csvName.compare(n - 4, 4, ".csv") == 0 || csvName.compare(n - 4, 4, ".CSV") == 0))
    return csvName.substr(0, n - 4) + ".units.csv";
  return csvName + ".units.csv";
}

std::string CsvField(const std::string& text) {
  const bool quote = text.find_first_of(",\"\r\n") != std::string::npos ||
                     (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  if (!quote) return text;
  std::string q = "\"";
  for (char c : text) {
    // A quote inside the text is written twice: 5" pipe, now comes out as "5"" pipe, now".
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

CsvSink::CsvSink(std::string fileName, OutputForm form, RunDescription description)
    : fileName_(std::move(fileName)), form_(form), description_(std::move(description)) {}

CsvSink::~CsvSink() {
  if (f_) std::fclose(f_);
  // A sink left without Close (its run never ended) leaves no stray files.
  data_.Discard();
  units_.Discard();
}

void CsvSink::Header(const ModelData& md, bool append) {
  if (append) throw EInOutError("Cannot append to " + fileName_ + ": only the .out format can be appended to.");
  const std::string unitsName = CsvUnitsFileName(fileName_);
  // The companion is an output too: it must not be one of the run's inputs.
  RefuseOutputOverInput(unitsName,
                        {{"parameter file", description_.parFile}, {"driver file", description_.drvFile}});
  const std::vector<OutputColumn> columns = OutputColumns(md, form_);
  fields_ = static_cast<int>(columns.size());
  row_.resize(columns.size());

  std::string units = "column,symbol,units\n";
  for (const OutputColumn& c : columns)
    units += CsvField(c.fullName) + "," + CsvField(c.symbol) + "," + CsvField(c.units) + "\n";
  // The companion is finished before the data file is opened, so a failure here leaves f_ null:
  // Row then refuses and Close does nothing.
  std::FILE* u = textio::OpenOrThrow(units_.Begin(unitsName), "wb", "create");
  try {
    textio::WriteAll(u, units, unitsName);
  } catch (...) {
    std::fclose(u);
    units_.Discard();
    throw;
  }
  if (std::fclose(u) != 0) {
    units_.Discard();
    throw EInOutError("Error writing " + unitsName);
  }

  f_ = textio::OpenOrThrow(data_.Begin(fileName_), "wb", "create");
  // buf_ already gathers the lines, so a second buffer in stdio would only copy them again.
  std::setvbuf(f_, nullptr, _IONBF, 0);
  buf_.clear();
  for (size_t k = 0; k < columns.size(); ++k) {
    if (k) buf_ += ',';
    buf_ += CsvField(columns[k].fullName);
  }
  buf_ += '\n';
  WriteBuffer();
}

void CsvSink::Row(double time, const ModelData& md) {
  if (!f_) throw EInOutError("File not open: " + fileName_);
  GatherRow(time, md, form_, row_.data());
  const size_t at = buf_.size();
  // Each field gets 33 bytes, a comma and up to 32 characters of number, plus one byte for the
  // line end: 3 fields reserve 100. PutShortest writes through a bare pointer, so this room must
  // be there first; the unused tail is cut off below.
  buf_.resize(at + static_cast<size_t>(fields_) * 33 + 1);
  char* const start = buf_.data() + at;
  char* p = start;
  for (int k = 0; k < fields_; ++k) {
    if (k) *p++ = ',';
    p = PutShortest(p, row_[static_cast<size_t>(k)]);
  }
  *p++ = '\n';
  buf_.resize(at + static_cast<size_t>(p - start));
  if (buf_.size() >= kFlushBytes) WriteBuffer();
}

void CsvSink::WriteBuffer() {
  textio::WriteAll(f_, buf_, data_.tempName());
  buf_.clear();
}

void CsvSink::Close() {
  if (!f_) return;
  std::string failure;
  try {
    WriteBuffer();
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (std::fclose(f_) != 0 && failure.empty()) failure = "Error writing " + data_.tempName();
  // Cleared before the commits and the throw, so that neither a second Close nor the destructor
  // closes the stream again.
  f_ = nullptr;
  // The rows that reached the file take the output's place, whatever the run's end.
  data_.Commit();
  units_.Commit();
  if (!failure.empty()) throw EInOutError(failure);
}

}  // namespace nuv
