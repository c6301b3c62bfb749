#include "outputfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>

#include "filefixture.h"
#include "numfmt.h"
#include "filesizelimit.h"

namespace nuv::testing {
namespace {

class OutputFileTest : public FileTest {
 protected:
  void WriteRun(const OutputForm& form, bool append, std::initializer_list<double> times) {
    OutputWriter w(form);
    w.Open(Path("o.out"), md, append);
    for (double t : times) {
      md.stat[1].value = t * 10;
      w.WriteRow(t, md);
    }
    w.Close();
  }
  std::vector<std::vector<double>> ReadAll(int n) {
    OutputReader r;
    r.Open(Path("o.out"));
    std::vector<std::vector<double>> rows;
    std::vector<double> row(static_cast<size_t>(n));
    while (r.ReadRow(n, row.data())) rows.push_back(row);
    return rows;
  }
};

TEST_F(OutputFileTest, RowsHaveOneFixedFieldPerColumn) {
  const OutputForm form;
  ASSERT_EQ(OutputFieldCount(form, md.ModelDef), 10);  // 1 + 2 drivers + 3 states + 4 processes
  md.drive[1].value = -1.5;
  md.proc[7].value = 365;
  WriteRun(form, false, {365});
  const auto lines = Lines(ReadText(Path("o.out")));
  ASSERT_EQ(lines.size(), 3u);
  for (const auto& l : lines) {
    ASSERT_EQ(l.size(), 10u * 26) << l;
    for (size_t k = 25; k < l.size(); k += 26) EXPECT_EQ(l[k], ' ') << l;
  }
  EXPECT_EQ(lines[0].substr(0, 52), std::string(21, ' ') + "Time " + std::string(14, ' ') +
                                        "Temperature ");
  EXPECT_EQ(lines[0].substr(6 * 26, 26), std::string(19, ' ') + "Growth ");  // first model process
  EXPECT_EQ(lines[1].substr(0, 26), std::string(22, ' ') + "day ");
  EXPECT_EQ(lines[2].substr(0, 3 * 26), std::string(22, ' ') + "365 " + std::string(5, ' ') +
                                            "-1.500000000000E+000 " + std::string(6, ' ') +
                                            "0.000000000000E+000 ");
  EXPECT_EQ(lines[2].substr(9 * 26), std::string(6, ' ') + "3.650000000000E+002 ");
}

TEST_F(OutputFileTest, LongNamesAreCutTo25Characters) {
  md.stat[1].name = "Carbon in the living plant bio";  // 30 characters
  WriteRun(OutputForm{}, false, {1});
  const auto lines = Lines(ReadText(Path("o.out")));
  EXPECT_EQ(lines[0].substr(3 * 26, 26), "Carbon in the living plan ");
}

TEST_F(OutputFileTest, AppendedRunsReadBackAsOneTable) {
  WriteRun(OutputForm{}, false, {1, 2});
  WriteRun(OutputForm{}, true, {3, 4.5});
  EXPECT_EQ(Lines(ReadText(Path("o.out"))).size(), 2u + 4);
  const auto rows = ReadAll(10);
  ASSERT_EQ(rows.size(), 4u);
  const double times[] = {1, 2, 3, 4.5};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(rows[i][0], times[i]);
    EXPECT_EQ(rows[i][3], times[i] * 10);  // state 1
    EXPECT_EQ(rows[i][4], 5000);           // state 2
  }
}

// A file system that fills up part way through a row: the run is told, and the
// file ends on the last whole row.
TEST_F(OutputFileTest, FullDiskLeavesTheFileOnItsLastWholeRow) {
  OutputWriter w(OutputForm{});
  w.Open(Path("o.out"), md, false);
  w.WriteRow(1, md);
  w.WriteRow(2, md);
  const auto whole = std::filesystem::file_size(Path("o.out"));
  const auto header = 2 * (Lines(ReadText(Path("o.out")))[0].size() + 1);  // two lines alike
  const auto rowBytes = (whole - header) / 2;

  std::string message;
  {
    IgnoreFileSizeSignal();  // as the programs do at their start
    FileSizeLimit limit(whole + rowBytes / 2);  // room for half a row
    ASSERT_TRUE(limit.ok);
    try {
      w.WriteRow(3, md);
    } catch (const EInOutError& e) {
      message = e.what();
    }
  }
  w.Close();

  EXPECT_NE(message.find("Error writing " + Path("o.out")), std::string::npos) << message;
  EXPECT_EQ(std::filesystem::file_size(Path("o.out")), whole);
  EXPECT_EQ(ReadAll(10).size(), 2u);
}

// Rows written beside the run, over many blocks of the ring and a partly
// filled last one, give the file the row-by-row writer gives.
TEST_F(OutputFileTest, BackgroundWriterWritesTheSameFile) {
  for (int rows : {1, 3, 10000}) {
    SCOPED_TRACE(rows);
    {
      OutputWriter w(OutputForm{});
      w.Open(Path("direct.out"), md, false);
      BackgroundOutputWriter b(OutputForm{});
      b.Open(Path("o.out"), md, false);
      for (int r = 0; r < rows; ++r) {
        md.stat[1].value = r * 0.1;
        md.proc[7].value = -r / 7.0;
        w.WriteRow(r, md);
        b.WriteRow(r, md);
      }
      b.Close();
    }
    EXPECT_EQ(ReadText(Path("o.out")), ReadText(Path("direct.out")));
  }
}

// Blocks of rows go out in writes that end near the file's 256 KB boundaries:
// between blocks the file holds whole rows only, a prefix of the finished file,
// which after Close is the row-by-row writer's, appended to or not.
TEST_F(OutputFileTest, BlocksOfRowsLeaveWholeRowsBetweenWrites) {
  const int fields = OutputFieldCount(OutputForm{}, md.ModelDef);
  for (bool append : {false, true}) {
    SCOPED_TRACE(append);
    if (append) {  // from a file of an odd length
      WriteRun(OutputForm{}, false, {0.5});
      std::filesystem::copy_file(Path("o.out"), Path("direct.out"), std::filesystem::copy_options::overwrite_existing);
    }
    std::vector<double> values;
    OutputWriter direct(OutputForm{}), blocks(OutputForm{});
    direct.Open(Path("direct.out"), md, append);
    blocks.Open(Path("o.out"), md, append);
    std::vector<std::string> seen;
    int r = 0;
    for (int block : {1, 7, 999, 1, 2500, 333, 4096}) {
      values.assign(static_cast<size_t>(block) * static_cast<size_t>(fields), 0);
      for (int i = 0; i < block; ++i, ++r) {
        md.stat[1].value = r * 0.1;
        md.proc[7].value = -r / 7.0;
        GatherRow(r, md, OutputForm{}, values.data() + static_cast<size_t>(i) * static_cast<size_t>(fields));
        direct.WriteRow(r, md);
      }
      blocks.WriteRows(values.data(), static_cast<size_t>(block), fields);
      seen.push_back(ReadText(Path("o.out")));
    }
    direct.Close();
    blocks.Close();
    const std::string whole = ReadText(Path("o.out"));
    EXPECT_EQ(whole, ReadText(Path("direct.out")));
    EXPECT_GT(whole.size(), size_t{1} << 20);  // past several boundaries
    for (const std::string& text : seen) {
      ASSERT_FALSE(text.empty());
      EXPECT_EQ(text.back(), '\n');
      EXPECT_EQ(whole.compare(0, text.size(), text), 0);
    }
  }
}

// The disk fills while the run goes on: the run hears of it from its next row
// or from Close, with the file's name, and the file ends on a whole row.
TEST_F(OutputFileTest, BackgroundWriterReportsAFullDisk) {
  BackgroundOutputWriter b(OutputForm{});
  b.Open(Path("o.out"), md, false);
  const auto header = std::filesystem::file_size(Path("o.out"));
  const uintmax_t rowBytes = 10 * 26 + 1;
  std::string message;
  {
    IgnoreFileSizeSignal();  // as the programs do at their start
    FileSizeLimit limit(header + 5000 * rowBytes + rowBytes / 3);
    ASSERT_TRUE(limit.ok);
    try {
      for (int r = 0; r < 100000; ++r) b.WriteRow(r, md);
    } catch (const EInOutError& e) {
      message = e.what();
    }
    try {
      b.Close();
      EXPECT_FALSE(message.empty()) << "the failure was reported twice or not at all";
    } catch (const EInOutError& e) {
      EXPECT_TRUE(message.empty()) << "the failure was reported twice";
      message = e.what();
    }
  }
  EXPECT_NE(message.find("Error writing " + Path("o.out")), std::string::npos) << message;
  const auto size = std::filesystem::file_size(Path("o.out"));
  EXPECT_EQ((size - header) % rowBytes, 0u);
  EXPECT_LE(size, header + 5000 * rowBytes);
  EXPECT_EQ(ReadAll(10).size(), (size - header) / rowBytes);
}

TEST_F(OutputFileTest, ValuesReadBackToThirteenDigits) {
  md.drive[2].value = 1.0 / 3;
  md.proc[4].value = -2.718281828459045e-150;
  WriteRun(OutputForm{}, false, {0.25});
  const auto rows = ReadAll(10);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], 0.25);
  EXPECT_EQ(rows[0][2], 0.3333333333333);
  EXPECT_EQ(rows[0][6], -2.718281828459e-150);
}

