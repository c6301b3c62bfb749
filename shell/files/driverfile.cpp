/*
 * Writes driver rows as text and, in reading, turns them into driver values for a given time.
 * GetDrivers remembers two rows, row1_ at time1_ and row2_ at time2_, and moves them on through
 * NextRow, which serves rows kept in memory before reading further with ReadLine. ReadLine passes
 * the text in line_ to the parser for the file's form and checks the time order. A run opens the
 * file, calls ResetReader and then asks for times that do not decrease, since the reader does not
 * step back.
 */
#include "driverfile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "numfmt.h"
#include "textio.h"

namespace nuv {

namespace {

int ColumnWidth(DriverForm form) { return form == DriverForm::Blank20 ? 20 : 25; }

}  // namespace

DriverFile::DriverFile(DriverForm form, int capacity)
    : form_(form),
      row1_(static_cast<size_t>(capacity > 0 ? capacity : 0)),
      row2_(static_cast<size_t>(capacity > 0 ? capacity : 0)),
      scratch_(row2_.size()) {}

DriverFile::~DriverFile() { CloseQuietly(); }

// Drops the result of fclose, so that the destructor and Open can call it without an exception;
// Close is the one that reports a failed write.
void DriverFile::CloseQuietly() {
  if (f_) std::fclose(f_);
  f_ = nullptr;
  writing_ = false;
}

bool DriverFile::Open(const std::string& fileName, int numdrivers, const paramarray& drive,
                      const TModelDef& def, bool create) {
  CloseQuietly();
  fileName_ = fileName;
  lineNo_ = 0;
  // Rows kept from an earlier file must go, or NextRow would replay them for this one. The
  // remembered times stay as they are until ResetReader clears them.
  kept_.clear();
  keptWidth_ = numdrivers + 1;
  nextKept_ = 0;
  keptAll_ = false;
  if (create) {
    f_ = textio::OpenOrThrow(fileName, "wb", "create");
    writing_ = true;
    std::string head1, head2;
    if (form_ == DriverForm::Comma) {
      head1 = "Time, ";
      head2 = def.timeunit + ", ";
      for (int k = 1; k <= numdrivers; ++k) {
        head1 += drive[k].name + ", ";
        head2 += drive[k].units + ", ";
      }
    } else {
      const int w = ColumnWidth(form_);
      head1 = PadRight("Time", w, true) + ' ';
      head2 = PadRight(def.timeunit, w, true) + ' ';
      for (int k = 1; k <= numdrivers; ++k) {
        head1 += PadRight(drive[k].name, w, true) + ' ';
        head2 += PadRight(drive[k].units, w, true) + ' ';
      }
    }
    head1 += '\n';
    head2 += '\n';
    textio::WriteAll(f_, head1 + head2, fileName_);
    lineNo_ = 2;
    return true;
  }

  pastEnd_ = false;
  atEnd_ = false;
  firstRow_ = true;
  errno = 0;
  try {
    textio::RequireRegularFile(fileName);
  } catch (const EInOutError& e) {
    throw EInOutError(std::string("Cannot read driver file. ") + e.what());
  }
  f_ = std::fopen(fileName.c_str(), "rb");
  if (!f_) {
    const int err = errno ? errno : EIO;
    if (err == ENOENT) return false;
    throw EInOutError(textio::OpenFailure(fileName, "open", err));
  }
  // Read in large pieces: a century of daily rows is megabytes of text.
  if (!readBuffer_) readBuffer_ = std::make_unique<char[]>(kReadBuffer);
  // setvbuf has to come before the first read, and the buffer has to outlive the stream; the
  // destructor therefore closes the file before the members go.
  std::setvbuf(f_, readBuffer_.get(), _IOFBF, kReadBuffer);
  textio::SkipByteOrderMark(f_);
  // The two header lines are skipped unread.
  for (int i = 0; i < 2 && textio::ReadLine(f_, line_, fileName_, lineNo_ + 1); ++i) ++lineNo_;
  return true;
}

void DriverFile::Close() {
  if (!f_) return;
  const bool wasWriting = writing_;
  errno = 0;
  const int rc = std::fclose(f_);
  const int err = errno ? errno : EIO;
  f_ = nullptr;
  writing_ = false;
  if (rc != 0 && wasWriting)
    throw EInOutError("Error writing " + fileName_ + ": " + std::strerror(err));
}

void DriverFile::RequireInput() const {
  if (!f_) throw EInOutError("File not open: " + fileName_);
  if (writing_) throw EInOutError("File not open for input: " + fileName_);
}

bool DriverFile::ReadLine(double& time, int numdrivers, double* row) {
  RequireInput();
  // Lines holding nothing but blanks carry no row; they are passed over so
  // that an empty last line does not end a run.
  do {
    if (!textio::ReadLine(f_, line_, fileName_, lineNo_ + 1)) {
      atEnd_ = true;
      return false;
    }
    ++lineNo_;
  } while (textio::IsBlankLine(line_));

  double t = 0;
  if (form_ == DriverForm::Comma) {
    t = ReadCommaRow(numdrivers, row);
  } else {
    if (!ReadBlankRow(numdrivers, t)) {
      atEnd_ = true;
      return false;
    }
    for (int k = 0; k < numdrivers; ++k) row[k] = scratch_[static_cast<size_t>(k)];
  }
  // Times compare by size because the sign only marks interpolation: 10 then -20 is in order, 10
  // then -10 is not. lastTime_ changes only after this check, so a second read of the same bad row
  // fails in the same way.
  if (!firstRow_ && !(std::fabs(t) > std::fabs(lastTime_)))
    throw Exception(textio::Where(fileName_, lineNo_, 1) + ": time " + FloatToStr(std::fabs(t)) +
                    " is not after the previous row's time " + FloatToStr(std::fabs(lastTime_)) +
                    "; driver rows must be in time order.");
  lastTime_ = t;
  firstRow_ = false;
  atEnd_ = false;
  time = t;
  return true;
}

double DriverFile::ReadCommaRow(int numdrivers, double* row) {
  const std::string_view line = line_;
  // The time and each driver but the last end at a comma, so two drivers need two. Counting first
  // guarantees that the loop below finds its commas.
  const size_t commas = static_cast<size_t>(std::count(line.begin(), line.end(), ','));
  const size_t needed = static_cast<size_t>(std::max(numdrivers, 0));
  if (commas < needed)
    throw Exception(std::string(kDriverCommaMissing) + " " + fileName_ + ", line " +
                    std::to_string(lineNo_) + ": " + std::to_string(commas) + " commas where " +
                    std::to_string(needed) + " are needed.");
  // Called only on a surplus, because a row without blanks also has digits on both sides of its
  // commas: "1,2,3" is valid for two drivers. If no decimal comma is found, the last field takes
  // the rest of the line.
  if (commas > needed) BlameDecimalComma();
  size_t comma = line.find(',');
  const double t = textio::ToNumber(line.substr(0, comma), fileName_, lineNo_, 1);
  size_t pos = comma + 1;
  for (int k = 1; k < numdrivers; ++k) {
    comma = line.find(',', pos);
    row[k - 1] = textio::ToNumber(line.substr(pos, comma - pos), fileName_, lineNo_, k + 1);
    pos = comma + 1;
  }
  if (numdrivers > 0)
    row[numdrivers - 1] = textio::ToNumber(line.substr(pos), fileName_, lineNo_, numdrivers + 1);
  return t;
}

void DriverFile::BlameDecimalComma() const {
  // The rows separate fields by ", "; a comma with a digit right before and
  // after it is a decimal comma, which shifts every later field.
  const std::string_view line = line_;
  int field = 1;
  size_t fieldStart = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != ',') continue;
    const bool decimal = i > 0 && i + 1 < line.size() && std::isdigit(static_cast<unsigned char>(line[i - 1])) &&
                         std::isdigit(static_cast<unsigned char>(line[i + 1]));
    // With two drivers, "10, 2,5, 7" has three commas. A blank follows the first, but the second
    // stands between 2 and 5, so field 2 is named.
    if (decimal) {
      const size_t next = line.find(',', i + 1);
      const std::string_view text =
          line.substr(fieldStart, next == std::string_view::npos ? std::string_view::npos : next - fieldStart);
      throw EConvertError(textio::Where(fileName_, lineNo_, field) + ": '" + textio::Echo(text) +
                          "' has a decimal comma; the files use a point as decimal separator.");
    }
    ++field;
    fieldStart = i + 1;
  }
}

