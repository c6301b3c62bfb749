// The calibration panel and the parameter picker: pinning, typed values, the
// boxes shared with the reload dialog and the rerun.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "calibration.h"
#include "displayfixture.h"
#include "paramlist.h"
#include "presets.h"

namespace nuv::testing {
namespace {

// These tests work the calibration panel's four slots and the parameter picker as a user would,
// against a session whose model holds known values. A pick goes from the picker's row into the
// slot named by TargetSlot, and from there the slot's edit shows and stores the matching entry of
// md.par. Row i of the picker stands for md.par[i + 1], so row 1 is K with the value 1000.
// Warnings and questions land in dialogs.shown, and queued answers reply to the questions.
struct CalibrationTest : DisplayFixture {
  void SetUp() override {
    Make();
    ModelData& md = session->md;
    md.par[1].value = 0.05;  // r
    md.par[2].value = 1000;  // K
    md.par[3].value = 0.01;  // kl
    md.par[4].value = 2;     // kd
    panel = form->Panel();
    picker = panel->Picker();
  }
  // The picker's Select for slot n with parameter index i (0-based) selected.
  void PickFor(int n, int i) {
    // The target has to be set before SelectClick, which reads it. The picker need not be open, so
    // most tests pin without showing it.
    picker->TargetSlot = n;
    picker->SelectIndex(i);
    picker->SelectClick();
  }
  // Both pointers come from the form that Make() builds, so they hold nothing useful before SetUp
  // has run.
  TCalibrationPanel* panel = nullptr;
  TFmParamList* picker = nullptr;
};

// Before the first pick a slot shows a placeholder caption and its edit is disabled, so no value
// can be typed that belongs to no parameter.
TEST_F(CalibrationTest, FreeSlotsAndThePickerAtCreation) {
  for (int n = 1; n <= 4; ++n) {
    EXPECT_EQ(panel->SlotCaption(n), "Parameter " + std::to_string(n));
    EXPECT_FALSE(panel->SlotEdit(n)->isEnabled());
    EXPECT_EQ(panel->SlotLabel(n)->objectName().toStdString(), "lblPar" + std::to_string(n));
  }
  EXPECT_TRUE(panel->ParamsBox()->isChecked());
  EXPECT_TRUE(panel->StatesBox()->isChecked());
  EXPECT_EQ(picker->windowTitle().toStdString(), "Model Parameters");
  ASSERT_EQ(picker->SymbolList()->count(), 4);
  EXPECT_EQ(picker->SymbolList()->item(1)->text().toStdString(), "K");
  EXPECT_EQ(picker->NameList()->item(1)->text().toStdString(), "Capacity");
  EXPECT_EQ(picker->SymbolList()->currentRow(), 0);
  EXPECT_EQ(picker->NameList()->currentRow(), 0);
  EXPECT_TRUE(picker->SymbolsRadio()->isChecked());
}

TEST_F(CalibrationTest, PinningRules) {
  PickFor(1, 1);
  EXPECT_EQ(panel->SlotCaption(1), "K");
  EXPECT_EQ(panel->SlotEdit(1)->text().toStdString(), "1000");
  EXPECT_TRUE(panel->SlotEdit(1)->isEnabled());
  EXPECT_TRUE(dialogs.shown.empty());

  // The same parameter in another slot is refused and the picker stays open.
  picker->open();
  // Slot 1 already holds K (row 1), so slot 2 must keep its placeholder. The picker stays open to
  // let the user choose another.
  PickFor(2, 1);
  EXPECT_TRUE(picker->isVisible());
  EXPECT_EQ(panel->SlotCaption(2), "Parameter 2");
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, "That parameter is already displayed");
  EXPECT_EQ(dialogs.shown[0].type, MsgType::Warning);

