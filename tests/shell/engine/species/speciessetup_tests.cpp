// The species count prompt, the batch title and the time step box of the
// multi-species program.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "nuvspecies/nuvspecies.h"
#include "presets.h"
#include "recordingdialogs.h"
#include "session.h"
#include "speciessetup.h"

namespace nuv {
namespace {

ProgramInfo SpeciesProgram() {
  return {"nuvspecies", "test", SimpleShell(), [] { return MakeSpeciesModel(); }};
}

// The session holds a pointer to the dialogs, so the dialogs are declared first: they are built
// before the session and outlive it. Define fills the tables for the model's starting count of one
// species, which the tests below take as their starting point.
struct Fresh {
  Fresh() : s(SpeciesProgram()) {
    s.dialogs = &dialogs;
    s.Define();
  }
  testing::RecordingDialogs dialogs;
  Session s;
};

// Numbers outside the range are moved to its nearer end, so 7 gives 5 and -2 gives 1. A plus sign
// and leading blanks are accepted.
TEST(SpeciesCountPrompt, TextGivesCountClampedToOneToFive) {
  const struct {
    const char* text;
    int count;
  } cases[] = {{"3", 3}, {"1", 1}, {"5", 5}, {"7", 5}, {"0", 1}, {"-2", 1}, {"+4", 4},
               {" 2", 2}, {"99999", 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<int> n = SpeciesCountFor(c.text, 1, 5);
    ASSERT_TRUE(n.has_value());
    EXPECT_EQ(*n, c.count);
  }
  // Empty text is neither an error nor a count: the result holds no value.
  EXPECT_FALSE(SpeciesCountFor("", 1, 5).has_value());
}

TEST(SpeciesCountPrompt, TextThatIsNotAWholeNumberIsAConversionError) {
  // Blanks are accepted before the number but not after it. The last text is too large for a
  // 32-bit int and is refused, whereas 99999 above still converts and is clamped.
  for (const char* text : {"x", "3a", "-", "2.5", "3 ", "99999999999"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(SpeciesCountFor(text, 1, 5), EConvertError);
  }
}

TEST(SpeciesSetUp, ThreeSpeciesRebuildTheTablesKeepingValuesInPlace) {
  Fresh f;
  ASSERT_EQ(f.s.md.ModelDef.numstates, 6);
  // Values are set before the rebuild in entries that exist for either count, to show that it
  // carries them over by position.
  f.s.md.stat[1].value = 1234;
  f.s.md.par[1].value = 56;
  const std::optional<int> n = SetNumSpecies(f.s, "3");
  ASSERT_EQ(n, 3);
  const TModelDef& d = f.s.md.ModelDef;
  // The state counts in these tests fit 3 per species plus 3: 6 for one species, 12 for three, 18
  // for five.
  EXPECT_EQ(d.numstates, 12);
  EXPECT_EQ(d.numprocesses, 94);
  EXPECT_EQ(d.numparams, 139);
  EXPECT_EQ(f.s.md.proc[61].name, "Total veg C");
  EXPECT_EQ(f.s.md.par[85].name, "Light Extinction");
  EXPECT_EQ(f.s.md.stat[1].value, 1234);
  EXPECT_EQ(f.s.md.par[1].value, 56);
}

TEST(SpeciesSetUp, ShownCountIsTheOneUsed) {
  for (auto [text, shown, states] : {std::tuple{"7", 5, 18}, std::tuple{"0", 1, 6}}) {
    // A new session for each case, so that both start from one species.
    Fresh f;
    EXPECT_EQ(SetNumSpecies(f.s, text), shown);
    EXPECT_EQ(f.s.model->speciesCapability()->SpeciesCount(), shown);
    EXPECT_EQ(f.s.md.ModelDef.numstates, states);
  }
}

TEST(SpeciesSetUp, BadOrEmptyTextLeavesModelAndTablesAlone) {
  Fresh f;
  EXPECT_FALSE(SetNumSpecies(f.s, "").has_value());
  EXPECT_THROW(SetNumSpecies(f.s, "a"), EConvertError);
  EXPECT_EQ(f.s.model->speciesCapability()->SpeciesCount(), 1);
  EXPECT_EQ(f.s.md.ModelDef.numstates, 6);
  EXPECT_EQ(f.s.md.ModelDef.numparams, 83);
}

TEST(SpeciesSetUp, ParameterFileForAnotherCountIsRefusedByTheReader) {
  const std::string dir = NUV_EXAMPLES_DIR "/nuvspecies/";
  Fresh f;
  ASSERT_EQ(SetNumSpecies(f.s, "3"), 3);
  // A one-species file is too short for three species' tables.
  EXPECT_THROW(f.s.ReadParams(dir + "species1.par"), Exception);
  // The file written for three species fits.
  EXPECT_TRUE(f.s.ReadParams(dir + "species3.par"));
  // With 12 states this is state 10, which the one-species tables do not have.
  EXPECT_DOUBLE_EQ(f.s.md.stat[f.s.md.ModelDef.numstates - 2].value, 8000);
}

TEST(BatchTitle, TitleIsFileNameUpToFirstPointWithLaterLettersLowered) {
  const struct {
    const char* path;
    const char* title;
    bool batch;
  } cases[] = {{"/usr/local/bin/modelbatch", "modelbatch", true},
               {"C:\\Models\\modelbatch.exe", "modelbatch", true},
               {"modelbatch.v2.exe", "modelbatch", true},
               {"MODELBATCH.EXE", "Modelbatch", false},
               {"/opt/nuv/nuvspecies", "nuvspecies", false},
               {"ModelBatch", "Modelbatch", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ApplicationTitle(c.path), c.title);
    EXPECT_EQ(IsBatchTitle(ApplicationTitle(c.path)), c.batch);
  }
}

// The limit is strict: with a stop time of 2, a step of 2 is refused and the old step of 1 stays.
TEST(TimeStepBox, StepNotBelowStopTimeIsRefusedWithWarning) {
  Fresh f;
  f.s.times.StopTime = 2;
  f.s.TimeStep() = 1;
  EXPECT_FALSE(TakeTimeStep(f.s, 2, f.dialogs));
  EXPECT_EQ(f.s.TimeStep(), 1);
  ASSERT_EQ(f.dialogs.texts().size(), 1u);
  EXPECT_EQ(f.dialogs.texts()[0], "Time Step must be less than Stop Time. Please reenter.");

  EXPECT_TRUE(TakeTimeStep(f.s, 0.5, f.dialogs));
  EXPECT_EQ(f.s.TimeStep(), 0.5);
  // A step that would never advance the run is not taken, without a box.
  EXPECT_FALSE(TakeTimeStep(f.s, 0, f.dialogs));
  EXPECT_EQ(f.s.TimeStep(), 0.5);
  // Still the one text from the first refusal.
  EXPECT_EQ(f.dialogs.texts().size(), 1u);
}

}  // namespace
}  // namespace nuv