bool DriverFile::ReadBlankRow(int numdrivers, double& time) {
  // Blank-separated: the time and one number per driver; the rest of the line is skipped.
  const std::string_view line = line_;
  size_t pos = 0;
  auto next = [&](int field) {
    const std::string_view word = textio::NextWord(line, pos);
    if (word.empty())
      throw EConvertError(textio::Where(fileName_, lineNo_, field) + ": value missing");
    return textio::ToNumber(word, fileName_, lineNo_, field);
  };
  // The numbers go to a scratch row first: an end row must leave the caller's row as it was.
  if (scratch_.size() < static_cast<size_t>(numdrivers)) scratch_.resize(static_cast<size_t>(numdrivers));
  const double t = next(1);
  bool allZero = t == 0;
  for (int k = 1; k <= numdrivers; ++k) {
    scratch_[static_cast<size_t>(k - 1)] = next(k + 1);
    allZero = allZero && scratch_[static_cast<size_t>(k - 1)] == 0;
  }
  // The time counts too: with two drivers "0 0 0" ends the data, while "0 0 1" is a row. Seeking
  // to the end makes later reads return false as well.
  if (form_ == DriverForm::Blank25 && allZero) {
    // A row of zeros closes the data; nothing after it is read.
    std::fseek(f_, 0, SEEK_END);
    return false;
  }
  time = t;
  return true;
}

