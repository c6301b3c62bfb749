#include "outputfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <csignal>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "numfmt.h"
#include "textio.h"

namespace nuv {

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

std::string OutputHeader(const ModelData& md, const OutputForm& form) {
  const TModelDef& d = md.ModelDef;
  const int first = FirstOutputProcess(form, d);
  std::string out;
  auto field = [&](const std::string& s) {
    out += PadLeft(s, form.width, true);
    out += ' ';
  };
  field("Time");
  for (int k = 1; k <= d.numdrivers; ++k) field(md.drive[k].name);
  for (int k = 1; k <= d.numstates; ++k) field(md.stat[k].name);
  for (int k = first; k <= d.numprocesses; ++k) field(md.proc[k].name);
  out += '\n';
  field(d.timeunit);
  for (int k = 1; k <= d.numdrivers; ++k) field(md.drive[k].units);
  for (int k = 1; k <= d.numstates; ++k) field(md.stat[k].units);
  for (int k = first; k <= d.numprocesses; ++k) field(md.proc[k].units);
  out += '\n';
  return out;
}

std::vector<OutputColumn> OutputColumns(const ModelData& md, const OutputForm& form) {
  const TModelDef& d = md.ModelDef;
  std::vector<OutputColumn> cols;
  cols.reserve(static_cast<size_t>(OutputFieldCount(form, d)));
  auto add = [&](const std::string& name, const std::string& symbol, const std::string& units) {
    cols.push_back({std::string(textio::Trim(PadLeft(name, form.width, true))), symbol, name, units});
  };
  add("Time", "time", d.timeunit);
  for (int k = 1; k <= d.numdrivers; ++k) add(md.drive[k].name, md.drive[k].symbol, md.drive[k].units);
  for (int k = 1; k <= d.numstates; ++k) add(md.stat[k].name, md.stat[k].symbol, md.stat[k].units);
  for (int k = FirstOutputProcess(form, d); k <= d.numprocesses; ++k)
    add(md.proc[k].name, md.proc[k].symbol, md.proc[k].units);
  return cols;
}

int FindOutputColumn(const std::vector<OutputColumn>& cols, const std::string& text) {
  const std::string_view t = textio::Trim(text);
  for (int pass = 0; pass < 3; ++pass)
    for (int c = static_cast<int>(cols.size()) - 1; c >= 1; --c) {
      const OutputColumn& col = cols[static_cast<size_t>(c)];
      const std::string& key = pass == 0 ? col.name : pass == 1 ? col.fullName : col.symbol;
      if (!key.empty() && textio::Trim(key) == t) return c;
    }
  return -1;
}

void OutputWriter::Open(const std::string& fileName, const ModelData& md, bool append) {
  Close();
  fileName_ = fileName;
  if (append) {
    // Only an existing file can be added to.
    f_ = textio::OpenOrThrow(fileName, "r+b", "open for appending");
    if (std::fseek(f_, 0, SEEK_END) != 0) {
      const int err = errno ? errno : EIO;
      Close();
      throw EInOutError(textio::OpenFailure(fileName, "open for appending", err));
    }
    end_ = std::ftell(f_);
    return;
  }
  f_ = textio::OpenOrThrow(fileName, "wb", "create");
  end_ = 0;
  try {
    WriteWhole(OutputHeader(md, form_));
  } catch (...) {
    Close();
    throw;
  }
}

void OutputWriter::WriteWhole(std::string_view data) {
  // Straight to the file descriptor: the stream's buffer would split a wide
  // row into several writes, and a kill between them would leave half a row.
  const int fd = ::fileno(f_);
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    const int err = n < 0 && errno ? errno : ENOSPC;
    // The whole rows that got out stay; a part of one is taken back.
    const void* lastEnd = ::memrchr(data.data(), '\n', done);
    const long long kept =
        end_ + (lastEnd ? static_cast<const char*>(lastEnd) - data.data() + 1 : 0);
    if (::ftruncate(fd, static_cast<off_t>(kept)) == 0) ::lseek(fd, static_cast<off_t>(kept), SEEK_SET);
    end_ = kept;
    held_ = 0;  // the rows after the failure are not written
    throw EInOutError("Error writing " + fileName_ + ": " + std::strerror(err));
  }
  end_ += static_cast<long long>(data.size());
}

