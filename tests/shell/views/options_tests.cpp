// The options dialog: step checks and their messages, the period and
// steady-state edits, Cancel and Defaults, the menu check marks.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "guitest.h"
#include "options.h"
#include "numfmt.h"
#include "optionchecks.h"
#include "presets.h"

namespace nuv::testing {
namespace {

// Drives the options dialog on a test session: a test fills a box or clicks a button, runs the
// matching handler, and compares the stored options, the text shown again and the scripted
// messages. The callbacks that would update the main window write into fields of the fixture, so
// their effect can be checked without that window. Prepare loads the dialog from the session and
// fixes the state that Cancel goes back to, so tests that change options directly call it again
// when the dialog has to start from them.
class OptionsTest : public SessionTest {
 protected:
  // The base class has already defined the session when dlg is built from it. The fields declared
  // after dlg are initialised before this body runs, so the callbacks fired by Prepare write into
  // live values that nothing overwrites later.
  OptionsTest() : dlg(session, dialogs, nullptr) {
    dlg.setTimeStepsMark = [this](bool on) { timeMark = on; };
    dlg.setOutputOptionsMark = [this](bool on) { outputMark = on; };
    dlg.refreshMain = [this] { ++mainRefreshes; };
    dlg.Prepare(TFmOptions::TimeStepsPage);
  }
  // Types into a box and leaves it.
  void Type(QLineEdit* e, const char* text, void (TFmOptions::*leave)()) {
    e->setText(text);
    // QLineEdit::setText clears the modified flag, so it is set afterwards; otherwise a handler
    // that looks at the flag would take the box as untouched.
    e->setModified(true);
    (dlg.*leave)();
  }
  // Gives the live options, not a copy. Tests that need the earlier state copy it into a
  // TRunOptions of their own.
  TRunOptions& cur() { return session.options.current; }

