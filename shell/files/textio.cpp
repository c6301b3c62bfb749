#include "textio.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "numfmt.h"
#include "stypes.h"

namespace nuv::textio {

std::string OpenFailure(const std::string& fileName, const char* what, int err) {
  return std::string("Cannot ") + what + " " + fileName + ": " + std::strerror(err);
}

void RequireRegularFile(const std::string& fileName) {
  struct stat st {};
  if (::stat(fileName.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    throw EInOutError(fileName + " is not a regular file.");
}

std::FILE* OpenOrThrow(const std::string& fileName, const char* mode, const char* what) {
  if (mode[0] == 'r') RequireRegularFile(fileName);
  errno = 0;
  std::FILE* f = std::fopen(fileName.c_str(), mode);
  if (!f) throw EInOutError(OpenFailure(fileName, what, errno ? errno : EIO));
  return f;
}

void SkipByteOrderMark(std::FILE* f) {
  static constexpr unsigned char kBom[] = {0xEF, 0xBB, 0xBF};
  const long start = std::ftell(f);
  for (unsigned char b : kBom) {
    if (std::getc(f) != b) {
      std::fseek(f, start, SEEK_SET);
      return;
    }
  }
}

bool ReadLine(std::FILE* f, std::string& line, const std::string& fileName, long lineNo) {
  line.clear();
  bool any = false;
  int c;
  while ((c = getc_unlocked(f)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (c == '\r') {
      // "\r\n" and a lone "\r" both end the line.
      const int next = getc_unlocked(f);
      if (next != '\n' && next != EOF) std::ungetc(next, f);
      break;
    }
    if (c == '\0')
      throw EConvertError(Where(fileName, lineNo) + ": the line holds a NUL byte; it is not a text file line.");
    if (line.size() >= kMaxLineLength)
      throw EConvertError(Where(fileName, lineNo) + ": the line is longer than " +
                          std::to_string(kMaxLineLength) + " characters.");
    line.push_back(static_cast<char>(c));
  }
  if (ferror_unlocked(f)) {  // the line was read unlocked too
    const int err = errno ? errno : EIO;
    throw EInOutError("Error reading " + fileName + ": " + std::strerror(err));
  }
  return any;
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

std::string Echo(std::string_view text) {
  const std::string_view t = Trim(text);
  if (t.size() <= kMaxEcho) return std::string(t);
  return std::string(t.substr(0, kMaxEcho)) + "...";
}

std::string Where(const std::string& fileName, long line, int field) {
  std::string w = "Error reading " + fileName + ", line " + std::to_string(line);
  if (field > 0) w += ", field " + std::to_string(field);
  return w;
}

double ToNumber(std::string_view text, const std::string& fileName, long line, int field) {
  double v = 0;
  if (!TryStrToFloat(text, v)) {
    std::string why = "'" + Echo(text) + "' is not a valid floating point value";
    // "2,5" reads as a number once its comma is a point: say so.
    std::string pointed(Trim(text));
    for (char& c : pointed)
      if (c == ',') c = '.';
    double ignored;
    if (pointed != Trim(text) && TryStrToFloat(pointed, ignored))
      why += " (the files use a point as decimal separator, not a comma)";
    throw EConvertError(Where(fileName, line, field) + ": " + why);
  }
  if (!std::isfinite(v))
    throw EConvertError(Where(fileName, line, field) + ": '" + Echo(text) +
                        "' is not a finite number");
  return v;
}

namespace {

// The error of the last failed call, or EIO.
int LastError() { return errno ? errno : EIO; }

// Rewrites an existing file in place: used only where the folder cannot take a
// temporary file. The old text is kept in memory and written back when the new
// one cannot be written whole.
void RewriteInPlace(const std::string& target, const std::string& fileName,
                    std::string_view contents) {
  std::string old;
  {
    std::FILE* in = OpenOrThrow(target, "rb", "read");
    char buf[65536];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, in)) > 0) old.append(buf, got);
    const bool bad = std::ferror(in);
    std::fclose(in);
    if (bad) throw EInOutError("Error reading " + fileName + " before saving it: " + std::strerror(EIO));
  }
  std::FILE* f = OpenOrThrow(target, "r+b", "write");
  auto put = [&](std::string_view text) {
    errno = 0;
    return std::fseek(f, 0, SEEK_SET) == 0 &&
           std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fflush(f) == 0 &&
           ::ftruncate(fileno(f), static_cast<off_t>(text.size())) == 0 && ::fsync(fileno(f)) == 0;
  };
  if (put(contents)) {
    std::fclose(f);
    return;
  }
  const int err = LastError();
  const bool restored = put(old);
  std::fclose(f);
  throw EInOutError("Error writing " + fileName + ": " + std::strerror(err) +
                    (restored ? " (its folder is not writable; the file keeps its previous contents)"
                              : " (its folder is not writable; the file could not be restored and may be damaged)"));
}

}  // namespace

void WriteFileReplacing(const std::string& fileName, std::string_view contents) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // A link is followed to the file it names, so that the link itself stays.
  std::string target = fileName;
  if (fs::is_symlink(fs::symlink_status(fileName, ec))) {
    const fs::path real = fs::weakly_canonical(fileName, ec);
    if (!ec) target = real.string();
  }
  const fs::file_status old = fs::status(target, ec);
  const bool exists = fs::is_regular_file(old);
  if (fs::exists(old) && !exists) throw EInOutError(fileName + " is not a regular file.");
  if (exists) {
    // A file that may not be written stays as it is, as an overwrite would.
    errno = 0;
    std::FILE* probe = std::fopen(target.c_str(), "r+b");
    if (!probe) throw EInOutError(OpenFailure(fileName, "write", LastError()));
    std::fclose(probe);
  }
  // The temporary file sits beside the target, so the final rename stays on one
  // file system and replaces the target in one step.
  const std::string tmp = target + ".tmp~";
  errno = 0;
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) {
    const int err = LastError();
    if (exists && (err == EACCES || err == EROFS || err == EPERM)) {
      RewriteInPlace(target, fileName, contents);
      return;
    }
    throw EInOutError(OpenFailure(fileName, "write", err));
  }
  if (exists) fs::permissions(tmp, old.permissions(), ec);
  errno = 0;
  bool ok = std::fwrite(contents.data(), 1, contents.size(), f) == contents.size();
  ok = std::fflush(f) == 0 && ok;
  int err = errno;
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok) {
    fs::rename(tmp, target, ec);
    if (!ec) return;
    std::remove(tmp.c_str());
    throw EInOutError("Cannot write " + fileName + ": " + ec.message());
  }
  std::remove(tmp.c_str());
  throw EInOutError("Error writing " + fileName + ": " + std::strerror(err ? err : EIO));
}

}  // namespace nuv::textio
