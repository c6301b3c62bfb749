/*
 * Checks the parameter files in two layouts, the one with hold and reset marks and a residual, and
 * the older species form. Tests write a file from the fixture's tables, or build or edit its text
 * by hand, then read it back and compare tables, messages and folder contents. The rule behind
 * most of them is that a read takes everything or nothing: values already parsed before a failure
 * must not reach the tables. Entries sit in a fixed order, states before parameters, and the name
 * on a line must match the entry it fills.
 */
#include "paramfile.h"

#include <gtest/gtest.h>

#include <functional>

#include "filefixture.h"
#include "numfmt.h"

namespace nuv::testing {
namespace {

// n must not be negative: the cast would turn it into a huge length.
std::string Blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }

using ParamFile = FileTest;

// Columns are 25 characters wide with a blank between them, and short texts are padded to the full
// width. Parameter lines stop after the units, since only states carry the two marks.
TEST_F(ParamFile, WrittenLayout) {
  md.stat[1].holdconstant = true;
  md.stat[2].reset = true;
  WriteParamFile(Path("a.par"), md.ModelDef.numparams, md.par, 0.5, md.stat,
                 md.ModelDef.numstates, md.ModelDef);
  const auto lines = Lines(ReadText(Path("a.par")));
  ASSERT_EQ(lines.size(), 1u + 3 + 5 + 1);
  EXPECT_EQ(lines[0], "TestModel" + Blanks(16) + " 1.0.0" + Blanks(20) +
                          " Units                     Holdconstant              Reset" +
                          Blanks(20));
  EXPECT_EQ(lines[1], "Plant carbon" + Blanks(13) + " 1.00000000000000E+002" + Blanks(4) +
                          " g C m-2" + Blanks(18) + " True" + Blanks(21) + " False" + Blanks(20));
  // The hold mark starts at 78: 25 for the name, 26 each for value and units with their leading
  // blanks, and one more blank.
  EXPECT_EQ(lines[2].substr(78), "False" + Blanks(20) + " True" + Blanks(21));
  EXPECT_EQ(lines[4], "Growth rate" + Blanks(14) + " 5.00000000000000E-002" + Blanks(4) +
                          " d-1" + Blanks(22));
  EXPECT_EQ(lines[9], "Total Residual " + Blanks(10) + " 0.5" + Blanks(22));
}

TEST_F(ParamFile, RoundTripKeepsFifteenDigitsMarksAndResidual) {
  md.par[1].value = 1.0 / 3;
  md.par[2].value = -6.02214076e23;
  // Has more digits than the file keeps, so the surplus is lost in writing. That is why parameters
  // are compared below as text of 15 digits and not as doubles.
  md.par[5].value = 1.23456789012345678e-200;
  md.stat[3].value = 0;
  md.stat[1].holdconstant = true;
  md.stat[3].reset = true;
  const ModelData written = md;
  WriteParamFile(Path("a.par"), md.ModelDef.numparams, md.par, 12.75, md.stat,
                 md.ModelDef.numstates, md.ModelDef);

  // Emptied so that the values compared below can come only from the file; the copy in `written`
  // keeps what was saved and the model's definition.
  md.par.clear();
  md.stat.clear();
  double residual = 0;
  ASSERT_TRUE(ReadParamFile(Path("a.par"), written.ModelDef.numparams, md.par, residual, md.stat,
                            written.ModelDef.numstates, written.ModelDef));
  for (int k = 1; k <= written.ModelDef.numparams; ++k)
    EXPECT_EQ(FormatE(md.par[k].value, 15), FormatE(written.par[k].value, 15)) << k;
  EXPECT_NEAR(md.par[1].value, 1.0 / 3, 1e-15);
  for (int k = 1; k <= written.ModelDef.numstates; ++k) {
    EXPECT_EQ(md.stat[k].value, written.stat[k].value) << k;
    EXPECT_EQ(md.stat[k].holdconstant, written.stat[k].holdconstant) << k;
    EXPECT_EQ(md.stat[k].reset, written.stat[k].reset) << k;
  }
  EXPECT_EQ(residual, 12.75);
  // Nothing is left beside the file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

TEST_F(ParamFile, ZeroResidualReadsAs999) {
  WriteParamFile(Path("a.par"), md.ModelDef.numparams, md.par, 0, md.stat, md.ModelDef.numstates,
                 md.ModelDef);
  // Starts at 0, so a reader that left the residual alone would fail the test. Other values pass
  // unchanged, as 12.75 does in the round trip.
  double residual = 0;
  ReadParamFile(Path("a.par"), md.ModelDef.numparams, md.par, residual, md.stat,
                md.ModelDef.numstates, md.ModelDef);
  EXPECT_EQ(residual, 999);
}

// A hand-made file for the test model; `header` is line 1, `holds` the hold column per state.
std::string HandFile(const std::string& header, const char* const holds[3],
                     const std::string& secondValue = "2") {
  // The names come from a fresh definition of the test model, so the lines match its entries
  // whatever a test has done to its own tables.
  ModelData tm(Capacities{150, 75, 500, 500});
  TestModel().Define(tm);
  std::string s = header + "\n";
  const char* values[3] = {"1", secondValue.c_str(), "3"};
  // The value starts at column 26 as in a written file. The reset word follows ten blanks after
  // the hold mark, nearer than column 104 where the writer puts it, so the reader has to cope with
  // marks that are out of place.
  for (int k = 0; k < 3; ++k)
    s += PadRight(tm.stat[k + 1].name, 26, true) + values[k] + Blanks(25) + "units" + Blanks(21) +
         holds[k] + Blanks(10) + "False\n";
  // Parameter k gets the value 10k, so parameter 5 reads as 50.
  for (int k = 1; k <= 5; ++k)
    s += PadRight(tm.par[k].name, 26, true) + "  " + std::to_string(k * 10) + " x\n";
  s += "Total Residual            7\n";
  return s;
}

TEST_F(ParamFile, HeaderMatchesDespiteCaseAndBlanks) {
  const char* holds[3] = {"False", "False", "False"};
  // The two leading blanks and the name take 12 characters, and 14 blanks bring the version to
  // column 26, where the writer puts it. The word after the version must be ignored.
  WriteText(Path("a.par"), HandFile("  test MODEL" + Blanks(14) + "1.0.0   whatever", holds));
  double residual = 0;
  ASSERT_TRUE(ReadParamFile(Path("a.par"), 5, md.par, residual, md.stat, 3, md.ModelDef));
  EXPECT_EQ(md.stat[2].value, 2);
  EXPECT_EQ(md.par[5].value, 50);
  EXPECT_EQ(residual, 7);
}

TEST_F(ParamFile, HandEditedMarks) {
  const char* holds[3] = {"t", "TRUE", "   "};
  WriteText(Path("a.par"), HandFile("TestModel" + Blanks(17) + "1.0.0", holds));
  // Set beforehand so that the blank mark has to clear it; a reader that skipped blank marks would
  // leave it true.
  md.stat[3].holdconstant = true;
  double residual = 0;
  ReadParamFile(Path("a.par"), 5, md.par, residual, md.stat, 3, md.ModelDef);
  EXPECT_TRUE(md.stat[1].holdconstant);
  EXPECT_TRUE(md.stat[2].holdconstant);
  EXPECT_FALSE(md.stat[3].holdconstant);
  EXPECT_FALSE(md.stat[1].reset);
}

TEST_F(ParamFile, ForeignFilesAreRefusedWithTablesUnchanged) {
  // The accepted case has to stay last. It puts 123 and 456 into md, and after that a refused file
  // holding the same numbers could not show whether its values had been taken.
  struct Case {
    std::string writtenName, writtenVersion;
  } cases[] = {
      {"TestModel", "1.0.1"},                       // another version
      {"OtherModel", "1.0.0"},                      // another model
      {"TestModel", "1.0.0 "},                      // same text after trimming: accepted below
  };
  for (const auto& c : cases) {
    // Only the header's name and version change. The entry lines still fit this model, so the
    // refusal must come from the header alone.
    TModelDef def = md.ModelDef;
    def.modelname = c.writtenName;
    def.versionnumber = c.writtenVersion;
    ModelData other = md;
    other.par[1].value = 123;
    other.stat[1].value = 456;
    WriteParamFile(Path("a.par"), 5, other.par, 1, other.stat, 3, def);
    const ModelData before = md;
    // The files hold a residual of 1, so -1 surviving shows that a refused read leaves this
    // argument alone too.
    double residual = -1;
    if (c.writtenVersion == "1.0.0 ") {
      EXPECT_TRUE(ReadParamFile(Path("a.par"), 5, md.par, residual, md.stat, 3, md.ModelDef));
      continue;
    }
    try {
      ReadParamFile(Path("a.par"), 5, md.par, residual, md.stat, 3, md.ModelDef);
      ADD_FAILURE() << c.writtenName << " " << c.writtenVersion;
    } catch (const EInvalidParFile& e) {
      EXPECT_EQ(std::string(e.what()),
                std::string(kIncompatibleParFile) + "\n" + Path("a.par") + " is for model '" +
                    c.writtenName + "' version '" + c.writtenVersion +
                    "'; this program expects model 'TestModel' version '1.0.0'.");
    }
    EXPECT_EQ(md.par[1].value, before.par[1].value);
    EXPECT_EQ(md.stat[1].value, before.stat[1].value);
    EXPECT_EQ(residual, -1);
  }
}

TEST_F(ParamFile, ModelNameOver25CharactersNoLongerMatches) {
  // The first 25 characters end in a blank, so the header holds "An Ecosystem Model Named", which
  // differs from the full name. A program whose model name is longer than the column cannot read
  // back its own file.
  md.ModelDef.modelname = "An Ecosystem Model Named Long";  // 29 characters, cut to 25
  WriteParamFile(Path("a.par"), 5, md.par, 1, md.stat, 3, md.ModelDef);
  double residual = 0;
  EXPECT_THROW(ReadParamFile(Path("a.par"), 5, md.par, residual, md.stat, 3, md.ModelDef),
               EInvalidParFile);
}

TEST_F(ParamFile, BadNumberNamesFileLineAndFieldAndChangesNothing) {
  const char* holds[3] = {"False", "False", "False"};
  WriteText(Path("a.par"), HandFile("TestModel" + Blanks(17) + "1.0.0", holds, "2.5x"));
  double residual = 0;
  try {
    ReadParamFile(Path("a.par"), 5, md.par, residual, md.stat, 3, md.ModelDef);
    FAIL();
  } catch (const EConvertError& e) {
    const std::string m = e.what();
    EXPECT_NE(m.find(Path("a.par")), std::string::npos) << m;
    EXPECT_NE(m.find("line 3"), std::string::npos) << m;
    EXPECT_NE(m.find("field 2"), std::string::npos) << m;
    EXPECT_NE(m.find("'2.5x'"), std::string::npos) << m;
  }
  EXPECT_EQ(md.stat[1].value, 100);   // read before the failure, but not taken
  EXPECT_EQ(md.stat[2].value, 5000);
}

TEST_F(ParamFile, EarlyEndAndMissingFileAreInputOutputErrors) {
  const char* holds[3] = {"False", "False", "False"};
  std::string text = HandFile("TestModel" + Blanks(17) + "1.0.0", holds);
  text = text.substr(0, text.rfind("Total"));  // no residual line
  WriteText(Path("a.par"), text);
  double residual = 0;
  const double before = md.par[5].value;
  try {
    ReadParamFile(Path("a.par"), 5, md.par, residual, md.stat, 3, md.ModelDef);
    FAIL();
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find("line 10"), std::string::npos) << e.what();
  }
  EXPECT_EQ(md.par[5].value, before);
  try {
    ReadParamFile(Path("none.par"), 5, md.par, residual, md.stat, 3, md.ModelDef);
    FAIL();
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find("none.par"), std::string::npos) << e.what();
  }
}