  TFmOptions dlg;
  // Both marks start as true, so finding them false proves that Prepare reported the unmarked
  // state.
  bool timeMark = true, outputMark = true;
  int mainRefreshes = 0;
};

TEST_F(OptionsTest, DefaultsPassTheirChecksAndLeaveTheMenuUnmarked) {
  EXPECT_FALSE(timeMark);
  EXPECT_FALSE(outputMark);
  EXPECT_EQ(cur(), session.options.defaults);
  EXPECT_EQ(cur().TimeStep, 1);
  EXPECT_EQ(cur().OutputTimeStep, 1);
  EXPECT_EQ(cur().DiscreteStep, 1);
  EXPECT_EQ(dlg.windowTitle(), "Run and Output Options");
}

struct IntervalCase {
  double timeStep, start, stop;
  const char* typed;
  double stored;
  const char* message;  // nullptr: no message
};

TEST_F(OptionsTest, OutputIntervalIsCheckedCorrectedAndExplained) {
  // 2.5 is no multiple of 1 and falls back to the step, 0.5 is raised to the step, and 500 is cut
  // to the run length, 101 - 1 = 100. The pair 3 and 0.1 must pass although 0.1 has no exact
  // binary form: a plain remainder would come out near 0.1, not 0. Text that is no number leaves
  // the stored 1 alone.
  const IntervalCase cases[] = {
      {1, 1, 10, "2.5", 1,
       "Invalid output time step. Output time step must be a multiple of integrator time step. "
       "Output time step changed to current integrator time_step. "},
      {1, 1, 10, "0.5", 1,
       "Invalid output time step. Output time step is less than integrator time step. Output "
       "time step increased to time step. "},
      {1, 1, 101, "500", 100,
       "Invalid output time step. Output time step is greater than run length. Output time step "
       "decreased to run length. "},
      {0.1, 1, 10, "3", 3, nullptr},
      {1, 1, 10, "abc", 1, "Invalid output time step. 'abc' is not a valid floating point value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    dialogs.clear();
    cur().TimeStep = c.timeStep;
    // The handler writes its result here, so the value is put back to 1 for each case; the case
    // "abc" expects to find it, not the 3 stored by the case before.
    cur().OutputTimeStep = 1;
    session.times.StartTime = c.start;
    session.times.StopTime = c.stop;
    Type(dlg.EdOutputTimeStep, c.typed, &TFmOptions::EdOutputTimeStepExit);
    EXPECT_DOUBLE_EQ(cur().OutputTimeStep, c.stored);
    EXPECT_EQ(dlg.EdOutputTimeStep->text().toStdString(), FloatToStr(c.stored));
    if (c.message) {
      ASSERT_EQ(dialogs.messages.size(), 1u);
      EXPECT_EQ(dialogs.messages[0].text, c.message);
      EXPECT_EQ(dialogs.messages[0].type, MsgType::Warning);
      EXPECT_EQ(dialogs.messages[0].buttons, MsgButtons::Ok);
    } else {
      EXPECT_TRUE(dialogs.messages.empty());
    }
  }
}

TEST_F(OptionsTest, EnterInABoxCommitsItWithoutClosingTheDialog) {
  session.times.StopTime = 10;
  dlg.Prepare(TFmOptions::OutputOptionsPage);
  dlg.show();
  // A widget gets the keyboard focus only in the active window, so the dialog is activated before
  // setFocus.
  QApplication::setActiveWindow(&dlg);
  dlg.EdOutputTimeStep->setFocus();
  // With the old text selected, the typed 2 replaces it instead of being added to it.
  dlg.EdOutputTimeStep->selectAll();
  QTest::keyClicks(dlg.EdOutputTimeStep, "2");
  // In a QDialog, Enter normally presses the default button, which would close the window here.
  QTest::keyClick(dlg.EdOutputTimeStep, Qt::Key_Return);
  EXPECT_EQ(cur().OutputTimeStep, 2);
  EXPECT_TRUE(dlg.isVisible());
  // Zero is the result of a dialog that has not been accepted.
  EXPECT_EQ(dlg.result(), 0);
  dlg.hide();
}

TEST_F(OptionsTest, NewTimeStepRechecksTheIntervalAndClearsTheMainWindowMarks) {
  // 3 is a multiple of the old step 1 but not of the new step 2, so changing the step alone forces
  // the interval down to 2.
  cur().OutputTimeStep = 3;
  session.times.StopTime = 20;
  // Both flags are raised so that the test can see the new step lower them: results of the old
  // step no longer match the options.
  session.ReadyToRun = session.OutputAvailable = true;
  Type(dlg.METimeStep, "2", &TFmOptions::METimeStepExit);
  EXPECT_EQ(cur().TimeStep, 2);
  EXPECT_EQ(cur().OutputTimeStep, 2);
  EXPECT_EQ(dlg.EdOutputTimeStep->text(), "2");
  EXPECT_EQ(dialogs.texts(),
            std::vector<std::string>{"Output time step must be a multiple of integrator time "
                                     "step. Output time step changed to current integrator "
                                     "time_step. "});
  EXPECT_FALSE(session.ReadyToRun);
  EXPECT_FALSE(session.OutputAvailable);
  EXPECT_GE(mainRefreshes, 1);
  EXPECT_TRUE(timeMark);
}

TEST_F(OptionsTest, DiscreteStepIsCheckedWithItsOwnMessages) {
  session.times.StopTime = 10;
  // 1.5 is not a multiple of the integrator step 1, so the discrete step falls back to 1.
  Type(dlg.MEDiscreteStep, "1.5", &TFmOptions::MEDiscreteStepExit);
  EXPECT_EQ(cur().DiscreteStep, 1);
  EXPECT_EQ(dlg.MEDiscreteStep->text(), "1");
  EXPECT_EQ(dialogs.texts(),
            std::vector<std::string>{"Discrete time step must be a multiple of integrator time "
                                     "step. Discrete time step changed to current integrator "
                                     "time step. "});
}

TEST_F(OptionsTest, StepBoxesRefuseTextThatIsNotANumberAndShowTheStoredValue) {
  // Text in this box that is no number gives an Error, whereas the output interval box gives a
  // Warning.
  Type(dlg.METimeStep, "x", &TFmOptions::METimeStepExit);
  EXPECT_EQ(cur().TimeStep, 1);
  EXPECT_EQ(dlg.METimeStep->text(), "1");
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].type, MsgType::Error);
  // A step of zero would never advance a run.
  dialogs.clear();
  Type(dlg.METimeStep, "0", &TFmOptions::METimeStepExit);
  EXPECT_EQ(cur().TimeStep, 1);
  EXPECT_EQ(dialogs.texts(), std::vector<std::string>{kTimeStepNotPositive});
}

TEST_F(OptionsTest, ValuesOutOfTheirRangeAreRefusedAndTheStoredValueKept) {
  session.times.StopTime = 10;
  struct Case {
    QLineEdit* box;
    void (TFmOptions::*leave)();
    const char* typed;
    const char* message;
  };
  // "nan" and "inf" can be read as floating point values, so they need range checks of their own;
  // NaN is also false in every ordered comparison, so a test for "zero or less" would let it
  // through. A step of 50 does not fit a run that stops at 10.
  const Case cases[] = {
      {dlg.METimeStep, &TFmOptions::METimeStepExit, "nan", kTimeStepNotPositive},
      {dlg.METimeStep, &TFmOptions::METimeStepExit, "50", kTimeStepTooLong},
      {dlg.MEDiscreteStep, &TFmOptions::MEDiscreteStepExit, "inf", "'inf' is not a finite number"},
      {dlg.MeErrorMult, &TFmOptions::MeErrorMultExit, "-1", kErrorMultRange},
      {dlg.MeErrorMult, &TFmOptions::MeErrorMultExit, "0", kErrorMultRange},
      {dlg.EdOutputDayofYear, &TFmOptions::EdOutputDayofYearExit, "400", kDayOfYearRange},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    dialogs.clear();
    const TRunOptions before = cur();
    Type(c.box, c.typed, c.leave);
    // Comparing the whole record shows that the refusal left the other settings alone too.
    EXPECT_EQ(cur(), before);
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{c.message});
  }
}

