/*
 * Checks how driver rows in a text file become driver values at a given time, in the comma form
 * and the two blank-separated forms. Most tests write a file into the scratch folder, open it
 * through OpenText and ask for times through At, which leaves the values in the shared driver
 * table. The reader only moves forward, so the order of the At calls matters, and ResetReader is
 * what starts a new pass. Failures are compared by their message, which names the file, line and
 * field.
 */
#include "driverfile.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "filefixture.h"

namespace nuv::testing {
namespace {

constexpr const char* kCommaHeader = "Time, Temperature, Carbon input, \nday, C, g C m-2 d-1, \n";

class DriverFileTest : public FileTest {
 protected:
  // Opens `text` (header lines included) for reading in the given form.
  DriverFile& OpenText(const std::string& text, DriverForm form = DriverForm::Comma) {
    // Each call overwrites the same file and replaces the reader, so a reference from an earlier
    // call is no longer valid.
    WriteText(Path("d.drr"), text);
    reader = std::make_unique<DriverFile>(form, md.caps.drivers);
    reader->Open(Path("d.drr"), 2, md.drive, md.ModelDef, false);
    return *reader;
  }
  // Driver values for time t.
  std::pair<double, double> At(double t) {
    // The table counts from 1. If the reader sets nothing, the pair shows what the table held
    // before.
    reader->GetDrivers(md.drive, 2, t);
    return {md.drive[1].value, md.drive[2].value};
  }
  // Gives the message of an exception of type E. Any other type passes through and fails the test,
  // so the choice of E checks the type as well.
  template <class E>
  std::string Failure(const std::function<void()>& f) {
    try {
      f();
    } catch (const E& e) {
      return e.what();
    }
    return "(no failure)";
  }

