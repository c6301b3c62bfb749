// Comma-separated files of the experiments: fields quoted only when they hold a
// comma, quote or line end; numbers in the shortest form that reads back to the
// same double, always with a point.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace nuv::exp {

// Splits one line into fields ("" quotes a quote inside a quoted field).
std::vector<std::string> SplitCsv(std::string_view line);
// Joins fields into one line, quoting where needed (no line end).
std::string JoinCsv(const std::vector<std::string>& fields);

// The shortest text that reads back to exactly v.
std::string NumberText(double v);
// A finite number, or false.
bool ParseNumber(std::string_view text, double& v);

// Reads a regular file line by line; names file and line in its errors, and a
// folder or pipe given for it as such.
class CsvReader {
 public:
  explicit CsvReader(const std::string& fileName);  // Exception when it cannot be opened
  ~CsvReader();
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;
  // The next non-empty line's fields; false at the end.
  bool Next(std::vector<std::string>& fields);
  long line() const { return line_; }
  // Whether the line Next returned ended with its line end: the last line of a
  // file cut short by a kill or a full disk does not, and its last field may
  // be cut inside a number.
  bool LineEnded() const { return ended_; }
  const std::string& file() const { return file_; }
  // "FILE, line N: " for messages.
  std::string Where() const;

 private:
  std::FILE* f_;
  std::string file_;
  long line_ = 0;
  bool ended_ = false;
};

// Writes a whole file through a temporary beside it, renamed over the target at
// the end, so a failure never leaves a half-written file in place of a good one;
// a link stays a link, a device or named pipe is written into, never replaced
// (textio::WriteFileReplacing).
void WriteFileAtomically(const std::string& fileName, const std::string& text);

}  // namespace nuv::exp