TEST_F(OptionsTest, ASpecialRunPeriodOfZeroIsRefusedNamingTheSetting) {
  // click() emits the clicked signal and so runs the connected handler. Where tests use
  // setChecked, which does not emit it, they call the handler themselves.
  dlg.RbSpecialRun->click();
  // A negative period typed in is refused at once.
  Type(dlg.EdRepeatDriveTime, "-3", &TFmOptions::EdRepeatDriveTimeExit);
  EXPECT_EQ(cur().RepeatDriveTime, 0);
  EXPECT_EQ(dialogs.texts(), std::vector<std::string>{kRepeatTimeZero});
  // The box checked with the default period of 0: OK says which setting and
  // keeps the dialog open.
  dialogs.clear();
  dlg.CbRepeatDrivers->click();
  ASSERT_TRUE(cur().RepeatDrivers);
  dlg.show();
  dlg.BtnOKClick();
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(dialogs.texts(), std::vector<std::string>{kRepeatTimeZero});
  // A valid period removes the reason for the refusal, so the same OK now closes the dialog
  // without a message.
  Type(dlg.EdRepeatDriveTime, "365", &TFmOptions::EdRepeatDriveTimeExit);
  dialogs.clear();
  dlg.BtnOKClick();
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_TRUE(dialogs.texts().empty());
}

TEST_F(OptionsTest, OutputOffsetMustBeAWholeNumberNotBeyondTheStop) {
  // Unlike the interval, a bad offset is not kept at its former value: both 5.5, which is not
  // whole, and 50, which lies beyond the stop at 10, end as the simulation step 1.
  struct {
    const char* typed;
    double stored;
    const char* message;
  } cases[] = {
      {"5", 5, nullptr},
      {"5.5", 1,
       "Invalid output offset. '5.5' is not a valid integer value. Output offset reset to "
       "simulation time step. "},
      {"50", 1,
       "Invalid output offset. Output offset is greater than simulation length. Output offset "
       "reset to simulation time step. "},
  };
  session.times.StopTime = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    dialogs.clear();
    Type(dlg.EdOutputOffset, c.typed, &TFmOptions::EdOutputOffsetExit);
    EXPECT_EQ(cur().OutputOffset, c.stored);
    EXPECT_EQ(dialogs.texts().size(), c.message ? 1u : 0u);
    if (c.message) {
      EXPECT_EQ(dialogs.texts()[0], c.message);
    }
  }
  EXPECT_TRUE(outputMark);  // the offset differs from its default
}