void GatherRow(double time, const ModelData& md, const OutputForm& form, double* fields) {
  const TModelDef& d = md.ModelDef;
  *fields++ = time;
  for (int k = 1; k <= d.numdrivers; ++k) *fields++ = md.drive[k].value;
  for (int k = 1; k <= d.numstates; ++k) *fields++ = md.stat[k].value;
  for (int k = FirstOutputProcess(form, d); k <= d.numprocesses; ++k) *fields++ = md.proc[k].value;
}

void OutputWriter::WriteRow(double time, const ModelData& md) {
  const int n = OutputFieldCount(form_, md.ModelDef);
  row_.resize(static_cast<size_t>(n));
  GatherRow(time, md, form_, row_.data());
  WriteRows(row_.data(), 1, n);
  WriteHeld();
}

namespace {
// The text is formatted in pieces of about 128 KB, which stay in the cache
// between their formatting and their copy into the file, and goes out in
// writes of whole rows that end just past every 256 KB of the file: the
// system then keeps most of the file's pages in large pieces, which costs it
// far less than page by page.
constexpr size_t kTextPiece = size_t{128} << 10;
constexpr size_t kWriteUnit = size_t{256} << 10;
}  // namespace

void OutputWriter::WriteRows(const double* values, size_t rows, int fields) {
  if (!f_) throw EInOutError("File not open: " + fileName_);
  const int w = form_.width;
  // Room for a row's fields at their widest, and the room the field writers need.
  const size_t rowRoom = static_cast<size_t>(fields) * static_cast<size_t>(std::max(w, 32) + 1) + 1;
  const size_t piece = std::max<size_t>(1, kTextPiece / rowRoom);
  size_t rowText = rowRoom;  // a row's text, at most; then as the last piece measured it
  for (size_t done = 0; done < rows;) {
    // The piece stops at the row that reaches the next boundary, so that
    // little text is left to move to the front after the write.
    const auto at = static_cast<size_t>(end_) + held_;
    const size_t toBoundary = (at / kWriteUnit + 1) * kWriteUnit - at;
    const size_t n = std::min({piece, rows - done, toBoundary / rowText + 1});
    if (buf_.size() < held_ + n * rowRoom + kFieldRoom) buf_.resize(held_ + n * rowRoom + kFieldRoom);
    char* const start = buf_.data();
    char* p = start + held_;
    for (size_t r = 0; r < n; ++r, values += fields) {
      p = PutG(p, values[0], w);
      *p++ = ' ';
      p = PutFieldsE(p, values + 1, static_cast<size_t>(fields - 1), w);
      *p++ = '\n';
    }
    done += n;
    rowText = std::max<size_t>(1, static_cast<size_t>(p - (start + held_)) / n);
    const size_t have = static_cast<size_t>(p - start);
    held_ = have;
    const auto written = static_cast<size_t>(end_);
    const size_t boundary = (written + have) / kWriteUnit * kWriteUnit;  // the last the text reaches
    if (boundary <= written) continue;
    // The rows up to the end of the one that holds the boundary's last byte
    // (the text ends a row, so there is one).
    const size_t cut = boundary - written;  // 1..have
    const void* end = std::memchr(start + cut - 1, '\n', have - cut + 1);
    const size_t out = static_cast<size_t>(static_cast<const char*>(end) - start) + 1;
    WriteWhole(std::string_view(start, out));
    std::memmove(start, start + out, have - out);
    held_ = have - out;
  }
}

void OutputWriter::WriteHeld() {
  if (!f_ || held_ == 0) return;
  const size_t n = held_;
  held_ = 0;
  WriteWhole(std::string_view(buf_.data(), n));
}