  // Pinning it again to its own slot refreshes the value.
  session->md.par[2].value = 1500;
  // The duplicate check has to leave out the target slot itself, or this refresh would be refused
  // like the pick above. The count of one dialog below is still that earlier warning.
  PickFor(1, 1);
  EXPECT_FALSE(picker->isVisible());
  EXPECT_EQ(panel->SlotEdit(1)->text().toStdString(), "1500");
  EXPECT_EQ(dialogs.shown.size(), 1u);

  // A slot can take another parameter, never become free again.
  PickFor(1, 2);
  EXPECT_EQ(panel->SlotCaption(1), "kl");

  // A target outside the four slots.
  dialogs.shown.clear();
  picker->open();
  // Row 0 is a valid choice, so only the slot number 5 can cause the message. Unlike a duplicate,
  // this closes the picker, as no other row would help.
  PickFor(5, 0);
  EXPECT_FALSE(picker->isVisible());
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, "There`s a problem with the selection of a parameter");
  EXPECT_EQ(dialogs.shown[0].type, MsgType::Information);
}

TEST_F(CalibrationTest, ALabelClickOpensThePickerForItsSlot) {
  bool wasOpen = false;
  // The click below returns only once the picker has closed, so whatever works the picker is
  // queued first and runs while it is open. Without the timer the test would wait for a user.
  QTimer::singleShot(0, picker, [&] {
    wasOpen = picker->isVisible();
    picker->SelectIndex(2);
    picker->SelectClick();
  });
  emit panel->SlotLabel(3)->clicked();
  EXPECT_TRUE(wasOpen);
  EXPECT_EQ(picker->TargetSlot, 3);
  EXPECT_EQ(panel->SlotCaption(3), "kl");
  // Cancel changes nothing.
  QTimer::singleShot(0, picker, [&] { picker->reject(); });
  emit panel->SlotLabel(4)->clicked();
  EXPECT_EQ(panel->SlotCaption(4), "Parameter 4");
}

TEST_F(CalibrationTest, NamesAndSymbolsListsFollowEachOther) {
  // The picker is never shown here, so isVisible() would be false for both lists.
  // isVisibleTo(picker) tells which list would appear if it were.
  picker->NamesRadio()->setChecked(true);
  EXPECT_TRUE(picker->NameList()->isVisibleTo(picker));
  EXPECT_FALSE(picker->SymbolList()->isVisibleTo(picker));
  // A click in the name list selects the same index in the symbol list.
  picker->NameList()->setCurrentRow(3);
  EXPECT_EQ(picker->SymbolList()->currentRow(), 3);
  picker->TargetSlot = 3;
  // A double click does the work of Select: row 3, which is kd, goes to slot 3 without a call of
  // SelectClick.
  emit picker->NameList()->itemDoubleClicked(picker->NameList()->item(3));
  EXPECT_EQ(panel->SlotCaption(3), "kd");
  picker->SymbolsRadio()->setChecked(true);
  EXPECT_TRUE(picker->SymbolList()->isVisibleTo(picker));
}