TEST_F(OptionsTest, ATypoInOneSpecialRunBoxKeepsItsValueAndTheOtherChoices) {
  using Exit = void (TFmOptions::*)();
  struct {
    QLineEdit* edit;
    Exit leave;
    const char* message;
    const char* shown;  // the box's text again after the typo
  } cases[] = {
      {dlg.EdRepeatDriveTime, &TFmOptions::EdRepeatDriveTimeExit, kInvalidRepeatTime, "365"},
      {dlg.EdResetStateTime, &TFmOptions::EdResetStateTimeExit, kInvalidResetTime, "30"},
      {dlg.EdSSCriteria, &TFmOptions::EdSSCriteriaExit, kInvalidSSCriteria, "1"},
      {dlg.EdSSTime, &TFmOptions::EdSSTimeExit, kInvalidSSTime, "100"},
  };
  dlg.RbSpecialRun->setChecked(true);
  // One handler serves both radio buttons and reads which of them is checked, so it is also the
  // one to call after choosing the special run.
  dlg.RbNormalRunClick();
  ASSERT_FALSE(cur().NormalRun);
  // "0" leaves a setting alone and its box unchecked.
  for (const auto& c : cases) Type(c.edit, "0", c.leave);
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_FALSE(cur().RepeatDrivers || cur().ResetStates || cur().RunToSS);
  // A valid value switches its setting on by itself. The four boxes turn on three settings, since
  // the last two both belong to RunToSS.
  for (const auto& c : cases) Type(c.edit, c.shown, c.leave);
  dlg.CbHoldStatesConstant->setChecked(true);
  dlg.CbHoldStatesConstantClick();
  const TRunOptions before = cur();
  ASSERT_TRUE(before.RepeatDrivers && before.ResetStates && before.RunToSS &&
              before.HoldStatesConstant);
  // An empty text, a trailing letter and a second decimal point. A parser that stops at the first
  // bad character would accept "3x" as 3 and "1.5.2" as 1.5, so the whole text has to be checked.
  for (const char* typo : {"", "3x", "1.5.2"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.message) + " / '" + typo + "'");
      dialogs.clear();
      Type(c.edit, typo, c.leave);
      EXPECT_EQ(dialogs.texts(), std::vector<std::string>{c.message});
      EXPECT_EQ(c.edit->text().toStdString(), c.shown);
      EXPECT_FALSE(cur().NormalRun);
      EXPECT_TRUE(dlg.RbSpecialRun->isChecked());
      // A typo must not switch a setting off, neither the one being edited nor its neighbours.
      EXPECT_TRUE(cur().RepeatDrivers && cur().ResetStates && cur().RunToSS &&
                  cur().HoldStatesConstant);
      EXPECT_EQ(cur().RepeatDriveTime, before.RepeatDriveTime);
      EXPECT_EQ(cur().ResetStateTime, before.ResetStateTime);
      EXPECT_EQ(cur().SSCriteria, before.SSCriteria);
      EXPECT_EQ(cur().SSTime, before.SSTime);
    }
  }
}

