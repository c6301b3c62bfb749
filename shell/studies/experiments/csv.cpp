/*
 * Reads and writes comma-separated text in which one record is one physical line. CsvReader
 * gathers a line byte by byte and hands it to SplitCsv; JoinCsv quotes fields so that SplitCsv
 * gets their commas and quotes back. NumberText and ParseNumber convert between doubles and text.
 */
#include "csv.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "numfmt.h"
#include "stypes.h"
#include "textio.h"

namespace nuv::exp {

std::vector<std::string> SplitCsv(std::string_view line) {
  // Starting with one field makes an empty line one empty field, and "a," two fields.
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // The doubled quote is tested before the closing one, and ++i passes its second half, so
      // "a""b" gives a"b.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') fields.back() += '"', ++i;
      else if (c == '"') quoted = false;
      else fields.back() += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else if (c != '\r' && c != '\n') {
      fields.back() += c;
    }
  }
  // Blanks around unquoted fields are not part of them.
  for (std::string& f : fields) {
    const size_t b = f.find_first_not_of(" \t");
    const size_t e = f.find_last_not_of(" \t");
    f = b == std::string::npos ? "" : f.substr(b, e - b + 1);
  }
  return fields;
}

std::string JoinCsv(const std::vector<std::string>& fields) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) line += ',';
    const std::string& f = fields[i];
    if (f.find_first_of(",\"\r\n") == std::string::npos) {
      line += f;
      continue;
    }
    line += '"';
    for (char c : f) {
      // A line break becomes a blank because CsvReader ends a line at each newline, even within
      // quotes.
      if (c == '\n' || c == '\r') c = ' ';
      if (c == '"') line += '"';
      line += c;
    }
    line += '"';
  }
  return line;
}

std::string NumberText(double v) {
  char buf[64];
  // Without a precision, to_chars gives the shortest text that reads back as the same double, such
  // as 0.1, whatever the locale.
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, ec == std::errc() ? p : buf);
}

bool ParseNumber(std::string_view text, double& v) {
  return TryStrToFloat(text, v) && std::isfinite(v);
}

CsvReader::CsvReader(const std::string& fileName) : f_(nullptr), file_(fileName) {
  textio::RequireRegularFile(fileName);  // a folder or pipe is named as such, never read as an empty file
  f_ = std::fopen(fileName.c_str(), "r");
  // A constructor that throws runs no destructor, so the fclose there never gets a null f_.
  if (!f_) throw Exception("Cannot open " + fileName + ": " + std::strerror(errno));
}

CsvReader::~CsvReader() { std::fclose(f_); }

bool CsvReader::Next(std::vector<std::string>& fields) {
  std::string text;
  for (;;) {
    text.clear();
    // Blank lines count too, so Where gives the line number an editor shows; reaching the end
    // takes the step back.
    ++line_;
    int c;
    while ((c = std::fgetc(f_)) != EOF && c != '\n') {
      if (c == '\0') throw Exception(Where() + "the line holds a NUL byte");
      text += static_cast<char>(c);
      if (text.size() > (1u << 20)) throw Exception(Where() + "the line is longer than 1 MB");
    }
    if (c == EOF && std::ferror(f_)) throw Exception("Error reading " + file_ + ": " + std::strerror(errno ? errno : EIO));
    // False when the file ends before a newline, the sign of a last line that may be incomplete.
    ended_ = c == '\n';
    if (c == EOF && text.empty()) {
      --line_;
      return false;
    }
    if (line_ == 1 && text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);  // byte-order mark
    if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
    fields = SplitCsv(text);
    return true;
  }
}

std::string CsvReader::Where() const { return file_ + ", line " + std::to_string(line_) + ": "; }

void WriteFileAtomically(const std::string& fileName, const std::string& text) {
  textio::WriteFileReplacing(fileName, text);
}

}  // namespace nuv::exp
