// The main window: the refresh rule, the file choices with their prompts,
// runs with progress, cancel and failure, exit, and the nuv2005d difference.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "frontend.h"
#ifdef NUV_HAVE_DISPLAY
#include "display.h"
#endif
#include "note.h"
#include "guitest.h"
#include "options.h"
#include "progressbar.h"
#include "trouble.h"

namespace nuv::testing {
namespace {

class MainWindowTest : public SessionTest {
 protected:
  explicit MainWindowTest(ShellVariant v = NewestVariant())
      : SessionTest(v), w(session, dialogs) {
    SetTestValues(session.md);
  }
  void WriteFiles() {
    session.WriteParams(Path("p.par"));
    std::ofstream(Path("d.drr")) << "Time, Temperature, Carbon input, \n"
                                    "day, C, g C m-2 d-1, \n"
                                    "1, 10, 1\n"
                                    "100000, 10, 1\n";
  }
  void Type(QLineEdit* e, const char* text, void (TFmShellMain::*leave)()) {
    e->setText(text);
    e->setModified(true);
    (w.*leave)();
  }
  void ReadyFiles() {
    WriteFiles();
    w.ChooseFiles(Path("p.par"), Path("d.drr"), Path("o.out"));
  }

  TFmShellMain w;
};

TEST_F(MainWindowTest, StartsWithTheModelsTitleAndRunDisabled) {
  EXPECT_EQ(w.windowTitle(), "TestModel");
  EXPECT_EQ(w.EdStartTime->text(), "1");
  EXPECT_EQ(w.EdStopTime->text(), "2");
  EXPECT_EQ(w.EdPresentTime->text(), "0");
  EXPECT_FALSE(w.BtnRun->isEnabled());
  EXPECT_FALSE(w.MISave->isEnabled());
  EXPECT_FALSE(w.MIChart->isEnabled());
  EXPECT_FALSE(w.MICalculate->isEnabled());
  EXPECT_TRUE(w.MINormalRun->isChecked());
  EXPECT_EQ(w.MISave->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
  EXPECT_EQ(session.times.PresentTime, 1);
  // The time boxes take up to seven digits and nothing else.
  w.EdStartTime->clear();
  QTest::keyClicks(w.EdStartTime, "12a.5-345678");
  EXPECT_EQ(w.EdStartTime->text(), "1253456");
}

TEST_F(MainWindowTest, RunIsEnabledOnceFilesAndTimesAllowAndStaysEnabled) {
  WriteFiles();
  Type(w.EdStopTime, "1", &TFmShellMain::EdStopTimeExit);
  w.ChooseFiles(Path("p.par"), Path("d.drr"), Path("o.out"));
  EXPECT_FALSE(w.BtnRun->isEnabled());  // stop not after start
  EXPECT_TRUE(w.MISave->isEnabled());
  Type(w.EdStopTime, "5", &TFmShellMain::EdStopTimeExit);
  EXPECT_EQ(session.times.StopTime, 5);
  EXPECT_TRUE(session.ReadyToRun);
  EXPECT_TRUE(w.BtnRun->isEnabled());
  Type(w.EdStopTime, "0", &TFmShellMain::EdStopTimeExit);
  EXPECT_FALSE(session.ReadyToRun);
  EXPECT_TRUE(w.BtnRun->isEnabled());
  // An emptied box leaves its time alone.
  Type(w.EdStartTime, "", &TFmShellMain::EdStartTimeExit);
  EXPECT_EQ(session.times.StartTime, 1);
}

TEST_F(MainWindowTest, ParameterFileChoices) {
  WriteFiles();
  session.md.par[1].value = 0.5;
  // No file yet under the name: it is created with the current values.
  dialogs.fileAnswers = {Path("new.par")};
  w.ChooseParamFile(TFmShellMain::From::Dialog);
  ASSERT_EQ(dialogs.files.size(), 1u);
  EXPECT_EQ(dialogs.files[0].setup.title, "Choose Parameter File");
  EXPECT_EQ(dialogs.files[0].setup.filter, "Parameter FIles (*.par)|*.par|All Files|*.*");
  EXPECT_TRUE(dialogs.files[0].setup.createPrompt);
  EXPECT_TRUE(session.NewParamFile);
  EXPECT_FALSE(ReadAll(Path("new.par")).empty());
  EXPECT_TRUE(dialogs.messages.empty());

  // An existing file with a name already in use: the replace question.
  struct {
    Answer answer;
    const char* expectName;
    double par1;
  } cases[] = {{Answer::No, "new.par", 0.5}, {Answer::Yes, "p.par", 0.05}};
  for (const auto& c : cases) {
    dialogs.clear();
    dialogs.answers = {c.answer};
    w.EdParamFile->setText(QString::fromStdString(Path("p.par")));
    w.ChooseParamFile(TFmShellMain::From::Box);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text,
              "Replace current values with those in file, " + Path("p.par") + " ?");
    EXPECT_EQ(dialogs.messages[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(session.parFileName, Path(c.expectName));
    EXPECT_EQ(w.EdParamFile->text().toStdString(), Path(c.expectName));
    EXPECT_EQ(session.md.par[1].value, c.par1);
  }
  EXPECT_FALSE(session.NewParamFile);

  // Another model's file: the error box, the old name back, the tables unchanged.
  dialogs.clear();
  std::ofstream(Path("other.par")) << "Another model\n9.9\n";
  session.md.par[1].value = 0.25;
  dialogs.fileAnswers = {Path("other.par")};
  w.ChooseParamFile(TFmShellMain::From::Dialog);
  EXPECT_EQ(session.parFileName, Path("p.par"));
  EXPECT_EQ(session.md.par[1].value, 0.25);
  ASSERT_EQ(dialogs.messages.size(), 2u);  // the replace question, then the error
  EXPECT_EQ(dialogs.messages[1].type, MsgType::Error);
  EXPECT_EQ(dialogs.messages[1].text,
            "The parameter file selected is not compatible with this model. No parameters read.\n" +
                Path("other.par") + " is for model 'Another model'; this program expects model "
                "'TestModel' version '1.0.0'.");
}

TEST_F(MainWindowTest, AMissingDriverFileIsCreatedWithZeroDrivers) {
  session.md.drive[1].value = 3;
  dialogs.fileAnswers = {Path("new.drr")};
  w.ChooseDriverFile(TFmShellMain::From::Dialog);
  EXPECT_EQ(dialogs.files[0].setup.title, "Open Driver File");
  EXPECT_TRUE(session.NewDriverFile);
  EXPECT_EQ(session.md.drive[1].value, 0);
  EXPECT_EQ(session.drvFileName, Path("new.drr"));
  EXPECT_EQ(ReadAll(Path("new.drr")).substr(0, 6), "Time, ");
  // The output file's dialog asks before overwriting; Cancel keeps the name.
  w.ChooseOutputFile(TFmShellMain::From::Dialog);
  EXPECT_EQ(dialogs.files[1].setup.title, "Save Output File as");
  EXPECT_TRUE(dialogs.files[1].setup.overwritePrompt);
  EXPECT_TRUE(session.outFileName.empty());
}

TEST_F(MainWindowTest, ARunShowsProgressDisablesTheWindowAndEndsWithThePresentTime) {
  ReadyFiles();
  Type(w.EdStopTime, "10", &TFmShellMain::EdStopTimeExit);
  bool seen = false;
  model->hook = [&](DerivCall&) {
    if (seen || !w.running() || !w.FmProgress->isVisible()) return;
    seen = true;
    EXPECT_FALSE(w.isEnabled());
    EXPECT_EQ(w.FmProgress->windowTitle(), "TestModel run progress");
    EXPECT_EQ(w.FmProgress->LblStart->text(), "1");
    EXPECT_EQ(w.FmProgress->LblStop->text(), "10");
  };
  w.BtnRunClick();
  EXPECT_TRUE(seen);
  EXPECT_TRUE(w.isEnabled());
  EXPECT_FALSE(w.FmProgress->isVisible());
  EXPECT_EQ(w.FmProgress->bar->value(), 100);
  EXPECT_EQ(w.EdPresentTime->text(), "11");
  EXPECT_TRUE(session.OutputAvailable);
  EXPECT_EQ(w.MIChart->isEnabled(), w.hasDisplay());
  EXPECT_TRUE(dialogs.messages.empty());
  // Changing the start time makes the output unavailable again.
  Type(w.EdStartTime, "2", &TFmShellMain::EdStartTimeExit);
  EXPECT_FALSE(w.MIChart->isEnabled());
  EXPECT_EQ(w.EdPresentTime->text(), "0");
}

TEST_F(MainWindowTest, AutoChartOpensTheChartAfterARunButNotAfterACancel) {
  if (!w.hasDisplay()) GTEST_SKIP() << "built without the output display";
  ReadyFiles();
  Type(w.EdStopTime, "10", &TFmShellMain::EdStopTimeExit);
  w.MIAutoChart->trigger();
  ASSERT_TRUE(w.MIAutoChart->isChecked());
  QWidget* shown = nullptr;
  WhenModal([&](QWidget* m) {
    shown = m;
    if (auto* d = qobject_cast<QDialog*>(m)) d->done(QDialog::Accepted);
  });
  w.BtnRunClick();
#ifdef NUV_HAVE_DISPLAY
  EXPECT_EQ(shown, static_cast<QWidget*>(w.FmDisplay));
#endif
  EXPECT_TRUE(w.MIChart->isEnabled());
  EXPECT_TRUE(w.MITable->isEnabled());

  // A cancelled run does not open it.
  Type(w.EdStopTime, "5000", &TFmShellMain::EdStopTimeExit);
  dialogs.answers = {Answer::Yes};
  QTimer::singleShot(0, [this] { w.FmProgress->BtnCancel->click(); });
  w.BtnRunClick();
  EXPECT_LT(session.times.RunTime, 5000);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(MainWindowTest, CancelAsksAndStopsTheRunAfterTheStep) {
  ReadyFiles();
  Type(w.EdStopTime, "5000", &TFmShellMain::EdStopTimeExit);
  struct {
    Answer answer;
    bool stops;
  } cases[] = {{Answer::No, false}, {Answer::Yes, true}};
  for (const auto& c : cases) {
    dialogs.clear();
    dialogs.answers = {c.answer};
    QTimer::singleShot(0, [this] { w.FmProgress->BtnCancel->click(); });
    w.BtnRunClick();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Do you want to abort this run?");
    EXPECT_EQ(dialogs.messages[0].type, MsgType::Confirmation);
    EXPECT_EQ(dialogs.messages[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(session.times.RunTime < 5000, c.stops);
    EXPECT_FALSE(session.CancelRun);
    EXPECT_TRUE(w.isEnabled());
    EXPECT_FALSE(w.FmProgress->isVisible());
    Type(w.EdStartTime, "1", &TFmShellMain::EdStartTimeExit);
  }
}

TEST_F(MainWindowTest, AFailedRunEndsAndIsShownInTheErrorWindow) {
  ReadyFiles();
  Type(w.EdStopTime, "10", &TFmShellMain::EdStopTimeExit);
  model->hook = [](DerivCall& c) {
    if (c.time >= 3) {
      volatile double zero = 0;
      c.proc[4].value = zero / zero;
    }
  };
  QString shown;
  bool enabledWhenShown = false;
  WhenModal([&](QWidget* m) {
    EXPECT_EQ(m, w.FmTrouble);
    shown = w.FmTrouble->errorMemo->toPlainText();
    enabledWhenShown = w.isEnabled() && !w.FmProgress->isVisible();
    w.FmTrouble->accept();
  });
  w.BtnRunClick();
  EXPECT_EQ(shown, "Invalid floating point operation");
  EXPECT_TRUE(enabledWhenShown);
  EXPECT_TRUE(w.FmTrouble->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(session.OutputAvailable);
}

TEST_F(MainWindowTest, AFailureInTheStartStepsStillEndsTheRun) {
  ReadyFiles();
  std::remove(Path("d.drr").c_str());
  QString shown;
  WhenModal([&](QWidget*) {
    shown = w.FmTrouble->errorMemo->toPlainText();
    w.FmTrouble->accept();
  });
  w.BtnRunClick();
  EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Cannot read driver file. File does not exist."});
  EXPECT_FALSE(shown.isEmpty());
  EXPECT_TRUE(w.isEnabled());
  EXPECT_FALSE(w.FmProgress->isVisible());
  EXPECT_FALSE(w.running());
}

TEST_F(MainWindowTest, ExitAsksToSaveChangedParameters) {
  ReadyFiles();
  QSignalSpy closed(&w, &TFmShellMain::closed);
  w.show();
  session.ParamsChanged = true;
  // Yes, then Cancel in the save dialog: the program stays, nothing written.
  const std::string before = ReadAll(Path("p.par"));
  session.md.par[1].value = 0.75;
  dialogs.answers = {Answer::Yes};
  w.MIExitClick();
  EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Save parameter file before exiting?"});
  EXPECT_EQ(dialogs.messages[0].buttons, MsgButtons::YesNoCancel);
  EXPECT_EQ(dialogs.files.back().setup.title, "Save Parameter File");
  EXPECT_EQ(closed.count(), 0);
  EXPECT_EQ(ReadAll(Path("p.par")), before);
  // Cancel stays too; Yes with a name writes and closes.
  dialogs.answers = {Answer::Cancel};
  w.MIExitClick();
  EXPECT_EQ(closed.count(), 0);
  dialogs.answers = {Answer::Yes};
  dialogs.fileAnswers = {Path("saved.par")};
  w.MIExitClick();
  EXPECT_EQ(closed.count(), 1);
  EXPECT_EQ(session.parFileName, Path("saved.par"));
  EXPECT_NE(ReadAll(Path("saved.par")), before);
}

TEST_F(MainWindowTest, SaveReloadAndNormalRun) {
  dialogs.clear();
  w.BtnReloadClick();
  EXPECT_EQ(dialogs.texts(),
            std::vector<std::string>{"Invalid parameter file. No values reloaded."});
  ReadyFiles();
  session.OutputAvailable = true;
  session.md.par[2].value = 1234;
  w.MISaveClick();
  EXPECT_FALSE(session.OutputAvailable);
  EXPECT_FALSE(session.ParamsChanged);
  EXPECT_NE(ReadAll(Path("p.par")).find("1.234"), std::string::npos);
  session.options.current.NormalRun = false;
  session.options.current.RunToSS = true;
  w.FmOptions->UpdateFmRunOptions();
  w.UpdateFmShellMain();
  EXPECT_TRUE(w.MISpecialRun->isChecked());
  w.MINormalRunClick();
  EXPECT_TRUE(session.options.current.NormalRun);
  EXPECT_FALSE(session.options.current.RunToSS);
  EXPECT_TRUE(w.MINormalRun->isChecked());
}

TEST_F(MainWindowTest, DriverEditorChoosesThroughTheMainWindowAndClearsItsMarks) {
  ReadyFiles();
  session.OutputAvailable = true;
  std::ofstream(Path("other.drr")) << "Time, a, b, \nday, x, y, \n5, 6, 7\n";
  dialogs.fileAnswers = {Path("other.drr")};
  WhenModal([this](QWidget* m) {
    EXPECT_EQ(m, w.FmNote);
    w.FmNote->memo->appendPlainText("typed");
    w.FmNote->BtnChooseClick();  // refills without asking
    EXPECT_EQ(w.FmNote->memo->toPlainText().split('\n').last(), "5, 6, 7");
    w.FmNote->BtnCloseClick();
  });
  w.MIDriversClick();
  EXPECT_EQ(session.drvFileName, Path("other.drr"));
  EXPECT_EQ(w.EdDriverFile->text().toStdString(), Path("other.drr"));
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_FALSE(session.OutputAvailable);
}

TEST_F(MainWindowTest, ParametersCommandStartsAtTheStartTime) {
  session.times.PresentTime = 7;
  Type(w.EdStartTime, "3", &TFmShellMain::EdStartTimeExit);
  CloseModal(QDialog::Rejected);
  w.MIParametersClick();
  EXPECT_EQ(session.times.PresentTime, 3);
}

class Nuv2005dMainWindowTest : public MainWindowTest {
 protected:
  Nuv2005dMainWindowTest() : MainWindowTest(Nuv2005dVariant()) {}
};

TEST_F(Nuv2005dMainWindowTest, ParametersCommandKeepsThePresentTime) {
  session.times.PresentTime = 7;
  Type(w.EdStartTime, "3", &TFmShellMain::EdStartTimeExit);
  CloseModal(QDialog::Rejected);
  w.MIParametersClick();
  EXPECT_EQ(session.times.PresentTime, 7);
  EXPECT_FALSE(w.FmTrouble->windowFlags() & Qt::WindowStaysOnTopHint);
}

}  // namespace
}  // namespace nuv::testing