TEST_F(OptionsTest, SpecialRunEditsStoreAndCheckTheirBoxes) {
  dlg.RbSpecialRun->setChecked(true);
  dlg.RbNormalRunClick();
  Type(dlg.EdRepeatDriveTime, "365", &TFmOptions::EdRepeatDriveTimeExit);
  EXPECT_EQ(cur().RepeatDriveTime, 365);
  EXPECT_TRUE(cur().RepeatDrivers);
  EXPECT_TRUE(dlg.CbRepeatDrivers->isChecked());
  Type(dlg.EdSSCriteria, "1", &TFmOptions::EdSSCriteriaExit);
  // The box shows a percentage and the option stores a fraction: 1 is stored as 1 / 100 = 0.01 and
  // shown again as 1.
  EXPECT_DOUBLE_EQ(cur().SSCriteria, 0.01);
  EXPECT_TRUE(cur().RunToSS);
  EXPECT_EQ(dlg.EdSSCriteria->text(), "1");
  // Back to normal run: the special choices shown are cleared through their handlers,
  // the criterion is still shown as a percent.
  session.md.stat[2].reset = true;
  dlg.CbResetStates->setChecked(true);
  dlg.CbResetStatesClick();
  ASSERT_TRUE(cur().ResetStates);
  dlg.RbNormalRun->setChecked(true);
  dlg.RbNormalRunClick();
  EXPECT_FALSE(cur().RepeatDrivers);
  EXPECT_FALSE(cur().RunToSS);
  EXPECT_FALSE(cur().ResetStates);
  // The reset mark sits in the model's state, not in the run options, so clearing the option must
  // reach it there as well.
  EXPECT_FALSE(session.md.stat[2].reset);
  EXPECT_EQ(dlg.EdSSCriteria->text(), "1");
  EXPECT_FALSE(dlg.CbRepeatDrivers->isEnabled());
}

TEST_F(OptionsTest, UncheckingResetClearsEveryResetMark) {
  dlg.RbSpecialRun->setChecked(true);
  dlg.RbNormalRunClick();
  // States are counted from 1. Both marks are set so that the loop below can tell clearing the
  // reset marks from clearing everything.
  for (int k = 1; k <= 3; ++k) session.md.stat[k].reset = session.md.stat[k].holdconstant = true;
  dlg.CbResetStates->setChecked(true);
  dlg.CbResetStatesClick();
  dlg.CbResetStates->setChecked(false);
  dlg.CbResetStatesClick();
  for (int k = 1; k <= 3; ++k) {
    EXPECT_FALSE(session.md.stat[k].reset);
    EXPECT_TRUE(session.md.stat[k].holdconstant);
  }
}

TEST_F(OptionsTest, CancelRestoresEveryFieldAsShown) {
  // A value other than the default, set before Prepare, shows that Cancel returns to what was on
  // show and not to the defaults.
  cur().ErrorMult = 7;
  dlg.Prepare(TFmOptions::RunOptionsPage);
  const TRunOptions shown = cur();
  dlg.RbSpecialRun->setChecked(true);
  dlg.RbNormalRunClick();
  Type(dlg.EdRepeatDriveTime, "30", &TFmOptions::EdRepeatDriveTimeExit);
  dlg.CbAppendOutput->setChecked(true);
  dlg.CbAppendOutputClick();
  EXPECT_TRUE(outputMark);
  // Changed behind the dialog's back, with no box edited, so Cancel has to restore the whole
  // record and not just the edited boxes.
  cur().ErrorMult = 1;
  dlg.BtnCancelClick();
  EXPECT_EQ(cur(), shown);
  EXPECT_FALSE(dlg.CbAppendOutput->isChecked());
  EXPECT_FALSE(outputMark);
}

TEST_F(OptionsTest, CancelAfterARefusedOkPutsBackWhatTheDialogChanged) {
  // Reset marks of the states, a special run shown: the user clicks through
  // Defaults, a special run with a zero repeat period, OK (refused), Cancel.
  for (int k = 1; k <= 3; ++k) session.md.stat[k].reset = true;
  cur().NormalRun = false;
  cur().ResetStates = true;
  cur().ResetStateTime = 5;
  dlg.Prepare(TFmOptions::RunOptionsPage);
  const TRunOptions shown = cur();
  dlg.show();
  // Queued before the click, because Defaults asks its question while the click is being handled.
  dialogs.answers = {Answer::Yes};
  QTest::mouseClick(dlg.BtnDefaults, Qt::LeftButton);
  EXPECT_FALSE(session.md.stat[1].reset);  // unchecking Reset cleared the marks
  dlg.RbSpecialRun->click();
  dlg.CbRepeatDrivers->click();
  ASSERT_TRUE(cur().RepeatDrivers);
  // Defaults has put the repeat period back to 0, so OK is refused. The state kept for Cancel must
  // survive that refusal.
  QTest::mouseClick(dlg.BtnOK, Qt::LeftButton);
  QTest::mouseClick(dlg.BtnCancel, Qt::LeftButton);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(cur(), shown);
  for (int k = 1; k <= 3; ++k) EXPECT_TRUE(session.md.stat[k].reset) << k;
}