void OutputWriter::Close() {
  if (!f_) return;
  try {
    WriteHeld();
  } catch (...) {
    std::fclose(f_);
    f_ = nullptr;
    throw;
  }
  std::fclose(f_);
  f_ = nullptr;
}

OutputWriter::~OutputWriter() {
  try {
    Close();
  } catch (const std::exception&) {
    // Close reports a failure when it is called; a writer dropped on another
    // failure has nobody left to tell.
  }
}

// ---------------------------------------------------------------------------
// Writing beside the run.

BackgroundOutputWriter::~BackgroundOutputWriter() {
  try {
    Close();
  } catch (const std::exception&) {
    // Close reports a failure when it is called; a writer dropped on another
    // failure has nobody left to tell.
  }
}

void BackgroundOutputWriter::Open(const std::string& fileName, const ModelData& md, bool append) {
  Close();
  out_.Open(fileName, md, append);
  fields_ = OutputFieldCount(form_, md.ModelDef);
  rows_.Start(fields_, 0, [this](const double* values, size_t rows) { out_.WriteRows(values, rows, fields_); });
}

void BackgroundOutputWriter::WriteRow(double time, const ModelData& md) {
  if (!out_.IsOpen()) throw EInOutError("File not open: " + out_.fileName());
  GatherRow(time, md, form_, rows_.BeginRow());
  rows_.EndRow();
}

void BackgroundOutputWriter::Close() {
  if (!out_.IsOpen()) return;
  try {
    rows_.Finish();
  } catch (...) {
    try {
      out_.Close();
    } catch (const std::exception&) {
      // The failure already caught is the one to report.
    }
    throw;
  }
  out_.Close();
}