std::string DriverFile::PastEndWarning() const {
  if (noRows_)
    return "Warning: the driver file " + fileName_ +
           " holds no data row; every driver kept its value for the whole run.";
  return "Warning: the driver file " + fileName_ + " ends at time " + FloatToStr(std::fabs(time2_)) +
         "; its last row was used for every later time of the run.";
}

void DriverFile::WriteLine(double time, int numdrivers, const paramarray& drive) {
  if (!f_) throw EInOutError("File not open: " + fileName_);
  if (!writing_) throw EInOutError("File not open for output: " + fileName_);
  line_.clear();
  if (form_ == DriverForm::Comma) {
    line_ += FloatToStr(time);
    for (int k = 1; k <= numdrivers; ++k) {
      line_ += ", ";
      line_ += FloatToStr(drive[k].value);
    }
  } else {
    // A finite 13-digit number takes at most 20 characters, as in -1.234567890123E+005, so the cut
    // loses nothing even at width 20. The added blank keeps full columns apart for ReadBlankRow,
    // which splits at blanks.
    const int w = ColumnWidth(form_);
    line_ += PadRight(FormatE(time, 13), w, true);
    line_ += ' ';
    for (int k = 1; k <= numdrivers; ++k) {
      line_ += PadRight(FormatE(drive[k].value, 13), w, true);
      line_ += ' ';
    }
  }
  line_ += '\n';
  textio::WriteAll(f_, line_, fileName_);
  ++lineNo_;
}

