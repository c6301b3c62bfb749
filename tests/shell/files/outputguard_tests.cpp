/*
 * Exercises the checks that stand between a command and its output files: whether a path is also
 * an input or a second output, whether a file can be appended to, whether another writer holds it,
 * and whether the expected volume fits. Refusals arrive as exceptions, which the fixture's helper
 * turns into text, so that accepted and refused cases share one table and an empty string means
 * accepted. The files, links and folders a table needs are made on disk before its loop runs.
 */
#include "outputguard.h"

#include <gtest/gtest.h>

#include <functional>

#include "filefixture.h"
#include "outputfile.h"

namespace nuv::testing {
namespace {

class OutputGuard : public FileTest {
 protected:
  // Gives the message of the std::exception that f throws, or "" when f returns. An exception with
  // an empty text would look like success, and one not derived from std::exception passes through
  // to the test.
  template <class F>
  static std::string Failure(F&& f) {
    try {
      f();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }
};

TEST_F(OutputGuard, AnOutputThatIsAnInputIsRefused) {
  WriteText(Path("a.par"), "parameters\n");
  WriteText(Path("a.drr"), "drivers\n");
  std::filesystem::create_symlink(Path("a.par"), Path("link.out"));
  // A hard link is a second directory entry for the same file, with no target path to resolve, so
  // comparing paths as text cannot find this match.
  std::filesystem::create_hard_link(Path("a.drr"), Path("hard.out"));
  const std::vector<std::pair<std::string, std::string>> inputs{{"parameter file", Path("a.par")},
                                                                {"driver file", Path("a.drr")}};
  struct Case {
    std::string output, refused;
  } cases[] = {
      {Path("a.par"), "parameter file"},
      {Path("link.out"), "parameter file"},
      {(dir / "." / "a.drr").string(), "driver file"},
      {Path("hard.out"), "driver file"},
      {Path("new.out"), ""},
  };
  for (const auto& c : cases) {
    const std::string m = Failure([&] { RefuseOutputOverInput(c.output, inputs); });
    if (c.refused.empty()) {
      EXPECT_EQ(m, "") << c.output;
    } else {
      // rfind with position 0 looks at the start only, so this is a "begins with" test. The
      // message must repeat the output path as it was given, not the input it leads to.
      EXPECT_EQ(m.rfind("The output file " + c.output + " is the " + c.refused, 0), 0u) << m;
    }
  }
  EXPECT_EQ(ReadText(Path("a.par")), "parameters\n");
}

TEST_F(OutputGuard, NoOutputOfACommandIsAnInputOrAnotherOutput) {
  WriteText(Path("obs.csv"), "time,P\n1,2\n");
  std::filesystem::create_symlink(Path("obs.csv"), Path("link.csv"));
  // The driver file has no path here, as --plot has none in the third case. Empty names must
  // neither match one another nor hide the clash between the outputs around them.
  const std::vector<NamedFile> inputs{{"observations file", Path("obs.csv")}, {"driver file", ""}};
  struct Case {
    std::vector<NamedFile> outputs;
    std::string refused;  // the start of the message; empty: accepted
  } cases[] = {
      {{{"--out", Path("fit.par")}, {"--report", Path("link.csv")}},
       "--report " + Path("link.csv") + " is the observations file " + Path("obs.csv")},
      {{{"--out", Path("fit.par")}, {"--report", (dir / "sub" / ".." / "fit.par").string()}},
       "--report " + (dir / "sub" / ".." / "fit.par").string() + " and --out " + Path("fit.par") + " name the same file"},
      {{{"--out", Path("a.csv")}, {"--plot", ""}, {"--report", Path("a.csv")}}, "--report " + Path("a.csv") + " and --out"},
      {{{"--out", "/dev/null"}, {"--report", "/dev/null"}}, ""},  // a device is no file to destroy
      {{{"--out", Path("fit.par")}, {"--report", Path("fit.csv")}}, ""},
  };
  // Makes sub/.. a path the file system can follow. fit.par itself is not created, so two outputs
  // must be seen to clash before either exists.
  std::filesystem::create_directory(Path("sub"));
  for (const auto& c : cases) {
    const std::string m = Failure([&] { RefuseOutputsOverInputs(c.outputs, inputs); });
    if (c.refused.empty()) EXPECT_EQ(m, "");
    else EXPECT_EQ(m.rfind(c.refused, 0), 0u) << m;
  }
  EXPECT_EQ(ReadText(Path("obs.csv")), "time,P\n1,2\n");
}

TEST_F(OutputGuard, AppendingNeedsThisModelsHeaderAndAWholeLastRow) {
  const OutputForm form;
  {
    // The inner block ends the writer's life before the file is read back, as there is no call to
    // Close.
    OutputWriter w(form);
    w.Open(Path("o.out"), md, false);
    w.WriteRow(1, md);
  }
  const std::string good = ReadText(Path("o.out"));
  ModelData other = md;
  // Only a name differs; the number of columns stays the same, so a check that merely counted them
  // would accept this header.
  other.stat[2].name = "Humus carbon";
  // A row is 10 * 26 + 1 = 261 bytes. Cutting 30 takes the line end, the tenth field and 3
  // characters of the ninth, which leaves a last line of 231 bytes.
  struct Case {
    std::string text;
    std::string message;  // "" when appending may go on
  } cases[] = {
      {good, ""},
      {good.substr(0, good.size() - 30), "its last row is not whole"},
      {OutputHeader(other, form), "its header names other columns than this model's"},
      {"", "the file is empty"},
  };
  for (const auto& c : cases) {
    WriteText(Path("o.out"), c.text);
    const std::string m = Failure([&] { CheckAppendTarget(Path("o.out"), md, form); });
    if (c.message.empty())
      EXPECT_EQ(m, "");
    else
      EXPECT_EQ(m.rfind("Cannot append to " + Path("o.out") + ": " + c.message, 0), 0u) << m;
  }
}

TEST_F(OutputGuard, ASecondWriterIsRefusedUntilTheFirstLetsGo) {
  OutputLock first, second;
  first.Acquire(Path("o.out"), false);
  // Acquiring without the append flag creates the file if it is missing.
  EXPECT_TRUE(std::filesystem::exists(Path("o.out")));
  EXPECT_EQ(Failure([&] { second.Acquire(Path("o.out"), false); }),
            "The output file " + Path("o.out") +
                " is being written by another run. Wait until that run ends or choose another output file.");
  first.Release();
  EXPECT_EQ(Failure([&] { second.Acquire(Path("o.out"), false); }), "");
  // Appending never creates the file: the writer reports the missing file.
  OutputLock third;
  third.Acquire(Path("none.out"), true);
  EXPECT_FALSE(std::filesystem::exists(Path("none.out")));
}

TEST_F(OutputGuard, OutputVolumeIsEstimatedAndLimited) {
  const OutputForm form;  // 10 fields of 26 characters and a line end: 261 bytes a row
  RunTimes t;
  // Days 1 to 100 count inclusively, 100 - 1 + 1 = 100, and the estimate has one row more: 101
  // rows, or 101 * 261 = 26361 bytes.
  t.StartTime = 1;
  t.StopTime = 100;
  struct Case {
    const char* what;
    std::function<void(TRunOptions&)> set;
    double rows;
  } cases[] = {
      {"daily rows", [](TRunOptions&) {}, 100 + 1},
      {"every tenth day", [](TRunOptions& o) { o.OutputTimeStep = 10; }, 11 + 1},
      {"end of run only, quarter days", [](TRunOptions& o) { o.TimeStep = 0.25; o.OutEndOfRunOnly = true; }, 4 + 1},
      {"yearly", [](TRunOptions& o) { o.OutputAnnual = true; }, 2 + 1},
  };
  for (const auto& c : cases) {
    TRunOptions o;
    c.set(o);
    const OutputEstimate e = EstimateOutput(t, o, false, true, form, md.ModelDef);
    EXPECT_EQ(e.rows, c.rows) << c.what;
    // Exact comparison of doubles holds here because these products are small whole numbers.
    EXPECT_EQ(e.bytes, c.rows * 261) << c.what;
  }
  // A step of 1e-9 over a century: refused with the estimate, unless the limit is off.
  TRunOptions tiny;
  tiny.TimeStep = 1e-9;
  tiny.OutputTimeStep = 1e-9;
  t.StopTime = 36500;
  // 36500 days / 1e-9 + 1 = 36500000000001 rows; times 261 bytes that is about 9.53e15, printed as
  // 9.5 PB in decimal units.
  const OutputEstimate huge = EstimateOutput(t, tiny, false, true, form, md.ModelDef);
  const std::string m = Failure([&] { CheckOutputVolume(Path("o.out"), huge, false, kDefaultOutputLimit); });
  EXPECT_EQ(m.rfind("The run would write about 9.5 PB (36500000000001 rows) to " + Path("o.out") +
                        ", more than the limit of 4 GB.",
                    0),
            0u)
      << m;
  // Over the free space even when the limit allows it.
  const std::string m2 = Failure([&] { CheckOutputVolume(Path("o.out"), huge, false, 1e30); });
  EXPECT_NE(m2.find("free on its file system"), std::string::npos) << m2;
  // A limit of 0 switches off the free space check as well: the same estimate was refused for lack
  // of space under the limit of 1e30.
  EXPECT_EQ(Failure([&] { CheckOutputVolume(Path("o.out"), huge, false, 0); }), "");
}

}  // namespace
}  // namespace nuv::testing