// A file written from the test model's tables, changed line by line.
class ParamLines : public FileTest {
 protected:
  // Saves the written file as lines for the tests to edit. Read puts its edited copy in b.par, so
  // a.par and `lines` keep the original.
  ParamLines() {
    WriteParamFile(Path("a.par"), 5, md.par, 1, md.stat, 3, md.ModelDef);
    lines = Lines(ReadText(Path("a.par")));
    md.par[3].value = -7;  // a value the file does not hold, to see that nothing is taken
  }
  // Writes `edited` and reads it: "" when read, else the failure's message.
  std::string Read(const std::vector<std::string>& edited) {
    // A successful read changes the tables in md, and the next call starts from those values. The
    // residual is dropped.
    std::string text;
    for (const auto& l : edited) text += l + "\n";
    WriteText(Path("b.par"), text);
    double residual = 0;
    try {
      ReadParamFile(Path("b.par"), 5, md.par, residual, md.stat, 3, md.ModelDef);
      return "";
    } catch (const std::exception& e) {
      return e.what();
    }
  }
  std::vector<std::string> lines;
};

TEST_F(ParamLines, EachLineMustNameTheEntryItFills) {
  // Edits a copy, so the cases do not build on one another.
  auto edit = [&](const std::function<void(std::vector<std::string>&)>& f) {
    auto l = lines;
    f(l);
    return l;
  };
  struct Case {
    const char* what;
    std::vector<std::string> file;
    std::string message;  // part of the failure; "" when the file is read
  } cases[] = {
      {"a parameter line twice", edit([](auto& l) { l.insert(l.begin() + 5, l[5]); }),
       "line 7: the line names 'Carrying capacity' where this model has 'Litter rate'."},
      {"a state line lost", edit([](auto& l) { l.erase(l.begin() + 2); }),
       "line 3: the line names 'Decomposed carbon' where this model has 'Soil carbon'."},
      {"two lines swapped", edit([](auto& l) { std::swap(l[4], l[5]); }), "line 5: the line names"},
      {"another program's longer file", edit([](auto& l) { l.insert(l.end() - 1, l[8]); }),
       "line 10: the line names 'Temperature response' where this model has 'Total Residual'."},
      {"lines after the last entry", edit([](auto& l) { l.push_back("Extra  1"); }),
       "line 11: the file has more lines than this model has entries."},
      {"names in other case, blanks added", edit([](auto& l) {
         // The new name with its two blanks has 13 characters and replaces 13, the old name and
         // one blank of padding, so the value stays in its column.
         l[1] = "PLANT  carbon" + l[1].substr(13);
         l[4] = "growth rate" + l[4].substr(11);
       }), ""},
      {"blank lines at the end", edit([](auto& l) { l.insert(l.end(), {"", "   "}); }), ""},
      {"a state value longer than its column", edit([](auto& l) {
         // Replaces columns 26 to 50, the value field. The rest begins at 51 with the blank before
         // the units, which keeps the longer number apart from them.
         l[1] = l[1].substr(0, 26) + "1.20000000000000000000E+004" + l[1].substr(51);
       }), ""},
      {"an infinite parameter", edit([](auto& l) { l[4] = l[4].substr(0, 26) + "INF"; }),
       "line 5, field 2: 'INF' is not a finite number"},
  };
  for (const auto& c : cases) {
    // Taken anew for each case because accepted files change md. The long state value leaves 12000
    // in state 1, and the refused INF file, which holds 100 there, must not alter it.
    const ModelData before = md;
    const std::string m = Read(c.file);
    if (c.message.empty()) {
      EXPECT_EQ(m, "") << c.what;
      continue;
    }
    EXPECT_NE(m.find(c.message), std::string::npos) << c.what << ": " << m;
    EXPECT_NE(m.find(Path("b.par")), std::string::npos) << c.what << ": " << m;
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(md.par[k].value, before.par[k].value) << c.what;
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(md.stat[k].value, before.stat[k].value) << c.what;
  }
  // The longer file's message says what it holds and what this program expects.
  auto longer = lines;
  // A copy of the third state line under another name of the same padded width gives four state
  // lines, so the message can report 4 states against the 3 expected.
  longer.insert(longer.begin() + 3, lines[3]);
  longer[3].replace(0, 25, PadRight("Root carbon", 25, true));
  const std::string m = Read(longer);
  EXPECT_NE(m.find("The file holds 4 state lines and 5 parameter lines; this program expects 3 "
                   "states and 5 parameters."),
            std::string::npos)
      << m;
  EXPECT_EQ(m.rfind(kIncompatibleParFile, 0), 0u) << m;
  // The long state value is read whole.
  Read(edit([](auto& l) { l[1] = l[1].substr(0, 26) + "1.20000000000000000000E+004" + l[1].substr(51); }));
  // Cut at the width of its column, the number would lose the end of its exponent and could not
  // give 12000.
  EXPECT_EQ(md.stat[1].value, 12000);
}