namespace {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsFieldBlank(char c) { return c == ' ' || c == '\t'; }

// One number of a row. The fields the writer makes ("%25.13e", "%25g": at
// most 15 significant digits and a small exponent) are converted directly: the
// digits form an exact integer below 2^53 and one multiplication or division
// by an exact power of ten rounds correctly. Anything else goes through the
// general conversion.
bool ParseNumber(const char* b, const char* e, double& v) {
  const char* p = b;
  bool neg = false;
  if (p < e && (*p == '-' || *p == '+')) neg = *p++ == '-';
  uint64_t m = 0;
  int digits = 0, scale = 0;
  while (p < e && IsDigit(*p)) m = m * 10 + static_cast<unsigned>(*p++ - '0'), ++digits;
  if (p < e && *p == '.') {
    ++p;
    while (p < e && IsDigit(*p)) m = m * 10 + static_cast<unsigned>(*p++ - '0'), ++digits, --scale;
  }
  int exp = 0;
  bool expOk = true;
  if (p < e && (*p == 'E' || *p == 'e')) {
    ++p;
    bool negExp = false;
    if (p < e && (*p == '+' || *p == '-')) negExp = *p++ == '-';
    int ed = 0;
    while (p < e && IsDigit(*p) && ed < 5) exp = exp * 10 + (*p++ - '0'), ++ed;
    expOk = ed > 0;
    if (negExp) exp = -exp;
  }
  const int e10 = exp + scale;
  if (p == e && expOk && digits > 0 && digits <= 15 && e10 >= -22 && e10 <= 22) {
    const double d = static_cast<double>(m);
    v = e10 >= 0 ? d * kExactPow10[e10] : d / kExactPow10[-e10];
    if (neg) v = -v;
    return true;
  }
  return TryStrToFloat(std::string_view(b, static_cast<size_t>(e - b)), v);
}

// Eight ASCII digits in one word (the first in the lowest byte): whether they
// are all digits, and their value.
inline bool EightDigits(uint64_t x) {
  return ((x & 0xF0F0F0F0F0F0F0F0ull) | (((x + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) >> 4)) ==
         0x3333333333333333ull;
}
inline uint64_t EightDigitsValue(uint64_t x) {
  x -= 0x3030303030303030ull;
  x = x * 10 + (x >> 8);  // pairs
  return (((x & 0x000000FF000000FFull) * 0x000F424000000064ull) +
          (((x >> 16) & 0x000000FF000000FFull) * 0x0000271000000001ull)) >> 32;
}

// The field as the writer makes it, "[-]d.ddddddddddddE[+-]ddd", read with the
// twelve decimals taken eight and four at a time; p moves past it. Any other
// form, or an exponent beyond the exact powers of ten, is left to ParseNumber,
// which gives the same value. With `round` (1..12) the value is rounded to that
// many significant digits from its digits, as RoundSignificant rounds the value
// read: the thirteen written digits lie on the same side of every rounding
// half as the double they stand for, unless they end exactly on one, which is
// left to RoundSignificant.
bool ParseWrittenField(const char*& p, const char* e, double& v, int round) {
  const char* w = p;
  const bool neg = w < e && *w == '-';
  w += neg ? 1 : 0;
  if (e - w < 19 || (e - w > 19 && !IsFieldBlank(w[19]))) return false;
  if (!IsDigit(w[0]) || w[1] != '.' || w[14] != 'E' || (w[15] != '+' && w[15] != '-') || !IsDigit(w[16]) ||
      !IsDigit(w[17]) || !IsDigit(w[18]))
    return false;
  uint64_t eight;
  std::memcpy(&eight, w + 2, 8);
  if (!EightDigits(eight) || !IsDigit(w[10]) || !IsDigit(w[11]) || !IsDigit(w[12]) || !IsDigit(w[13])) return false;
  const uint64_t four = static_cast<uint64_t>((w[10] - '0') * 1000 + (w[11] - '0') * 100 + (w[12] - '0') * 10 + (w[13] - '0'));
  const int exp = (w[16] - '0') * 100 + (w[17] - '0') * 10 + (w[18] - '0');
  const int e10 = (w[15] == '-' ? -exp : exp) - 12;
  if (e10 < -22 || e10 > 22) return false;
  const uint64_t m = static_cast<uint64_t>(w[0] - '0') * 1000000000000ull + EightDigitsValue(eight) * 10000 + four;
  p = w + 19;
  if (round > 0 && m >= 1000000000000ull) {
    const auto cut = static_cast<uint64_t>(kExactPow10[13 - round]);
    const uint64_t rest = m % cut, half = cut / 2;
    const int k = round - 1 - (e10 + 12);  // the rounded digits' scale, as RoundSignificant's
    if (rest != half && k >= -22 && k <= 22) {
      const auto r = static_cast<double>(m / cut + (rest > half ? 1 : 0));
      v = k >= 0 ? r / kExactPow10[k] : r * kExactPow10[-k];
      if (neg) v = -v;
      return true;
    }
  }
  const double d = static_cast<double>(m);
  v = e10 >= 0 ? d * kExactPow10[e10] : d / kExactPow10[-e10];
  if (neg) v = -v;
  if (round > 0) v = RoundSignificant(v, round);
  return true;
}

std::string InvalidInput(const std::string& fileName, long line, int field, const std::string& why) {
  return "Invalid numeric input in " + fileName + ", line " + std::to_string(line) + ", field " +
         std::to_string(field) + ": " + why;
}

}  // namespace

bool ParseOutputRow(std::string_view line, int n, double* values, int& badField, std::string& why,
                    int roundDigits) {
  const char* p = line.data();
  const char* const end = p + line.size();
  for (int k = 0; k < n; ++k) {
    while (p < end && IsFieldBlank(*p)) ++p;
    const int round = k > 0 ? roundDigits : 0;
    if (ParseWrittenField(p, end, values[k], round)) continue;
    const char* w = p;
    while (p < end && !IsFieldBlank(*p)) ++p;
    if (w == p) {
      badField = k + 1;
      why = "value missing";
      return false;
    }
    if (!ParseNumber(w, p, values[k])) {
      badField = k + 1;
      why = "'" + textio::Echo(std::string_view(w, static_cast<size_t>(p - w))) + "'";
      return false;
    }
    if (round > 0) values[k] = RoundSignificant(values[k], round);
  }
  if (!textio::IsBlankLine(std::string_view(p, static_cast<size_t>(end - p)))) {
    badField = n + 1;
    why = "the row holds more than " + std::to_string(n) +
          " fields; the file's columns are not this model's";
    return false;
  }
  return true;
}

void OutputReader::Open(const std::string& fileName) {
  Close();
  fileName_ = fileName;
  lineNo_ = 0;
  f_ = textio::OpenOrThrow(fileName, "rb", "open");
  // The two header lines are skipped unread.
  for (int i = 0; i < 2 && textio::ReadLine(f_, line_, fileName_, lineNo_ + 1); ++i) ++lineNo_;
}

bool OutputReader::ReadRow(int n, double* values) {
  if (!f_) throw EInOutError("File not open: " + fileName_);
  // Lines holding only blanks carry no row (a trailing line end gives none).
  do {
    if (!textio::ReadLine(f_, line_, fileName_, lineNo_ + 1)) return false;
    ++lineNo_;
  } while (textio::IsBlankLine(line_));

  int field = 0;
  std::string why;
  if (!ParseOutputRow(line_, n, values, field, why))
    throw EInOutError(InvalidInput(fileName_, lineNo_, field, why));
  return true;
}

void OutputReader::Close() {
  if (f_) std::fclose(f_);
  f_ = nullptr;
}

// ---------------------------------------------------------------------------
// Reading a whole file in blocks.

namespace {

constexpr size_t kBlockBytes = size_t{2} << 20;

// One block of whole lines and the rows parsed from it. Blocks are used over
// and over, so that a long file needs no fresh memory for each one.
struct Block {
  std::unique_ptr<char[]> text;
  size_t size = 0, capacity = 0;  // bytes held, room for
  std::vector<double> values;     // rows * n values in use, more room beyond
  size_t rows = 0;
  long lines = 0;          // lines of the block
  long badLine = 0;        // line of the block (1-based) holding the bad row, 0 when none
  int badField = 0;        // its bad field, 0 when the whole line is at fault
  std::string why;         // what is wrong with it