// The cases run in order on one slot: the two refused entries must leave the 0.0015 stored by the
// second case, both in the model and in the box.
TEST_F(CalibrationTest, TypedValues) {
  PickFor(1, 0);
  QLineEdit* e = panel->SlotEdit(1);
  struct Case {
    const char* typed;
    double stored;
    const char* shown;
    bool warned;
  };
  const Case cases[] = {
      {"0.07", 0.07, "0.07", false},
      {" 1.5e-3 ", 0.0015, "0.0015", false},
      {"abc", 0.0015, "0.0015", true},
      {"1,5", 0.0015, "0.0015", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    dialogs.shown.clear();
    e->setText(c.typed);
    // setText clears the edit's modified flag, which typing would have set, so it is set by hand
    // to make StoreSlot take the text as an edit.
    e->setModified(true);
    panel->StoreSlot(1);
    EXPECT_DOUBLE_EQ(session->md.par[1].value, c.stored);
    EXPECT_EQ(e->text().toStdString(), c.shown);
    if (c.warned) {
      ASSERT_EQ(dialogs.shown.size(), 1u);
      EXPECT_EQ(dialogs.shown[0].text, "Please choose a number");
      EXPECT_EQ(dialogs.shown[0].type, MsgType::Warning);
    } else {
      EXPECT_TRUE(dialogs.shown.empty());
    }
  }
  // Leaving an unchanged edit stores nothing.
  session->md.par[1].value = 9;
  // The box still shows 0.0015 from the loop and is not modified. Storing that text would
  // overwrite the model's 9; instead the box takes over the 9.
  panel->StoreSlot(1);
  EXPECT_EQ(session->md.par[1].value, 9);
  EXPECT_EQ(e->text().toStdString(), "9");
}

TEST_F(CalibrationTest, AChartUpdateShowsValuesTheModelChanged) {
  PickFor(4, 3);
  session->md.par[4].value = 2.25;
  form->UpdateChart();
  EXPECT_EQ(panel->SlotEdit(4)->text().toStdString(), "2.25");
}

// The params box is clicked twice and so ends ticked, the states box once and ends clear.
// SetReloadChoice takes params first, then states, and here turns both over, so a callback from
// either box would show up in calls.
TEST_F(CalibrationTest, BoxesMirrorTheReloadDialog) {
  std::vector<std::string> calls;
  form->reloadParamsClicked = [&](bool on) { calls.push_back(on ? "params on" : "params off"); };
  form->reloadStatesClicked = [&](bool on) { calls.push_back(on ? "states on" : "states off"); };
  panel->StatesBox()->click();
  panel->ParamsBox()->click();
  panel->ParamsBox()->click();
  EXPECT_EQ(calls, (std::vector<std::string>{"states off", "params off", "params on"}));
  EXPECT_TRUE(form->ReloadParamsChecked());
  EXPECT_FALSE(form->ReloadStatesChecked());
  // The reload dialog's side: set here without calling back.
  calls.clear();
  form->SetReloadChoice(false, true);
  EXPECT_FALSE(panel->ParamsBox()->isChecked());
  EXPECT_TRUE(panel->StatesBox()->isChecked());
  EXPECT_TRUE(calls.empty());
}

TEST_F(CalibrationTest, RerunAsksRunsAndReloadsTheGrid) {
  form->DisplayFile = WriteOutput({{1, 1, 2, 3, 4}});
  form->LoadOutputFile();
  int reruns = 0, raised = 0;
  form->rerun = [&] {
    ++reruns;
    // This writes over the file that DisplayFile names, so the table can grow from one row to
    // three only if the panel reads it again after the run.
    WriteOutput({{1, 1, 2, 3, 4}, {2, 1, 2, 3, 4}, {3, 1, 2, 3, 4}});
  };
  form->raiseErrorWindow = [&] { ++raised; };
  dialogs.answers = {Answer::No};
  panel->RunButton()->click();
  EXPECT_EQ(dialogs.shown.back().text, "Rerun model using current run options?");
  EXPECT_EQ(dialogs.shown.back().type, MsgType::Confirmation);
  EXPECT_EQ(dialogs.shown.back().buttons, MsgButtons::YesNo);
  EXPECT_EQ(reruns, 0);
  EXPECT_EQ(form->Table().rows(), 1);

  // The queued No was used up by the first click, so this one goes ahead. The error window is
  // raised once in all, for the run that took place.
  panel->RunButton()->click();
  EXPECT_EQ(reruns, 1);
  EXPECT_EQ(form->Table().rows(), 3);
  EXPECT_EQ(raised, 1);
}

TEST_F(CalibrationTest, AValueTypedIntoASlotMarksTheParametersChanged) {
  PickFor(2, 1);
  // Cleared after the pick, so that only StoreSlot can set it. The first store has the modified
  // flag but the same number, 1000, which shows that the value counts and not the flag alone.
  session->ParamsChanged = false;
  // Leaving the box unchanged is no edit; a new number is.
  panel->SlotEdit(2)->setModified(true);
  panel->StoreSlot(2);
  EXPECT_FALSE(session->ParamsChanged);
  panel->SlotEdit(2)->setText("1250");
  panel->SlotEdit(2)->setModified(true);
  panel->StoreSlot(2);
  EXPECT_EQ(session->md.par[2].value, 1250);
  EXPECT_TRUE(session->ParamsChanged);
}

TEST_F(CalibrationTest, ARerunThatRereadsTheFileAsksBeforeDiscardingUnsavedEdits) {
  form->DisplayFile = WriteOutput({{1, 1, 2, 3, 4}});
  form->LoadOutputFile();
  struct Case {
    // The second question comes only when there are unsaved edits and the params box is ticked;
    // with either one missing the run starts after the first question.
    bool changed, paramsTicked;
    Answer answer;  // to the second question, when it comes
    bool asked, reran, keepsEdits;
  } cases[] = {
      {false, true, Answer::Yes, false, true, false},  // nothing to lose
      {true, false, Answer::Yes, false, true, false},  // the file's parameters are not read
      {true, true, Answer::Yes, true, true, false},    // discard: the file's values
      {true, true, Answer::No, true, true, true},      // keep the edits for this run
      {true, true, Answer::Cancel, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.changed << c.paramsTicked << static_cast<int>(c.answer));
    dialogs.shown.clear();
    session->ParamsChanged = c.changed;
    panel->ParamsBox()->setChecked(c.paramsTicked);
    bool reran = false, keptEdits = false;
    // The flag is read inside the callback because it holds only during the run; after RunClick it
    // is false again in every case.
    form->rerun = [&] {
      reran = true;
      keptEdits = form->RerunKeepsEdits;
    };
    // Yes accepts the rerun itself and c.answer is for the question about the edits. Where that is
    // not asked, the answer left over is replaced in the next round.
    dialogs.answers = {Answer::Yes, c.answer};
    panel->RunClick();
    EXPECT_EQ(reran, c.reran);
    EXPECT_EQ(keptEdits, c.keepsEdits);
    EXPECT_FALSE(form->RerunKeepsEdits);
    ASSERT_EQ(dialogs.shown.size(), c.asked ? 2u : 1u);
    if (c.asked) {
      EXPECT_EQ(dialogs.shown[1].text, kRerunDiscardsEdits);
      EXPECT_EQ(dialogs.shown[1].buttons, MsgButtons::YesNoCancel);
    }
  }
}

// Row 2 is kl, stored in par[3]. The cursor at position 0 keeps the start of the number in view,
// since losing leading digits would make a small value look like another one.
TEST_F(CalibrationTest, LongValuesShowTheirLeadingDigits) {
  session->md.par[3].value = 0.0022313118253913;
  PickFor(3, 2);
  QLineEdit* e = panel->SlotEdit(3);
  EXPECT_EQ(e->text().toStdString(), "0.0022313118253913");
  EXPECT_EQ(e->cursorPosition(), 0);
  EXPECT_GE(e->width(), e->fontMetrics().horizontalAdvance(e->text()));
}

struct Nuv2005dCalibration : DisplayFixture {
  void SetUp() override { Make({}, CompactShell()); }
};

TEST_F(Nuv2005dCalibration, RerunLeavesTheErrorWindowAlone) {
  int raised = 0;
  form->DisplayFile = WriteOutput({{1, 1, 2, 3, 4}});
  form->raiseErrorWindow = [&] { ++raised; };
  // The run writes nothing and the test never loads the file itself, so the one row in the table
  // shows that RunClick reads DisplayFile after the run.
  form->rerun = [] {};
  form->Panel()->RunClick();
  EXPECT_EQ(raised, 0);
  EXPECT_EQ(form->Table().rows(), 1);
}

}  // namespace
}  // namespace nuv::testing