TEST_F(OptionsTest, DefaultsAsksAndRestoresOnlyOnYes) {
  cur().ErrorMult = 4;
  cur().AppendOutput = true;
  dlg.MeErrorMult->setText("9");  // typed but not left: the refresh puts 4 back
  // Answering No leaves the options as they are, yet the boxes are still filled again from them.
  dialogs.answers = {Answer::No};
  dlg.BtnDefaultsClick();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text,
            "Reset ALL options (Run, Output and Time step options) to the default values?");
  EXPECT_EQ(dialogs.messages[0].type, MsgType::Warning);
  EXPECT_EQ(dialogs.messages[0].buttons, MsgButtons::YesNo);
  EXPECT_EQ(cur().ErrorMult, 4);
  EXPECT_EQ(dlg.MeErrorMult->text(), "4");
  dialogs.answers = {Answer::Yes};
  dlg.BtnDefaultsClick();
  EXPECT_EQ(cur(), session.options.defaults);
  EXPECT_FALSE(dlg.CbAppendOutput->isChecked());
}

TEST_F(OptionsTest, OutputChoiceSetsTheMenuMark) {
  dlg.RbOutEndofRunOnly->setChecked(true);
  // Radio buttons of one group exclude each other, so the shared handler finds exactly one choice
  // checked and sets both output flags from it.
  dlg.RbOutputClick();
  EXPECT_TRUE(cur().OutEndOfRunOnly);
  EXPECT_TRUE(outputMark);
  EXPECT_FALSE(dlg.EdOutputTimeStep->isEnabled());
  dlg.RbOutputIntervalsAnnual->setChecked(true);
  dlg.RbOutputClick();
  EXPECT_FALSE(cur().OutEndOfRunOnly);
  EXPECT_TRUE(cur().OutputAnnual);
  EXPECT_TRUE(dlg.EdOutputDayofYear->isEnabled());
  // Plain intervals are the default choice, so returning to them takes the menu mark away again.
  dlg.RbOutputIntervals->setChecked(true);
  dlg.RbOutputClick();
  EXPECT_FALSE(cur().OutputAnnual);
  EXPECT_FALSE(outputMark);
}

// The same dialog in the compact shell. The callbacks are left unassigned, and the test calls
// Prepare itself.
class Nuv2005dOptionsTest : public SessionTest {
 protected:
  Nuv2005dOptionsTest() : SessionTest(CompactShell()), dlg(session, dialogs, nullptr) {}
  TFmOptions dlg;
};

TEST_F(Nuv2005dOptionsTest, HasNoYearlyOutputAndChecksTheIntervalEvenUnedited) {
  // The dialog has not been shown at this point, so isVisible would be false for any widget in it;
  // isHidden tells whether this one was hidden on purpose.
  EXPECT_TRUE(dlg.RbOutputIntervalsAnnual->isHidden());
  EXPECT_EQ(dlg.LblOutputUnit->text(), "day, beginning on day");
  EXPECT_EQ(dlg.LblDiscreteUnit->text(), "day");
  dlg.Prepare(TFmOptions::OutputOptionsPage);
  session.times.StopTime = 10;
  dlg.EdOutputTimeStep->setText("2.5");  // not marked as edited
  // The check runs although the modified flag is clear: 2.5 is no multiple of the step 1, so it
  // becomes 1 with a single message.
  dlg.EdOutputTimeStepExit();
  EXPECT_EQ(session.options.current.OutputTimeStep, 1);
  EXPECT_EQ(dialogs.messages.size(), 1u);
}

}  // namespace
}  // namespace nuv::testing