  // Room for `bytes` bytes, keeping the first `keep`.
  void Reserve(size_t bytes, size_t keep) {
    if (bytes <= capacity) return;
    auto bigger = std::make_unique<char[]>(bytes);
    if (keep > 0) std::memcpy(bigger.get(), text.get(), keep);  // a new block has no text yet
    text = std::move(bigger);
    capacity = bytes;
  }
};

// Parses the block's whole lines; stops at the first bad one.
void ParseBlock(Block& b, int n, int roundDigits, const OutputRowsFn& prepare) {
  b.rows = 0;
  b.lines = b.badLine = 0;
  b.badField = 0;
  b.why.clear();
  const auto width = static_cast<size_t>(n);
  const char* p = b.text.get();
  const char* const end = p + b.size;
  while (p < end) {
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    const char* lineEnd = nl ? nl : end;
    // A lone carriage return also ends a line.
    const char* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(lineEnd - p)));
    if (cr && cr + 1 < lineEnd) lineEnd = cr;
    const char* next = lineEnd == end ? end : lineEnd + 1;
    if (lineEnd > p && lineEnd[-1] == '\r') --lineEnd;
    ++b.lines;
    const std::string_view line(p, static_cast<size_t>(lineEnd - p));
    p = next;
    if (line.size() > textio::kMaxLineLength) {
      b.badLine = b.lines;
      b.why = "the line is longer than " + std::to_string(textio::kMaxLineLength) + " characters.";
      break;
    }
    if (std::memchr(line.data(), '\0', line.size())) {
      b.badLine = b.lines;
      b.why = "the line holds a NUL byte; it is not a text file line.";
      break;
    }
    if (textio::IsBlankLine(line)) continue;
    const size_t at = b.rows * width;
    if (b.values.size() < at + width) b.values.resize(std::max(2 * b.values.size(), at + width));
    if (!ParseOutputRow(line, n, b.values.data() + at, b.badField, b.why, roundDigits)) {
      b.badLine = b.lines;
      break;
    }
    ++b.rows;
  }
  if (prepare && b.rows > 0) prepare(b.values.data(), b.rows);
}

}  // namespace

