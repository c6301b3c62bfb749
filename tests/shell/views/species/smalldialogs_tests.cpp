// The multi-species program's about box and its two input boxes.
#include <QLabel>
#include <QPlainTextEdit>

#include "aboutbox.h"
#include "speciesprompts.h"
#include "viewsfixture.h"

namespace nuv::testing {
namespace {

using SmallDialogs = ThreeSpecies;

// The box is shown twice because whatever fills the memo at show time has to replace its text; if
// it appended, the second check would find the contact line doubled.
TEST_F(SmallDialogs, AboutBoxShowsModelNameAndVersion) {
  TFmSpeciesAbout about(s.md);
  about.show();
  EXPECT_EQ(about.windowTitle(), "About");
  EXPECT_EQ(about.LblModelName->text(), "ZLK NUV");
  EXPECT_EQ(about.LblVersion->text(), "Version 1.1.0");
  EXPECT_EQ(about.memo->toPlainText(), "For more information contact:");
  about.hide();
  about.show();
  EXPECT_EQ(about.memo->toPlainText(), "For more information contact:");
}

// The one queued answer is used up by the first call, so the second finds the queue empty and
// InputQuery returns false, which is the cancel case.
TEST_F(SmallDialogs, PresentTimeIsAskedAndMakesOutputUnavailable) {
  s.OutputAvailable = true;
  s.times.PresentTime = 0;
  dialogs.inputAnswers = {"250"};
  EXPECT_TRUE(AskPresentTime(s, dialogs));
  EXPECT_EQ(s.times.PresentTime, 250);
  EXPECT_FALSE(s.OutputAvailable);
  EXPECT_EQ(dialogs.inputs,
            std::vector<std::string>{
                "Steady State Time|Enter the time for the steady state calculation."});

  // Set back to true so that the cancelled call can be seen to leave the output alone.
  s.OutputAvailable = true;
  EXPECT_FALSE(AskPresentTime(s, dialogs));  // cancelled
  EXPECT_TRUE(s.OutputAvailable);
  // Text that is no number throws before the time is stored, so 250 from the first call must
  // survive.
  dialogs.inputAnswers = {"soon"};
  EXPECT_THROW(AskPresentTime(s, dialogs), EConvertError);
  EXPECT_EQ(s.times.PresentTime, 250);
}

TEST_F(SmallDialogs, DisplayStepIsAskedUntilPositive) {
  // 0 and -2 are refused and asked again, and 5 ends the loop, hence three recorded inputs. The
  // later call meets an empty queue, and cancelling must end the asking with no value.
  dialogs.inputAnswers = {"0", "-2", "5"};
  EXPECT_EQ(AskDisplayStep(dialogs, 1), 5.0);
  EXPECT_EQ(dialogs.inputs.size(), 3u);
  EXPECT_EQ(dialogs.inputs[0], "Display Time Step|Enter the time step for the output table.");
  EXPECT_FALSE(AskDisplayStep(dialogs, 1).has_value());
}

}  // namespace
}  // namespace nuv::testing