TEST_F(OutputFileTest, MissingFilesAreInputOutputErrors) {
  OutputWriter w(OutputForm{});
  try {
    w.Open(Path("none.out"), md, true);
    FAIL();
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find("none.out"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(std::filesystem::exists(Path("none.out")));
  EXPECT_THROW(w.Open(Path("no/folder/o.out"), md, false), EInOutError);
  OutputReader r;
  EXPECT_THROW(r.Open(Path("none.out")), EInOutError);
}

TEST_F(OutputFileTest, TrailingEmptyLineGivesNoRow) {
  WriteRun(OutputForm{}, false, {1, 2});
  WriteText(Path("o.out"), ReadText(Path("o.out")) + "\n");
  EXPECT_EQ(ReadAll(10).size(), 2u);
}

TEST_F(OutputFileTest, BadFieldNamesFileLineAndField) {
  WriteRun(OutputForm{}, false, {1, 2});
  std::string text = ReadText(Path("o.out"));
  text.replace(text.rfind("5.000000000000E+003"), 19, "5.0000000000O0E+003");
  WriteText(Path("o.out"), text);
  OutputReader r;
  r.Open(Path("o.out"));
  double row[10];
  EXPECT_TRUE(r.ReadRow(10, row));
  try {
    r.ReadRow(10, row);
    FAIL();
  } catch (const EInOutError& e) {
    const std::string m = e.what();
    EXPECT_NE(m.find("line 4, field 5"), std::string::npos) << m;
    EXPECT_NE(m.find(Path("o.out")), std::string::npos) << m;
  }
  // A row with too few fields.
  WriteText(Path("o.out"), "h\nh\n1 2 3\n");
  r.Open(Path("o.out"));
  EXPECT_THROW(r.ReadRow(10, row), EInOutError);
}

// Rounding while reading gives what rounding the values read gives: for the
// writer's fields, for halves at the sixth digit, and for the forms the
// direct reading leaves to the general conversion.
TEST(OutputRowParse, RoundingWhileReadingAgreesWithRoundingTheValues) {
  std::mt19937_64 gen(3);
  std::uniform_real_distribution<double> unit(-10, 10);
  std::uniform_int_distribution<int> decade(-40, 40);
  std::string line;
  std::vector<double> written;
  for (int i = 0; i < 50000; ++i) {
    double v = unit(gen) * std::pow(10.0, decade(gen));
    if (i % 3 == 1) v = (std::floor(std::fabs(v) * 1e5) + 0.5) / 1e5;  // a half at the sixth digit
    if (i % 7 == 2) v = std::round(v);
    written.push_back(v);
  }
  written.insert(written.end(), {0.0, -0.0, 9.999995, -9.9999951, 1e-10, 1.0000005e34, 5e-324});
  for (double v : written) {
    line.clear();
    AppendE(line, 0, 13, 25);  // the time column is never rounded
    AppendE(line, v, 13, 25);
    double raw[2], rounded[2];
    int field = 0;
    std::string why;
    ASSERT_TRUE(ParseOutputRow(line, 2, raw, field, why));
    ASSERT_TRUE(ParseOutputRow(line, 2, rounded, field, why, 6));
    ASSERT_EQ(rounded[1], RoundSignificant(raw[1], 6)) << line;
    ASSERT_EQ(std::signbit(rounded[1]), std::signbit(raw[1])) << line;
  }
  // A field in another form: "0.5" style and lower-case exponents.
  double v[3];
  int field = 0;
  std::string why;
  ASSERT_TRUE(ParseOutputRow("1.5 0.1234565 2.7182818e1", 3, v, field, why, 6));
  EXPECT_EQ(v[0], 1.5);
  EXPECT_EQ(v[1], RoundSignificant(0.1234565, 6));
  EXPECT_EQ(v[2], 27.1828);
}

// Every row of the file through the block reader, or the failure's message after them.
std::pair<std::vector<double>, std::string> ReadBlocks(const std::string& path, int n, unsigned threads) {
  std::vector<double> all;
  std::string failure;
  try {
    ReadOutputRows(
        path, n, [](double* v, size_t rows) { v[0] += 0 * rows; },
        [&](double* v, size_t rows) { all.insert(all.end(), v, v + rows * static_cast<size_t>(n)); },
        OutputReadOptions{threads});
  } catch (const std::exception& e) {
    failure = e.what();
  }
  return {all, failure};
}

TEST_F(OutputFileTest, BlockReaderReadsWhatTheRowReaderReads) {
  // Enough rows for several blocks, so that rows are cut at block ends.
  md.stat[2].value = 1.0 / 3;
  md.proc[6].value = -2.5e-300;  // outside the direct conversion
  md.drive[2].value = std::nan("");
  OutputWriter w(OutputForm{});
  w.Open(Path("o.out"), md, false);
  const int rows = 40000;
  for (int r = 0; r < rows; ++r) {
    md.stat[1].value = r * 1.25e-7 + 1e5;
    w.WriteRow(r + 0.5, md);
  }
  w.Close();
  WriteText(Path("o.out"), ReadText(Path("o.out")) + "\r\n  \n");
  std::vector<double> expected;
  for (const auto& row : ReadAll(10)) expected.insert(expected.end(), row.begin(), row.end());
  ASSERT_EQ(expected.size(), 10u * rows);
  for (unsigned threads : {1u, 2u}) {
    const auto [got, failure] = ReadBlocks(Path("o.out"), 10, threads);
    EXPECT_EQ(failure, "");
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      if (!(std::isnan(got[i]) && std::isnan(expected[i]))) {
        ASSERT_EQ(got[i], expected[i]) << i;
      }
    }
  }
  // A bad row late in the file: the rows before it are taken, its line is named.
  std::string text = ReadText(Path("o.out"));
  size_t at = 0;
  for (int line = 0; line < 39000; ++line) at = text.find('\n', at) + 1;
  text.replace(text.find("E+005", at), 5, "E+0x5");
  WriteText(Path("o.out"), text);
  const auto [got, failure] = ReadBlocks(Path("o.out"), 10, 2);
  EXPECT_EQ(got.size(), 10u * (39000 - 2));
  EXPECT_EQ(failure.rfind("Invalid numeric input in " + Path("o.out") + ", line 39001, field ", 0), 0u) << failure;
  EXPECT_NE(failure.find("E+0x5'"), std::string::npos) << failure;
}

TEST_F(OutputFileTest, RowsOfAnotherModelOrWithBadBytesAreRefused) {
  using namespace std::string_literals;
  const std::string row = "1 2 3 4 5 6 7 8 9 10";
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"h\nh\n" + row + " 11 12\n", "line 3, field 11: the row holds more than 10 fields; the file's columns are not this model's"},
      {"h\nh\n" + row + "\n1 2 3 4\0 5 6 7 8 9 10\n"s, "line 4: the line holds a NUL byte"},
      {"h\nh\n" + row + "\r" + row + "\rx\r", "line 5, field 1: 'x'"},
  };
  for (const auto& c : cases) {
    WriteText(Path("o.out"), c.text);
    std::string rowFailure;
    try {
      ReadAll(10);
    } catch (const std::exception& e) {
      rowFailure = e.what();
    }
    EXPECT_NE(rowFailure.find(c.message), std::string::npos) << rowFailure;
    const std::string blockFailure = ReadBlocks(Path("o.out"), 10, 2).second;
    EXPECT_NE(blockFailure.find(c.message), std::string::npos) << blockFailure;
  }
}

TEST_F(OutputFileTest, SpeciesFormIs20WideWithDerivedProcesses) {
  const OutputForm form{20, true};
  ASSERT_EQ(OutputFieldCount(form, md.ModelDef), 1 + 2 + 3 + 7);
  md.proc[1].value = 0.5;
  WriteRun(form, false, {1});
  const auto lines = Lines(ReadText(Path("o.out")));
  ASSERT_EQ(lines.size(), 3u);
  for (const auto& l : lines) EXPECT_EQ(l.size(), 13u * 21) << l;
  EXPECT_EQ(lines[0].substr(6 * 21, 21), std::string(5, ' ') + "dPlant carbondt ");
  EXPECT_EQ(lines[2].substr(0, 21), std::string(19, ' ') + "1 ");
  EXPECT_EQ(lines[2].substr(6 * 21, 21), " 5.000000000000E-001 ");
  const auto rows = ReadAll(13);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][6], 0.5);
}

}  // namespace
}  // namespace nuv::testing
