#include "textio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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
  if (::stat(fileName.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return;
  if (S_ISDIR(st.st_mode)) throw EInOutError(fileName + " is a folder, not a file.");
  throw EInOutError(fileName + " is not a regular file.");
}

void RequireFileName(const std::string& fileName) {
  if (!fileName.empty() && fileName.back() == '/')
    throw EInOutError(fileName + " ends with '/', which names a folder: give the file a name.");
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
  // The characters gather in a small block that is appended whole: a line of
  // numbers costs one test per character.
  char block[256];
  size_t n = 0;
  auto refuseLonger = [&](size_t more) {
    if (line.size() + more > kMaxLineLength)
      throw EConvertError(Where(fileName, lineNo) + ": the line is longer than " +
                          std::to_string(kMaxLineLength) + " characters.");
  };
  auto flush = [&] {
    refuseLonger(n);
    line.append(block, n);
    n = 0;
  };
  int c;
  for (;;) {
#if defined(__GLIBC__)
    // The characters the stream has read in already are taken from its
    // buffer directly, up to the first that asks for a look: line ends and
    // NUL are all at or below '\r'.
    const char* const from = f->_IO_read_ptr;
    const char* to = from;
    while (to < f->_IO_read_end && static_cast<unsigned char>(*to) > '\r') ++to;
    if (to != from) {
      any = true;
      flush();
      const auto count = static_cast<size_t>(to - from);
      refuseLonger(count);
      line.append(from, count);
      f->_IO_read_ptr = const_cast<char*>(to);
    }
#endif
    if ((c = getc_unlocked(f)) == EOF) break;
    any = true;
    if (c <= '\r') {
      if (c == '\n') break;
      if (c == '\r') {
        // "\r\n" and a lone "\r" both end the line.
        const int next = getc_unlocked(f);
        if (next != '\n' && next != EOF) std::ungetc(next, f);
        break;
      }
      if (c == '\0')
        throw EConvertError(Where(fileName, lineNo) + ": the line holds a NUL byte; it is not a text file line.");
    }
    block[n++] = static_cast<char>(c);
    if (n == sizeof block) flush();
  }
  flush();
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

// The permissions a new file gets: read and write for all, less the umask
// (read from the process's status, since setting the umask to read it would
// race with other threads creating files).
mode_t NewFileMode() {
  mode_t mask = 022;
  if (std::FILE* st = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, st))
      if (std::strncmp(line, "Umask:", 6) == 0) {
        mask = static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8));
        break;
      }
    std::fclose(st);
  }
  return 0666 & ~mask;
}

// Writes the whole text to an open descriptor; false with errno set on failure.
bool WriteWhole(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// A character device (a terminal, /dev/null) or a named pipe takes the text as
// it is: it is never replaced by a regular file. A pipe that no program reads
// is refused instead of waiting for one.
void WriteIntoSpecialFile(const std::string& target, const std::string& fileName,
                          std::string_view contents, bool pipe) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (pipe ? O_NONBLOCK : 0));
  if (fd < 0) {
    if (pipe && errno == ENXIO)
      throw EInOutError("Cannot write " + fileName + ": it is a named pipe that no program reads.");
    throw EInOutError(OpenFailure(fileName, "write", LastError()));
  }
  if (pipe) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  errno = 0;
  const bool ok = WriteWhole(fd, contents);
  const int err = LastError();
  ::close(fd);
  if (!ok) throw EInOutError("Error writing " + fileName + ": " + std::strerror(err));
}

}  // namespace

void WriteFileReplacing(const std::string& fileName, std::string_view contents) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::is_directory(fileName, ec)) throw EInOutError(fileName + " is a folder, not a file.");
  RequireFileName(fileName);
  // A link is followed to the file it names, so that the link itself stays.
  std::string target = fileName;
  if (fs::is_symlink(fs::symlink_status(fileName, ec))) {
    const fs::path real = fs::weakly_canonical(fileName, ec);
    if (!ec) target = real.string();
  }
  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) throw EInOutError(fileName + " is a folder, not a file.");
  if (exists && (S_ISCHR(old.st_mode) || S_ISFIFO(old.st_mode))) {
    WriteIntoSpecialFile(target, fileName, contents, S_ISFIFO(old.st_mode));
    return;
  }
  if (exists && !S_ISREG(old.st_mode)) throw EInOutError(fileName + " is not a regular file.");
  if (exists) {
    // A file that may not be written stays as it is, as an overwrite would.
    errno = 0;
    std::FILE* probe = std::fopen(target.c_str(), "r+b");
    if (!probe) throw EInOutError(OpenFailure(fileName, "write", LastError()));
    std::fclose(probe);
  }
  // The temporary file sits beside the target, so the final rename stays on one
  // file system and replaces the target in one step. It is made under a fresh
  // name that nothing else may hold (no link planted there is followed).
  const fs::path targetPath(target);
  fs::path folder = targetPath.parent_path();
  if (folder.empty()) folder = ".";
  std::string tmp = (folder / ("." + targetPath.filename().string() + ".XXXXXX")).string();
  errno = 0;
  const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) {
    const int err = LastError();
    if (exists && (err == EACCES || err == EROFS || err == EPERM)) {
      RewriteInPlace(target, fileName, contents);
      return;
    }
    throw EInOutError(OpenFailure(fileName, "write", err));
  }
  ::fchmod(fd, exists ? (old.st_mode & 07777) : NewFileMode());
  errno = 0;
  bool ok = WriteWhole(fd, contents);
  int err = LastError();
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = LastError();
  }
  if (ok) {
    fs::rename(tmp, target, ec);
    if (!ec) return;
    std::remove(tmp.c_str());
    throw EInOutError("Cannot write " + fileName + ": " + ec.message());
  }
  std::remove(tmp.c_str());
  throw EInOutError("Error writing " + fileName + ": " + std::strerror(err));
}

}  // namespace nuv::textio
