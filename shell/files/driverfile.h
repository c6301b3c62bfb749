// The driver file and its reader. A row's values hold from its time until the
// next row's time, unless the next row's time is negative, which asks for
// linear interpolation between the two rows.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "dialogs.h"
#include "stypes.h"

namespace nuv {

inline constexpr const char* kDriverFileMissing = "Cannot read driver file. File does not exist.";
inline constexpr const char* kDriverFileEmpty = "Error reading driver file. File is empty. Run aborted.";
inline constexpr const char* kDriverCommaMissing = "Error reading driver file. Comma not found.";

enum class DriverForm {
  Comma,    // nuviv: "Time, name, ..." comma-separated
  Blank25,  // nuv2005d: blank-separated 25-character columns, all-zero end row
  Blank20,  // nuvspecies: blank-separated 20-character columns, no rewind on start
};

// One driver file with the reader's remembered rows. A program holds one.
//
// The rows the reader has parsed since the file was opened are kept: when the
// reader starts again from the first row (repeated drivers, a new run on the
// same open file) it takes them from memory and reads the file only past them.
// A row is therefore parsed once per opening, and a malformed row is still
// reported when the reader first comes to it.
class DriverFile {
 public:
  DriverFile(DriverForm form, int capacity);
  ~DriverFile();
  DriverFile(const DriverFile&) = delete;
  DriverFile& operator=(const DriverFile&) = delete;

  // With create: create or overwrite the file, write its two header lines from
  // the driver table and the model's time unit, and keep it open for writing.
  // Without create: open an existing file for reading after its header lines;
  // a missing file returns false and stays closed (later reads then fail with
  // EInOutError); the caller tells the user (kDriverFileMissing).
  bool Open(const std::string& fileName, int numdrivers, const paramarray& drive,
            const TModelDef& def, bool create);
  // Closes the file; a file being written that cannot be completed is an EInOutError.
  void Close();
  bool IsOpen() const { return f_ != nullptr; }

  // Reads one data row: false at the end of the data. row[0..numdrivers-1].
  // Lines holding only blanks are passed over. A missing comma raises
  // Exception(kDriverCommaMissing) followed by the file, line and comma count;
  // a bad or non-finite number or a decimal comma EConvertError naming the
  // file, line and field (field 1 is the time); a row whose time is not after
  // the previous row's an Exception naming both times; a closed file EInOutError.
  bool ReadLine(double& time, int numdrivers, double* row);
  void WriteLine(double time, int numdrivers, const paramarray& drive);

  // Sets every driver's value for time t, moving the reader forward only.
  void GetDrivers(paramarray& drive, int numdrivers, double t);

  // Whether a GetDrivers since the file was opened asked for a time past the
  // last row (the last row then holds), and the warning that says so.
  bool RanPastEnd() const { return pastEnd_; }
  std::string PastEndWarning() const;

  // The next GetDrivers starts again from the first data row.
  void ResetReader() {
    time1_ = time2_ = 0;
    firstRow_ = true;
  }
  // Fill the remembered rows from the driver table (start-up of the main window).
  void FillRowsFrom(const paramarray& drive);

  DriverForm form() const { return form_; }

 private:
  void CloseQuietly();
  void RequireInput() const;  // EInOutError unless open for reading
  // The next row from the reader's position: from the kept rows, or read from
  // the file and kept. False at the end of the data.
  bool NextRow(double& time, int numdrivers, double* row);
  double ReadCommaRow(int numdrivers, double* row);      // the row's time
  bool ReadBlankRow(int numdrivers, double& time);       // into scratch_; false at an end row
  void BlameDecimalComma() const;  // EConvertError when the row holds a decimal comma

  DriverForm form_;
  std::FILE* f_ = nullptr;
  bool writing_ = false;
  std::string fileName_;
  long lineNo_ = 0;     // line number of the last line read, for messages
  double time1_ = 0, time2_ = 0;
  double lastTime_ = 0;   // time of the row read last, for the order check
  bool firstRow_ = true;  // the next row read starts the sequence: no order check
  bool atEnd_ = false;    // the last read found the end of the data
  bool noRows_ = false;   // the file holds no data row at all
  bool pastEnd_ = false;  // a time past the last row was asked for
  std::vector<double> row1_, row2_;
  std::vector<double> scratch_;  // a blank-form row being read
  // Rows parsed since Open, each the time then numdrivers values.
  std::vector<double> kept_;
  int keptWidth_ = 0;       // values per kept row (1 + numdrivers)
  size_t nextKept_ = 0;     // index of the row the reader takes next
  bool keptAll_ = false;    // the end of the data has been reached
  std::string line_;
  static constexpr size_t kReadBuffer = size_t{1} << 18;
  std::unique_ptr<char[]> readBuffer_;  // the open file's buffer, kept from file to file
};

}  // namespace nuv