  std::unique_ptr<DriverFile> reader;
};

using P = std::pair<double, double>;

TEST_F(DriverFileTest, RowsHoldUntilTheNextRowAndTheLastRowHoldsBeyond) {
  OpenText(std::string(kCommaHeader) + "1, 10, 100\n2, 20, 200\n3, 30, 300\n");
  // Before the first row's time the first row already holds.
  EXPECT_EQ(At(0.5), P(10, 100));
  EXPECT_EQ(At(2.5), P(20, 200));
  EXPECT_EQ(At(2.5), P(20, 200));
  EXPECT_EQ(At(1e6), P(30, 300));
  EXPECT_EQ(At(1), P(30, 300));  // only forward
  reader->ResetReader();
  EXPECT_EQ(At(2), P(20, 200));
}

// Rows read once are taken from memory when the reader starts again; reading
// past them goes on in the file where it stopped.
TEST_F(DriverFileTest, StartingAgainGivesTheSameRows) {
  OpenText(std::string(kCommaHeader) + "1, 10, 100\n2, 20, 200\n-4, 40, 400\n");
  EXPECT_EQ(At(1.5), P(10, 100));
  reader->ResetReader();
  EXPECT_EQ(At(1), P(10, 100));
  // The row marked -4 stands for time 4 and is reached by a straight line from the row at 2. Time
  // 3 is halfway, so 20 and 40 give 30.
  EXPECT_EQ(At(3), P(30, 300));
  reader->ResetReader();
  EXPECT_EQ(At(2), P(20, 200));
  EXPECT_EQ(At(9), P(40, 400));
}

// A malformed row is reported when the reader first comes to it, with the
// same message on every pass.
TEST_F(DriverFileTest, AMalformedRowFailsWhenFirstNeeded) {
  OpenText(std::string(kCommaHeader) + "1, 10, 100\n2, 20, 200\n3, x, 300\n");
  EXPECT_EQ(At(1), P(10, 100));
  const std::string first = Failure<EConvertError>([&] { At(2); });
  EXPECT_NE(first.find("line 5"), std::string::npos) << first;
  reader->ResetReader();
  EXPECT_EQ(At(1), P(10, 100));
  EXPECT_EQ(Failure<EConvertError>([&] { At(2); }), first);
}

TEST_F(DriverFileTest, NegativeTimeInterpolatesFromThePreviousRow) {
  OpenText(std::string(kCommaHeader) + "1, 10, 100\n-3, 30, 300\n4, 0, 0\n");
  // From 10 at time 1 to 30 at time 3: time 2 gives 10 + 20 * 1/2 = 20, and time 2.5 gives 10 + 20
  // * 1.5/2 = 25. The row at 4 has a positive time, so at 3.5 the values of time 3 simply hold.
  EXPECT_EQ(At(2), P(20, 200));
  EXPECT_EQ(At(2.5), P(25, 250));
  EXPECT_EQ(At(3.5), P(30, 300));
}

TEST_F(DriverFileTest, NewFileWithOneZeroRowReadsBackOneRow) {
  for (int k = 1; k <= 2; ++k) md.drive[k].value = 0;
  DriverFile writer(DriverForm::Comma, md.caps.drivers);
  writer.Open(Path("new.drr"), 2, md.drive, md.ModelDef, true);
  writer.WriteLine(1, 2, md.drive);
  md.drive[1].value = 0.1;
  md.drive[2].value = 1e20;
  writer.WriteLine(2.5, 2, md.drive);
  writer.Close();
  EXPECT_EQ(ReadText(Path("new.drr")), std::string(kCommaHeader) + "1, 0, 0\n2.5, 0.1, 1E20\n");

  DriverFile r(DriverForm::Comma, md.caps.drivers);
  EXPECT_TRUE(r.Open(Path("new.drr"), 2, md.drive, md.ModelDef, false));
  // Starting from -1 shows that the zeros below were really read.
  double t = -1, row[2] = {-1, -1};
  ASSERT_TRUE(r.ReadLine(t, 2, row));
  EXPECT_EQ(t, 1);
  EXPECT_EQ(row[0], 0);
  EXPECT_EQ(row[1], 0);
  ASSERT_TRUE(r.ReadLine(t, 2, row));
  EXPECT_EQ(row[1], 1e20);
  EXPECT_FALSE(r.ReadLine(t, 2, row));
  EXPECT_EQ(t, 2.5);  // unchanged at the end
}

TEST_F(DriverFileTest, MalformedRows) {
  // Three fields need two commas. A third comma stays in the last field, which then is no number.
  OpenText(std::string(kCommaHeader) + "1, 10, 100,\n");
  std::string m = Failure<EConvertError>([&] { At(1); });
  EXPECT_NE(m.find("line 3, field 3"), std::string::npos) << m;
  EXPECT_NE(m.find("'100,'"), std::string::npos) << m;
  EXPECT_NE(m.find(Path("d.drr")), std::string::npos) << m;

  OpenText(std::string(kCommaHeader) + "1, 10, 100\n2, x, 200\n");
  m = Failure<EConvertError>([&] { At(5); });
  EXPECT_NE(m.find("line 4, field 2"), std::string::npos) << m;

  for (const auto& [row, count] : {std::pair{"1, 10 100\n", 1}, std::pair{"1 10 100\n", 0}}) {
    OpenText(std::string(kCommaHeader) + row);
    EXPECT_EQ(Failure<Exception>([&] { At(1); }),
              std::string(kDriverCommaMissing) + " " + Path("d.drr") + ", line 3: " +
                  std::to_string(count) + " commas where 2 are needed.")
        << row;
  }
}

TEST_F(DriverFileTest, RowsThatWouldBeReadWrongAreRefusedNamingLineAndField) {
  using namespace std::string_literals;
  struct Case {
    // A std::string, since the last case holds a NUL in mid-row that would end a C string.
    std::string rows;
    // Late enough that the reader comes to the faulty row.
    double t;              // time asked for
    const char* message;   // part of the failure
  } cases[] = {
      {"1, 10, 100\n3, 30, 300\n2, 20, 200\n", 5,
       "line 5, field 1: time 2 is not after the previous row's time 3"},
      {"1, 10, 100\n1, 11, 110\n", 5, "line 4, field 1: time 1 is not after the previous row's time 1"},
      {"1, 10, 100\n-1, 10, 100\n", 5, "line 4, field 1: time 1 is not after"},
      {"1, 2,5, 100\n", 1, "line 3, field 2: '2,5' has a decimal comma"},
      {"1,5, 10, 100\n", 1, "line 3, field 1: '1,5' has a decimal comma"},
      {"1, 10, NAN\n", 1, "line 3, field 3: 'NAN' is not a finite number"},
      {"INF, 10, 100\n", 1, "line 3, field 1: 'INF' is not a finite number"},
      {"1, 10, 1\0" "00\n2, 20, 200\n"s, 1, "line 3: the line holds a NUL byte"},
  };
  for (const auto& c : cases) {
    OpenText(std::string(kCommaHeader) + c.rows);
    const std::string m = Failure<Exception>([&] { At(c.t); });
    EXPECT_NE(m.find(c.message), std::string::npos) << m;
    EXPECT_NE(m.find(Path("d.drr")), std::string::npos) << m;
  }
  // The blank forms check the order as well.
  OpenText("h\nh\n2 20 200\n1 10 100\n", DriverForm::Blank25);
  EXPECT_NE(Failure<Exception>([&] { At(5); }).find("line 4, field 1: time 1 is not after"), std::string::npos);
}

TEST_F(DriverFileTest, AskingPastTheLastRowIsNoted) {
  OpenText(std::string(kCommaHeader) + "1, 10, 100\n2, 20, 200\n");
  At(2);
  // Time 2 is the last row's own time and does not count as past the end.
  EXPECT_FALSE(reader->RanPastEnd());
  EXPECT_EQ(At(3), P(20, 200));
  EXPECT_TRUE(reader->RanPastEnd());
  EXPECT_EQ(reader->PastEndWarning(), "Warning: the driver file " + Path("d.drr") +
                                          " ends at time 2; its last row was used for every later "
                                          "time of the run.");
  // Opening the file again starts afresh.
  ASSERT_TRUE(reader->Open(Path("d.drr"), 2, md.drive, md.ModelDef, false));
  EXPECT_FALSE(reader->RanPastEnd());
}

TEST_F(DriverFileTest, EmptyFileMessage) {
  OpenText(kCommaHeader);
  // In the comma form a file with headers but no rows is an error, unlike the blank form with
  // 25-character columns below.
  EXPECT_EQ(Failure<Exception>([&] { At(1); }), kDriverFileEmpty);
}

TEST_F(DriverFileTest, BlankLinesCarryNoRow) {
  OpenText(std::string(kCommaHeader) + "1, 10, 100\r\n\r\n2, 20, 200\r\n\r\n  \r\n");
  // Time 5 takes the reader through every blank line, including the one that holds only spaces.
  EXPECT_EQ(At(5), P(20, 200));
}

TEST_F(DriverFileTest, MissingFileIsReportedAndLaterReadsFail) {
  DriverFile r(DriverForm::Comma, md.caps.drivers);
  EXPECT_FALSE(r.Open(Path("none.drr"), 2, md.drive, md.ModelDef, false));
  EXPECT_FALSE(r.IsOpen());
  EXPECT_THROW(r.GetDrivers(md.drive, 2, 1), EInOutError);
  double t, row[2];
  EXPECT_THROW(r.ReadLine(t, 2, row), EInOutError);
}

// --- nuv2005d: blank-separated 25-character columns -------------------------------

TEST_F(DriverFileTest, BlankFormLayoutAndEndRow) {
  DriverFile w(DriverForm::Blank25, md.caps.drivers);
  w.Open(Path("d.drr"), 2, md.drive, md.ModelDef, true);
  md.drive[1].value = -1.5;
  md.drive[2].value = 100;
  w.WriteLine(1, 2, md.drive);
  w.Close();
  const auto lines = Lines(ReadText(Path("d.drr")));
  ASSERT_EQ(lines.size(), 3u);
  // Each column is 25 characters and a separating blank: 4 + 22, 11 + 15 and 12 + 14 all make 26.
  EXPECT_EQ(lines[0], "Time" + std::string(22, ' ') + "Temperature" + std::string(15, ' ') +
                          "Carbon input" + std::string(14, ' '));
  EXPECT_EQ(lines[1].substr(0, 26), "day" + std::string(23, ' '));
  EXPECT_EQ(lines[2], "1.000000000000E+000       -1.500000000000E+000      "
                      "1.000000000000E+002       ");

  // Rows after an all-zero row are not data.
  OpenText(lines[0] + "\n" + lines[1] + "\n1 10 100\n  2\t20  200 extra\n0 0 0\n3 30 300\n",
           DriverForm::Blank25);
  // The row for time 2 is read by its fields, not by column position: a tab separates them as
  // well, and text after the last needed field is ignored.
  EXPECT_EQ(At(2), P(20, 200));
  EXPECT_EQ(At(10), P(20, 200));
  double t, row[2];
  EXPECT_FALSE(reader->ReadLine(t, 2, row));

  OpenText("h\nh\n1 10\n", DriverForm::Blank25);
  EXPECT_NE(Failure<EConvertError>([&] { At(1); }).find("line 3, field 3"), std::string::npos);
}

TEST_F(DriverFileTest, BlankFormWithoutRowsIsNoError) {
  // Values that are not zero, so that a driver left alone can be told from one set from the
  // all-zero row.
  md.drive[1].value = 7;
  md.drive[2].value = 8;
  OpenText("h\nh\n0 0 0\n", DriverForm::Blank25);
  reader->FillRowsFrom(md.drive);
  EXPECT_NO_THROW(At(3));
  EXPECT_EQ(md.drive[1].value, 7);
  // Its warning says there was no row, not that a last row was used.
  for (const char* text : {"h\nh\n0 0 0\n", "h\nh\n"}) {
    OpenText(text, DriverForm::Blank25);
    At(3);
    ASSERT_TRUE(reader->RanPastEnd());
    EXPECT_EQ(reader->PastEndWarning(), "Warning: the driver file " + Path("d.drr") +
                                            " holds no data row; every driver kept its value for the whole run.");
  }
}

// --- nuvspecies: 20-character columns, the reader does not go back on a reset ------

TEST_F(DriverFileTest, SpeciesFormContinuesAfterReset) {
  DriverFile w(DriverForm::Blank20, md.caps.drivers);
  // Opening for writing already puts the header out, so closing at once leaves a file of headers
  // only.
  w.Open(Path("d.drr"), 2, md.drive, md.ModelDef, true);
  w.Close();
  const std::string header = ReadText(Path("d.drr"));
  EXPECT_EQ(Lines(header)[0], "Time" + std::string(17, ' ') + "Temperature" +
                                  std::string(10, ' ') + "Carbon input" + std::string(9, ' '));
  OpenText(header + "1 10 100\n2 20 200\n3 30 300\n0 0 0\n", DriverForm::Blank20);
  EXPECT_EQ(At(1), P(10, 100));
  reader->ResetReader();
  // The first request took row 1 and read row 2 ahead to see whether it was due. After the reset
  // the next unread row is the third, and it holds although its time is later than 1.
  EXPECT_EQ(At(1), P(30, 300));  // the rows already read are not read again
  reader->ResetReader();
  EXPECT_EQ(At(1), P(0, 0));  // no end row in this form
  reader->ResetReader();
  // All rows are used up, so the reader reports the same as for a file without any.
  EXPECT_EQ(Failure<Exception>([&] { At(1); }), kDriverFileEmpty);
}

}  // namespace
}  // namespace nuv::testing