TEST_F(ParamLines, EmptyFilesAndByteOrderMarks) {
  EXPECT_EQ(Read({}), std::string(kIncompatibleParFile) + "\n" + Path("b.par") + " is empty.");
  auto marked = lines;
  // The three bytes are the UTF-8 byte order mark that some editors put first. Left in place they
  // would become part of the model name and the header would not match.
  marked[0] = "\xEF\xBB\xBF" + marked[0];
  EXPECT_EQ(Read(marked), "");
}

TEST_F(ParamFile, FailedWriteLeavesNoFile) {
  EXPECT_THROW(WriteParamFile(Path("no/such/folder.par"), 5, md.par, 1, md.stat, 3, md.ModelDef),
               EInOutError);
  // A target that cannot be replaced (a folder) keeps its place and no scratch file remains.
  std::filesystem::create_directories(dir / "taken.par" / "inner");
  // A folder with something in it cannot be replaced by a file, so the write fails at the target,
  // not for want of a place to write.
  EXPECT_THROW(WriteParamFile(Path("taken.par"), 5, md.par, 1, md.stat, 3, md.ModelDef),
               EInOutError);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "taken.par" / "inner"));
  // The one entry is taken.par, so the first attempt has not created the folder "no" either.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}

TEST_F(ParamFile, RewriteKeepsTheFilePermissions) {
  namespace fs = std::filesystem;
  WriteParamFile(Path("a.par"), 5, md.par, 1, md.stat, 3, md.ModelDef);
  // Mode 0640. Under the common umask 022 a newly created file would have 0644, so a rewrite that
  // lost the old mode would show.
  const auto perms = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(Path("a.par"), perms);
  md.par[1].value = 2;
  WriteParamFile(Path("a.par"), 5, md.par, 1, md.stat, 3, md.ModelDef);
  EXPECT_EQ(fs::status(Path("a.par")).permissions(), perms);
  // Shows that the second write really replaced the content; unchanged permissions alone would
  // also fit a write that did nothing.
  EXPECT_NE(ReadText(Path("a.par")).find("2.00000000000000E+000"), std::string::npos);
}

