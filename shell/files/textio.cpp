#include "textio.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "numfmt.h"
#include "stypes.h"

namespace nuv::textio {

std::string OpenFailure(const std::string& fileName, const char* what, int err) {
  return std::string("Cannot ") + what + " " + fileName + ": " + std::strerror(err);
}

std::FILE* OpenOrThrow(const std::string& fileName, const char* mode, const char* what) {
  errno = 0;
  std::FILE* f = std::fopen(fileName.c_str(), mode);
  if (!f) throw EInOutError(OpenFailure(fileName, what, errno ? errno : EIO));
  return f;
}

bool ReadLine(std::FILE* f, std::string& line, const std::string& fileName) {
  line.clear();
  char buf[4096];
  bool any = false;
  while (std::fgets(buf, sizeof buf, f)) {
    any = true;
    const size_t len = std::strlen(buf);
    if (len > 0 && buf[len - 1] == '\n') {
      line.append(buf, len - 1);
      break;
    }
    line.append(buf, len);
  }
  if (std::ferror(f)) {
    const int err = errno ? errno : EIO;
    throw EInOutError("Error reading " + fileName + ": " + std::strerror(err));
  }
  if (!any) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

void WriteAll(std::FILE* f, std::string_view data, const std::string& fileName) {
  errno = 0;
  if (std::fwrite(data.data(), 1, data.size(), f) != data.size() || std::fflush(f) != 0) {
    const int err = errno ? errno : EIO;
    throw EInOutError("Error writing " + fileName + ": " + std::strerror(err));
  }
}

static bool IsBlankChar(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlankChar(s[b])) ++b;
  while (e > b && IsBlankChar(s[e - 1])) --e;
  return s.substr(b, e - b);
}

bool IsBlankLine(std::string_view s) { return Trim(s).empty(); }

std::string_view Field(std::string_view line, size_t pos, size_t n) {
  if (pos >= line.size()) return {};
  return line.substr(pos, n);
}

std::string_view NextWord(std::string_view line, size_t& pos) {
  while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
  const size_t start = pos;
  while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t') ++pos;
  return line.substr(start, pos - start);
}

double ToNumber(std::string_view text, const std::string& fileName, long line, int field) {
  double v = 0;
  if (!TryStrToFloat(text, v))
    throw EConvertError("Error reading " + fileName + ", line " + std::to_string(line) +
                        ", field " + std::to_string(field) + ": '" + std::string(Trim(text)) +
                        "' is not a valid floating point value");
  return v;
}

void WriteFileReplacing(const std::string& fileName, std::string_view contents) {
  // The temporary file sits beside the target, so the final rename stays on one
  // file system and replaces the target in one step.
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status old = fs::status(fileName, ec);
  if (fs::is_regular_file(old)) {
    // A file that may not be written stays as it is, as an overwrite would.
    std::fclose(OpenOrThrow(fileName, "r+b", "write"));
  }
  const std::string tmp = fileName + ".tmp~";
  std::FILE* f = OpenOrThrow(tmp, "wb", "create");
  if (fs::is_regular_file(old)) fs::permissions(tmp, old.permissions(), ec);
  errno = 0;
  bool ok = std::fwrite(contents.data(), 1, contents.size(), f) == contents.size();
  ok = std::fflush(f) == 0 && ok;
  int err = errno;
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok) {
    fs::rename(tmp, fileName, ec);
    if (!ec) return;
    std::remove(tmp.c_str());
    throw EInOutError("Cannot write " + fileName + ": " + ec.message());
  }
  std::remove(tmp.c_str());
  throw EInOutError("Error writing " + fileName + ": " + std::strerror(err ? err : EIO));
}

}  // namespace nuv::textio