bool DriverFile::NextRow(double& time, int numdrivers, double* row) {
  const size_t width = static_cast<size_t>(keptWidth_);
  if (numdrivers + 1 != keptWidth_) {
    // Read with another driver count than the file was opened for: nothing kept applies.
    return ReadLine(time, numdrivers, row);
  }
  // With two drivers the width is 3, so row 4, counted from 0, starts at index 12 with its time.
  if (nextKept_ * width < kept_.size()) {
    const double* kept = kept_.data() + nextKept_ * width;
    time = kept[0];
    for (int k = 0; k < numdrivers; ++k) row[k] = kept[k + 1];
    ++nextKept_;
    return true;
  }
  if (keptAll_) return false;
  RequireInput();
  // A row that fails to read is read again (and fails again) the next time it is needed.
  const long at = std::ftell(f_);
  const long line = lineNo_;
  try {
    if (!ReadLine(time, numdrivers, row)) {
      keptAll_ = true;
      return false;
    }
  } catch (...) {
    // Restoring the position and the line number makes the retry parse the same text and name the
    // same line; otherwise the next call would pass over the bad row.
    if (f_ && at >= 0) std::fseek(f_, at, SEEK_SET);
    lineNo_ = line;
    throw;
  }
  kept_.push_back(time);
  kept_.insert(kept_.end(), row, row + numdrivers);
  ++nextKept_;
  return true;
}

void DriverFile::GetDrivers(paramarray& drive, int numdrivers, double t) {
  const size_t n = static_cast<size_t>(numdrivers);
  // Two zero times mean a fresh start, as ResetReader leaves them. The first row's values are set
  // whatever t is, so they also hold before its time. numdrivers must not exceed the constructor's
  // capacity, as row1_ and row2_ do not grow here.
  if (time1_ == 0 && time2_ == 0) {
    RequireInput();
    if (form_ != DriverForm::Blank20) nextKept_ = 0;  // back to the first data row
    noRows_ = false;
    if (!NextRow(time2_, numdrivers, row2_.data())) {
      if (form_ != DriverForm::Blank25) throw Exception(kDriverFileEmpty);
      noRows_ = true;
    } else {
      time1_ = time2_;
      for (size_t k = 0; k < n; ++k) row1_[k] = row2_[k];
      for (int k = 1; k <= numdrivers; ++k) drive[k].value = row2_[static_cast<size_t>(k - 1)];
    }
  }

  // Advance to the latest row whose time has been reached; past the last row
  // the last row holds.
  while (std::fabs(time2_) <= t) {
    // One call may pass several rows. When NextRow returns false it leaves time2_ and row2_
    // untouched, so both remembered rows then equal the last one.
    time1_ = time2_;
    for (size_t k = 0; k < n; ++k) {
      drive[static_cast<int>(k) + 1].value = row2_[k];
      row1_[k] = row2_[k];
    }
    if (!NextRow(time2_, numdrivers, row2_.data())) break;
  }
  // t can exceed time2_ here only if the loop ran out of rows; a time equal to the last row's does
  // not count as past the end.
  if (atEnd_ && t > std::fabs(time2_)) pastEnd_ = true;

  // A negative time on the next row asks for a straight line from the previous row.
  if (time2_ < 0 && std::fabs(time2_) != std::fabs(time1_)) {
    // Rows at 10 with value 2 and at -20 with value 6 give f = 0.5 and value 4 for t = 15. The
    // condition above keeps the divisor from being zero, and stops interpolation once both
    // remembered rows are the last one.
    const double f = (t - std::fabs(time1_)) / (std::fabs(time2_) - std::fabs(time1_));
    for (size_t k = 0; k < n; ++k)
      drive[static_cast<int>(k) + 1].value = row1_[k] + (row2_[k] - row1_[k]) * f;
  }
}

void DriverFile::FillRowsFrom(const paramarray& drive) {
  // Rows count from 0 and the table from 1; the smaller of the two sizes ends the loop.
  for (size_t k = 0; k < row1_.size() && static_cast<int>(k) < drive.capacity(); ++k) {
    row1_[k] = drive[static_cast<int>(k) + 1].value;
    row2_[k] = row1_[k];
  }
}

}  // namespace nuv