// --- The older form of the multi-species program -----------------------------------

using SpeciesParamFile = FileTest;

TEST_F(SpeciesParamFile, LayoutAndRoundTrip) {
  md.par[2].value = -1.0 / 3;
  WriteSpeciesParamFile(Path("s.par"), 5, md.par, md.stat, 3, md.ModelDef);
  const auto lines = Lines(ReadText(Path("s.par")));
  // This form has no residual line, and its state lines carry no marks.
  ASSERT_EQ(lines.size(), 1u + 3 + 5);
  EXPECT_EQ(lines[0], "TestModel" + Blanks(11) + " 1.0.0" + Blanks(15));
  EXPECT_EQ(lines[1], "Plant carbon" + Blanks(8) + " 1.00000000000000E+0002 g C m-2" + Blanks(13));
  // Names take 20 characters here, and the exponent has four digits. The minus sign stands where a
  // positive number has its blank, directly after the name column, so the value must be cut out by
  // position and not by looking for a blank.
  EXPECT_EQ(lines[5], "Carrying capacity   -3.33333333333333E-0001 g C m-2" + Blanks(13));

  const ModelData written = md;
  md.par.clear();
  md.stat.clear();
  EXPECT_EQ(ReadSpeciesParamFile(Path("s.par"), 5, md.par, md.stat, 3, md.ModelDef),
            SpeciesParRead::Read);
  for (int k = 1; k <= 5; ++k)
    EXPECT_EQ(FormatE(md.par[k].value, 15), FormatE(written.par[k].value, 15)) << k;
  EXPECT_EQ(md.stat[2].value, 5000);
}

