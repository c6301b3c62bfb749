// The species-count box of the main window's first face.
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "speciespanel.h"
#include "viewsfixture.h"

namespace nuv::testing {
namespace {

// The panel is held by pointer because a widget can only be built once App() has made the
// QApplication, which happens in the constructor's body.
struct Panel : ::testing::Test {
  Panel() : s(SpeciesProgram()) {
    App();
    s.dialogs = &dialogs;
    s.Define();
    panel = std::make_unique<TSpeciesPanel>(s, dialogs);
    panel->chosen = [this](int n) { chosen.push_back(n); };
  }
  // Declared before the session and the panel, so it is destroyed after both; the session keeps a
  // pointer to it.
  ScriptedDialogs dialogs;
  WindowSession s;
  std::unique_ptr<TSpeciesPanel> panel;
  std::vector<int> chosen;
};

TEST_F(Panel, ShowsWelcomeAndDirections) {
  EXPECT_EQ(panel->LblWelcome->text(), "Welcome to NUV");
  EXPECT_EQ(panel->LblDirections->text(), "Please enter the number of species");
  EXPECT_EQ(panel->LblNumSpecies->text(), "Number of Species");
  EXPECT_EQ(panel->LblMaximum->text(), "(5 maximum)");
  EXPECT_GT(panel->LblWelcome->font().pointSizeF(), panel->LblDirections->font().pointSizeF());
}

TEST_F(Panel, FirstCharacterTypedDecidesTheCount) {
  // isVisible() is false for any child of a hidden panel, so without this the two visibility
  // checks below would pass for nothing.
  panel->show();
  // One key is enough, with no Enter: 7 is above the maximum, so it is cut to 5, written back and
  // reported once, without a message.
  QTest::keyClicks(panel->EdNumSpecies, "7");
  EXPECT_EQ(chosen, std::vector<int>{5});
  EXPECT_EQ(panel->EdNumSpecies->text(), "5");
  EXPECT_FALSE(panel->EdNumSpecies->isEnabled());
  EXPECT_FALSE(panel->LblWelcome->isVisible());
  EXPECT_FALSE(panel->LblDirections->isVisible());
  EXPECT_EQ(s.md.ModelDef.numstates, 18);
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(Panel, TextNotANumberIsReportedAndChangesNothing) {
  // setText emits textChanged just as typing does. The refused text leaves the 6 states that
  // Define set up, and the box stays enabled for another try.
  panel->EdNumSpecies->setText("x");
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].type, MsgType::Error);
  EXPECT_TRUE(chosen.empty());
  EXPECT_TRUE(panel->EdNumSpecies->isEnabled());
  EXPECT_EQ(s.md.ModelDef.numstates, 6);
  // Emptying the box is not a choice either; only the 3 that follows reaches the callback.
  panel->EdNumSpecies->setText("");
  EXPECT_TRUE(chosen.empty());
  panel->EdNumSpecies->setText("3");
  EXPECT_EQ(chosen, std::vector<int>{3});
  EXPECT_EQ(s.md.ModelDef.numparams, 139);
}

}  // namespace
}  // namespace nuv::testing