void ReadOutputRows(const std::string& fileName, int n, const OutputRowsFn& prepare,
                    const OutputRowsFn& take, const OutputReadOptions& options) {
  unsigned threads = options.threads;
  const int roundDigits = options.roundDigits;
  if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 2u);
  struct Closer {
    std::FILE* f;
    ~Closer() { std::fclose(f); }
  } file{textio::OpenOrThrow(fileName, "rb", "open")};

  // The two header lines are skipped unread, as the row reader does.
  std::string header;
  long lineNo = 0;
  for (int i = 0; i < 2 && textio::ReadLine(file.f, header, fileName, lineNo + 1); ++i) ++lineNo;

  using BlockPtr = std::unique_ptr<Block>;
  std::vector<BlockPtr> spare;  // blocks taken, ready for reading into
  auto fresh = [&] {
    if (spare.empty()) return std::make_unique<Block>();
    BlockPtr b = std::move(spare.back());
    spare.pop_back();
    b->size = 0;
    return b;
  };
  std::deque<std::future<BlockPtr>> inFlight;
  auto takeFront = [&] {
    BlockPtr b = inFlight.front().get();
    inFlight.pop_front();
    if (b->rows > 0) take(b->values.data(), b->rows);
    if (b->badLine > 0) {
      inFlight.clear();  // waits for the blocks after it, which are dropped
      const long line = lineNo + b->badLine;
      if (b->badField > 0) throw EInOutError(InvalidInput(fileName, line, b->badField, b->why));
      throw EConvertError(textio::Where(fileName, line) + ": " + b->why);
    }
    lineNo += b->lines;
    spare.push_back(std::move(b));
  };

  auto submit = [&](BlockPtr block) {
    if (inFlight.size() >= threads) takeFront();
    inFlight.push_back(std::async(std::launch::async, [n, roundDigits, &prepare](BlockPtr b) {
      ParseBlock(*b, n, roundDigits, prepare);
      return b;
    }, std::move(block)));
  };
  // Whole lines go to the parsers; the start of a line cut by the end of a
  // read stays for the next block.
  // A small file is read in one block of its own size.
  struct stat st {};
  const size_t readSize =
      ::fstat(fileno(file.f), &st) == 0 && st.st_size >= 0
          ? std::clamp<size_t>(static_cast<size_t>(st.st_size), 4096, kBlockBytes)
          : kBlockBytes;
  BlockPtr block = fresh();
  for (;;) {
    const size_t kept = block->size;
    block->Reserve(kept + readSize, kept);
    const size_t got = std::fread(block->text.get() + kept, 1, readSize, file.f);
    block->size = kept + got;
    if (got == 0) {
      if (std::ferror(file.f))
        throw EInOutError("Error reading " + fileName + ": " + std::strerror(errno ? errno : EIO));
      break;
    }
    const char* data = block->text.get() + kept;
    const char* last = static_cast<const char*>(::memrchr(data, '\n', got));
    if (!last) last = static_cast<const char*>(::memrchr(data, '\r', got));  // old Mac line ends
    if (!last) {
      if (block->size > textio::kMaxLineLength) {
        while (!inFlight.empty()) takeFront();
        throw EConvertError(textio::Where(fileName, lineNo + 1) + ": the line is longer than " +
                            std::to_string(textio::kMaxLineLength) + " characters.");
      }
      continue;
    }
    const size_t whole = static_cast<size_t>(last - block->text.get()) + 1;
    BlockPtr next = fresh();
    next->Reserve(block->size - whole + readSize, 0);
    std::memcpy(next->text.get(), block->text.get() + whole, block->size - whole);
    next->size = block->size - whole;
    block->size = whole;
    submit(std::move(block));
    block = std::move(next);
  }
  if (block->size > 0) submit(std::move(block));
  while (!inFlight.empty()) takeFront();
}

}  // namespace nuv