TEST_F(SpeciesParamFile, MissingFileIsCreatedEmpty) {
  // Unlike ReadParamFile, which throws for a missing file, this reader creates it, reports that in
  // its result and leaves the tables as they were.
  EXPECT_EQ(ReadSpeciesParamFile(Path("new.par"), 5, md.par, md.stat, 3, md.ModelDef),
            SpeciesParRead::Created);
  EXPECT_TRUE(std::filesystem::exists(Path("new.par")));
  EXPECT_EQ(std::filesystem::file_size(Path("new.par")), 0u);
  EXPECT_EQ(md.par[2].value, 1000);
}

TEST_F(SpeciesParamFile, OtherVersionIsReportedAndReadsNothing) {
  TModelDef def = md.ModelDef;
  def.versionnumber = "0.9";
  ModelData other = md;
  // The file says 1 where the table has 1000, so any value taken from it would show. Another
  // version comes back as a result here, not as an exception.
  other.par[2].value = 1;
  WriteSpeciesParamFile(Path("s.par"), 5, other.par, other.stat, 3, def);
  EXPECT_EQ(ReadSpeciesParamFile(Path("s.par"), 5, md.par, md.stat, 3, md.ModelDef),
            SpeciesParRead::Mismatch);
  EXPECT_EQ(md.par[2].value, 1000);
}

TEST_F(SpeciesParamFile, AFileOfAnotherSpeciesCountIsRefused) {
  // One more state line than this program has: as a three-species file read by one species.
  WriteSpeciesParamFile(Path("s.par"), 5, md.par, md.stat, 3, md.ModelDef);
  auto lines = Lines(ReadText(Path("s.par")));
  lines.insert(lines.begin() + 3, "Sp. 2 C             " + lines[3].substr(20));
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  WriteText(Path("s.par"), text);
  const double before = md.stat[3].value;
  try {
    ReadSpeciesParamFile(Path("s.par"), 5, md.par, md.stat, 3, md.ModelDef);
    FAIL();
  } catch (const EInvalidParFile& e) {
    EXPECT_NE(std::string(e.what()).find("line 4: the line names 'Sp. 2 C' where this model has "
                                         "'Decomposed carbon'. The file holds 9 state and parameter "
                                         "lines; this program expects 3 states and 5 parameters."),
              std::string::npos)
        << e.what();
  }
  EXPECT_EQ(md.stat[3].value, before);
}

}  // namespace
}  // namespace nuv::testing
