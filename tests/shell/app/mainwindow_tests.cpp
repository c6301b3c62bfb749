// The main window: the refresh rule, the file choices with their prompts,
// runs with progress, cancel and failure, exit, and the nuv2005d difference.
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <fstream>
#include <sstream>

#include <QListWidget>
#include <QMenuBar>
#include <functional>
#include <map>

#include <QCheckBox>

#include "calibration.h"
#include "cli.h"
#include "reloaddlg.h"
#include "numfmt.h"
#include "optionchecks.h"
#include "display.h"
#include "nuvmain.h"
#include "note.h"
#include "guitest.h"
#include "options.h"
#include "presets.h"
#include "progressbar.h"
#include "trouble.h"

namespace nuv::testing {
namespace {

// Drives a real TFmNuvMain through its handlers and widgets, with scripted answers in place of the
// message and file dialogs, and checks the session, the widgets and the files on disk. A typical
// run test writes input files, picks them with ChooseFiles, types the times and calls BtnRunClick,
// which returns once the run is over. Model hooks hold, cancel or break a run at a chosen time on
// the run's thread, while timers and modal callbacks act on the window's thread. Whatever must
// answer a run or a modal window is therefore set up before the call that starts it. Steps within
// a test share one session and window, so later checks build on what earlier ones left.
class MainWindowTest : public SessionTest {
 protected:
  // The window is built on the session and dialogs of the base class, which exist by then because
  // bases are constructed before members. The variant chosen here decides which shell the session
  // describes.
  explicit MainWindowTest(ShellVariant v = FullShell())
      : SessionTest(v), w(session, dialogs) {
    // Runs after the window has been constructed, so the window first sees these values when a
    // later action reads or refreshes from the session.
    SetTestValues(session.md);
  }
  // Saves the session's current parameters, so a value changed before this call ends up in p.par
  // and one changed after it does not. Tests use that to tell a reloaded value from an edited one.
  void WriteFiles() {
    session.WriteParams(Path("p.par"));
    // Two rows with equal values give constant drivers from time 1 to 100000, which covers the
    // stop times typed in the tests that use this file, the longest being 5000.
    std::ofstream(Path("d.drr")) << "Time, Temperature, Carbon input, \n"
                                    "day, C, g C m-2 d-1, \n"
                                    "1, 10, 1\n"
                                    "100000, 10, 1\n";
  }
  // Imitates a user who edits a box and leaves it. The leave handler is called directly through
  // the member pointer, so the test depends neither on keyboard focus nor on a visible window.
  void Type(QLineEdit* e, const char* text, void (TFmNuvMain::*leave)()) {
    e->setText(text);
    // Must follow setText, which resets the modified flag; in the other order the handler would
    // see an untouched box.
    e->setModified(true);
    (w.*leave)();
  }
  // Leaves the session with all three names chosen but o.out not yet written, so a test can tell
  // from the file's existence whether a run got as far as its output.
  void ReadyFiles() {
    WriteFiles();
    w.ChooseFiles(Path("p.par"), Path("d.drr"), Path("o.out"));
  }
  // Waits (at most ten seconds) until `flag` is set by the other thread.
  static void WaitFor(const std::atomic<bool>& flag) {
    // On expiry the wait simply returns, so a broken hand-over shows up as a failed expectation
    // after ten seconds and not as a hung test program.
    const QDeadlineTimer deadline(10'000);
    while (!flag && !deadline.hasExpired()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Presses the progress window's Cancel while the run waits at `time`, so the
  // answer is known before the run goes on.
  void CancelAtTime(double time) {
    // Shared ownership is needed because this function returns before the run begins: the hook and
    // the timer callback both use the flag later, and the hook stays in the model after the run.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    // Runs in the run's thread. Derivative calls before `time` pass at once, the first at or after
    // it blocks, and once the flag is set the later ones pass too.
    model->hook = [answered, time](DerivCall& c) {
      if (c.time >= time) WaitFor(*answered);
    };
    // A zero timer fires only when events are next processed, which happens inside BtnRunClick.
    // Call CancelAtTime directly before that, with the answer to the abort question already
    // scripted. The flag is set after click() returns, so the hook lets the run go on only when
    // the press has been handled.
    QTimer::singleShot(0, [this, answered] {
      w.FmProgress->BtnCancel->click();
      *answered = true;
    });
  }

  TFmNuvMain w;
};

TEST_F(MainWindowTest, StartsWithTheModelsTitleAndRunDisabled) {
  EXPECT_EQ(w.windowTitle(), "TestModel");
  EXPECT_EQ(w.EdStartTime->text(), "1");
  EXPECT_EQ(w.EdStopTime->text(), "2");
  // The box shows 0 although the session's present time, checked below, is 1: the display does not
  // simply mirror that field while there is no output.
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
  // The letter, the point and the minus sign are dropped, leaving the digits 125345678. The first
  // seven, 1253456, are kept and the final 7 and 8 are refused.
  QTest::keyClicks(w.EdStartTime, "12a.5-345678");
  EXPECT_EQ(w.EdStartTime->text(), "1253456");
}

TEST_F(MainWindowTest, RunIsEnabledOnceFilesAndTimesAllowAndStaysEnabled) {
  WriteFiles();
  // Start is 1, so a stop of 1 gives a run of no length; with the files chosen as well, only the
  // times hold the button back.
  Type(w.EdStopTime, "1", &TFmNuvMain::EdStopTimeExit);
  w.ChooseFiles(Path("p.par"), Path("d.drr"), Path("o.out"));
  EXPECT_FALSE(w.BtnRun->isEnabled());  // stop not after start
  EXPECT_TRUE(w.MISave->isEnabled());
  Type(w.EdStopTime, "5", &TFmNuvMain::EdStopTimeExit);
  EXPECT_EQ(session.times.StopTime, 5);
  EXPECT_TRUE(session.ReadyToRun);
  EXPECT_TRUE(w.BtnRun->isEnabled());
  // ReadyToRun follows the times back to false, but the button keeps its state: it is switched on
  // by the rule and not switched off by it. BtnRunClick therefore has to check the times again
  // itself.
  Type(w.EdStopTime, "0", &TFmNuvMain::EdStopTimeExit);
  EXPECT_FALSE(session.ReadyToRun);
  EXPECT_TRUE(w.BtnRun->isEnabled());
  // An emptied box leaves its time alone.
  Type(w.EdStartTime, "", &TFmNuvMain::EdStartTimeExit);
  EXPECT_EQ(session.times.StartTime, 1);
}

TEST_F(MainWindowTest, ParameterFileChoices) {
  WriteFiles();
  // p.par was written before this change and holds 0.05, so the value in the table tells which
  // source won: 0.5 means the session's own was kept, 0.05 that the file was read.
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
  // The order of the cases matters: No must leave new.par and 0.5 in place, which could not be
  // seen once Yes had loaded p.par.
  for (const auto& c : cases) {
    dialogs.clear();
    dialogs.answers = {c.answer};
    // The box already shows the new name when the question is asked, so after No the window has to
    // put the session's old name back into it.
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
  // A third value, different from both 0.5 and 0.05, so that any partial read of the foreign file
  // or a reload of p.par would be noticed.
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
  // Starts from a nonzero driver, so the 0 expected below shows that creating the file also clears
  // the value in memory.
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
  // Index 1 because the recorded dialogs were not cleared after the driver file's. A single file
  // answer was scripted and the driver dialog used it up, so this one counts as cancelled.
  EXPECT_EQ(dialogs.files[1].setup.title, "Save Output File as");
  EXPECT_TRUE(dialogs.files[1].setup.overwritePrompt);
  EXPECT_TRUE(session.outFileName.empty());
}

TEST_F(MainWindowTest, ARunWorksOnItsOwnThreadWhileTheWindowKeepsGoing) {
  ReadyFiles();
  Type(w.EdStopTime, "10", &TFmNuvMain::EdStopTimeExit);
  // The run waits at time 5 until the window's thread has looked at the
  // windows: a run on the window's own thread would never let it.
  std::atomic<bool> waiting{false}, probed{false};
  std::thread::id runThread;
  // Locals are captured by reference, which works because BtnRunClick does not return before the
  // run is over. The thread id is noted on each call and compared after the run.
  model->hook = [&](DerivCall& c) {
    runThread = std::this_thread::get_id();
    // Once the probe has looked, later calls return here, so the run is held a single time.
    if (c.time < 5 || probed) return;
    waiting = true;
    WaitFor(probed);
  };
  QTimer probe;
  // Ticks on the window's thread while BtnRunClick processes events. It does nothing until the run
  // reports that it is waiting, then checks the windows once and releases the run.
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (!waiting || probed) return;
    EXPECT_TRUE(w.running());
    EXPECT_FALSE(w.isEnabled());
    EXPECT_TRUE(w.FmProgress->isVisible());
    EXPECT_EQ(w.FmProgress->windowTitle(), "TestModel run progress");
    EXPECT_EQ(w.FmProgress->LblStart->text(), "1");
    EXPECT_EQ(w.FmProgress->LblStop->text(), "10");
    probed = true;
  });
  probe.start(1);
  w.BtnRunClick();
  EXPECT_TRUE(probed);
  EXPECT_NE(runThread, std::this_thread::get_id());
  EXPECT_TRUE(w.isEnabled());
  EXPECT_FALSE(w.FmProgress->isVisible());
  EXPECT_EQ(w.FmProgress->bar->value(), 100);
  // With a stop of 10 the run ends at 11, as the step that begins at the stop time is still taken.
  EXPECT_EQ(w.EdPresentTime->text(), "11");
  EXPECT_TRUE(session.OutputAvailable);
  EXPECT_TRUE(w.MIChart->isEnabled());
  EXPECT_TRUE(dialogs.messages.empty());
  // Changing the start time makes the output unavailable again.
  Type(w.EdStartTime, "2", &TFmNuvMain::EdStartTimeExit);
  EXPECT_FALSE(w.MIChart->isEnabled());
  EXPECT_EQ(w.EdPresentTime->text(), "0");
}

TEST_F(MainWindowTest, AWindowRunWritesWhatTheCommandLineWrites) {
  ReadyFiles();
  Type(w.EdStopTime, "40", &TFmNuvMain::EdStopTimeExit);
  // Set to values that are passed explicitly to the command line below, so both runs are given the
  // same steps and times.
  session.options.current.TimeStep = 0.5;
  session.options.current.OutputTimeStep = 2;
  w.BtnRunClick();
  // The message is streamed only when the assertion fails, so texts()[0] is not evaluated on an
  // empty list.
  ASSERT_TRUE(dialogs.messages.empty()) << dialogs.texts()[0];
  std::ostringstream out, err;
  const int status = RunCommandLine({"run", Path("p.par"), Path("d.drr"), Path("cli.out"),
                                     "--start", "1", "--stop", "40", "--time-step", "0.5",
                                     "--output-step", "2", "--quiet"},
                                    TestProgram(FullShell(), nullptr), out, err);
  ASSERT_EQ(status, 0) << err.str();
  const std::string window = ReadAll(Path("o.out"));
  // Guards the comparison that follows, since two empty files would also be equal. Output every 2
  // days from 1 to 40 gives about twenty rows, and the heading lines bring the count above 20.
  EXPECT_GT(std::count(window.begin(), window.end(), '\n'), 20);
  EXPECT_EQ(window, ReadAll(Path("cli.out")));
}

TEST_F(MainWindowTest, AutoChartOpensTheChartAfterARunButNotAfterACancel) {
  ReadyFiles();
  Type(w.EdStopTime, "10", &TFmNuvMain::EdStopTimeExit);
  w.MIAutoChart->trigger();
  ASSERT_TRUE(w.MIAutoChart->isChecked());
  QWidget* shown = nullptr;
  // Set up before the run because the chart opens modally inside BtnRunClick, which could not
  // return until something closes it. The widget is only remembered, and compared once the call is
  // back.
  WhenModal([&](QWidget* m) {
    shown = m;
    if (auto* d = qobject_cast<QDialog*>(m)) d->done(QDialog::Accepted);
  });
  w.BtnRunClick();
  EXPECT_EQ(shown, static_cast<QWidget*>(w.FmDisplay));
  EXPECT_TRUE(w.MIChart->isEnabled());
  EXPECT_TRUE(w.MITable->isEnabled());

  // A cancelled run does not open it.
  Type(w.EdStopTime, "5000", &TFmNuvMain::EdStopTimeExit);
  // The answer to the abort question, which is asked when CancelAtTime presses the button. A stop
  // time of 5000 leaves plenty of run to cut short after time 3.
  dialogs.answers = {Answer::Yes};
  CancelAtTime(3);
  w.BtnRunClick();
  EXPECT_LT(session.times.RunTime, 5000);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(MainWindowTest, CancelAsksAndStopsTheRunAfterTheStep) {
  ReadyFiles();
  Type(w.EdStopTime, "5000", &TFmNuvMain::EdStopTimeExit);
  struct {
    Answer answer;
    bool stops;
  } cases[] = {{Answer::No, false}, {Answer::Yes, true}};
  for (const auto& c : cases) {
    dialogs.clear();
    dialogs.answers = {c.answer};
    CancelAtTime(3);
    w.BtnRunClick();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Do you want to abort this run?");
    EXPECT_EQ(dialogs.messages[0].type, MsgType::Confirmation);
    EXPECT_EQ(dialogs.messages[0].buttons, MsgButtons::YesNo);
    // Compares two truths: after Yes the run must have ended short of 5000, after No it must have
    // reached it. A cancel that is ignored and one that ignores the answer both fail.
    EXPECT_EQ(session.times.RunTime < 5000, c.stops);
    EXPECT_FALSE(session.CancelRun);
    EXPECT_TRUE(w.isEnabled());
    EXPECT_FALSE(w.FmProgress->isVisible());
    // Leaving the start box makes the last run's output unavailable and sets the shown present
    // time back to 0, so the next case does not begin with this one's results.
    Type(w.EdStartTime, "1", &TFmNuvMain::EdStartTimeExit);
  }
  // Cancel pressed once a run is over stops nothing later.
  model->hook = nullptr;
  // Called with no run in progress. The run below must still go its full length, to 21 for a stop
  // of 20, so the request must not linger.
  w.AbortRun();
  Type(w.EdStopTime, "20", &TFmNuvMain::EdStopTimeExit);
  w.BtnRunClick();
  EXPECT_EQ(session.times.RunTime, 21);
}

TEST_F(MainWindowTest, AFailedRunEndsAndIsShownInTheErrorWindow) {
  ReadyFiles();
  Type(w.EdStopTime, "10", &TFmNuvMain::EdStopTimeExit);
  // Puts a NaN into one process value on the run's thread as soon as the derivative call's time
  // reaches 3. The error must then cross to the window's thread to be shown.
  model->hook = [](DerivCall& c) {
    if (c.time >= 3) {
      // volatile keeps the compiler from working out 0/0 in advance, so the invalid operation
      // really takes place during the run.
      volatile double zero = 0;
      c.proc[4].value = zero / zero;
    }
  };
  QString shown;
  bool enabledWhenShown = false;
  WhenModal([&](QWidget* m) {
    EXPECT_EQ(m, w.FmTrouble);
    shown = w.FmTrouble->errorMemo->toPlainText();
    // Taken while the error window is open, because afterwards both conditions would hold anyway.
    // The main window must be usable again and the progress window gone before the error appears.
    enabledWhenShown = w.isEnabled() && !w.FmProgress->isVisible();
    w.FmTrouble->accept();
  });
  w.BtnRunClick();
  // The message names time 2, not the 3 at which the hook acted, and finds the process by the
  // entry whose value was spoilt.
  EXPECT_EQ(shown, "Invalid floating point operation at time 2 (process 'Growth')");
  EXPECT_TRUE(enabledWhenShown);
  EXPECT_TRUE(w.FmTrouble->windowFlags() & Qt::WindowStaysOnTopHint);
  // The rows written before the failure stay available for the chart and the table.
  EXPECT_TRUE(session.OutputAvailable);
}

TEST_F(MainWindowTest, AFailureInTheStartStepsStillEndsTheRun) {
  ReadyFiles();
  // The file goes away after it was chosen, so the session still counts as ready and the failure
  // comes while the run is starting, not in the checks on the button.
  std::remove(Path("d.drr").c_str());
  QString shown;
  WhenModal([&](QWidget*) {
    shown = w.FmTrouble->errorMemo->toPlainText();
    w.FmTrouble->accept();
  });
  w.BtnRunClick();
  // The failure is told twice: the driver file message goes through the dialogs, and the error
  // window opens with a text of its own.
  EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Cannot read driver file. File does not exist."});
  EXPECT_FALSE(shown.isEmpty());
  EXPECT_TRUE(w.isEnabled());
  EXPECT_FALSE(w.FmProgress->isVisible());
  EXPECT_FALSE(w.running());
}

TEST_F(MainWindowTest, ARunThatFailedBeforeWritingLeavesNothingToShow) {
  ReadyFiles();
  Type(w.EdStopTime, "10", &TFmNuvMain::EdStopTimeExit);
  w.MIAutoChart->trigger();
  // AutoChart is on and the output cannot be opened, so the run fails with no rows. The chart must
  // stay closed despite the setting.
  w.ChooseFiles(Path("p.par"), Path("d.drr"), Path("no such folder/o.out"));
  // An earlier run's output was available: the failed run takes it away.
  session.OutputAvailable = true;
  // A list and not a single pointer, so the comparison below also fixes how many windows the
  // callback saw.
  std::vector<QWidget*> shown;
  WhenModal([&](QWidget* m) {
    shown.push_back(m);
    w.FmTrouble->accept();
  });
  w.BtnRunClick();
  EXPECT_EQ(shown, std::vector<QWidget*>{w.FmTrouble});
  EXPECT_FALSE(w.FmTrouble->errorMemo->toPlainText().isEmpty());
  EXPECT_FALSE(session.OutputAvailable);
  EXPECT_FALSE(w.MIChart->isEnabled());
  EXPECT_FALSE(w.MITable->isEnabled());
  EXPECT_FALSE(w.FmDisplay->isVisible());
  // A failure after rows were written keeps them to look at.
  w.ChooseFiles(Path("p.par"), Path("d.drr"), Path("o.out"));
  // In contrast to the case above, the output can be opened and rows exist by time 3, so the
  // output counts as available and AutoChart does open the chart after the error.
  model->hook = [](DerivCall& c) {
    if (c.time >= 3) throw ERunTimeError("fails at 3");
  };
  CloseModal();  // the error window
  CloseModal();  // the chart opened by AutoChart
  w.BtnRunClick();
  EXPECT_TRUE(session.OutputAvailable);
  EXPECT_TRUE(w.MIChart->isEnabled());
}

TEST_F(MainWindowTest, AStopTimeBeforeTheStartTimeIsRefused) {
  ReadyFiles();
  Type(w.EdStopTime, "10", &TFmNuvMain::EdStopTimeExit);
  ASSERT_TRUE(w.BtnRun->isEnabled());
  // Start 20 with stop 10 is an impossible order, yet the button still works, so the refusal has
  // to come from BtnRunClick.
  Type(w.EdStartTime, "20", &TFmNuvMain::EdStartTimeExit);
  ASSERT_TRUE(w.BtnRun->isEnabled());  // once enabled, Run stays enabled
  w.BtnRunClick();
  EXPECT_EQ(dialogs.texts(), std::vector<std::string>{
                                 "Stop Time 10 is before Start Time 20. Please enter a later Stop Time."});
  EXPECT_EQ(dialogs.messages[0].type, MsgType::Error);
  // No output file means that the refusal came before the run opened anything; a file from an
  // earlier run would likewise have been left alone.
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Path("o.out"))));
  EXPECT_FALSE(session.OutputAvailable);
  EXPECT_TRUE(w.isEnabled());
}

TEST_F(MainWindowTest, RunsTheCommandLineRefusesAreRefusedBeforeTheyStart) {
  ReadyFiles();
  Type(w.EdStopTime, "10", &TFmNuvMain::EdStopTimeExit);
  // Each case starts from this copy, so an option set by one case cannot cause the message
  // expected in the next.
  const TRunOptions normal = session.options.current;
  // One refused run: the stop time to type, the change to make to the normal options, and the
  // exact message. The first case fails on the times alone, 1 against 1; the others have valid
  // times and a special option whose own time is 0.
  struct Case {
    const char* stop;
    std::function<void(TRunOptions&)> set;
    std::string message;
  } cases[] = {
      {"1", [](TRunOptions&) {}, "Stop Time 1 equals Start Time 1. Please enter a later Stop Time."},
      {"10", [](TRunOptions& o) { o.NormalRun = false, o.RepeatDrivers = true, o.RepeatDriveTime = 0; },
       kRepeatTimeZero},
      {"10", [](TRunOptions& o) { o.NormalRun = false, o.ResetStates = true, o.ResetStateTime = 0; },
       kResetTimeZero},
      {"10", [](TRunOptions& o) { o.NormalRun = false, o.RunToSS = true, o.SSTime = 0; }, kSSTimeZero},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    dialogs.clear();
    session.options.current = normal;
    c.set(session.options.current);
    Type(w.EdStopTime, c.stop, &TFmNuvMain::EdStopTimeExit);
    w.BtnRunClick();
    ASSERT_EQ(dialogs.texts(), std::vector<std::string>{c.message});
    EXPECT_EQ(dialogs.messages[0].type, MsgType::Error);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Path("o.out"))));
    EXPECT_TRUE(w.isEnabled());
  }
}

TEST_F(MainWindowTest, APanelRerunNeverDropsUnsavedEditsWithoutAsking) {
  ReadyFiles();
  Type(w.EdStopTime, "10", &TFmNuvMain::EdStopTimeExit);
  w.BtnRunClick();
  const double fromFile = session.md.par[1].value;
  // Differs from the file's value for any parameter that is not negative; 0.05, for example,
  // becomes 1.1.
  const double edited = fromFile * 2 + 1;
  TCalibrationPanel* panel = w.FmDisplay->Panel();
  struct Case {
    bool paramsTicked;
    Answer answer;  // to "discard the unsaved changes?", when asked
    double value;
    bool stillChanged;
  } cases[] = {
      {false, Answer::Yes, edited, true},   // the file's parameters are not read: the mark stays
      {true, Answer::No, edited, true},     // kept for the run
      {true, Answer::Yes, fromFile, false}, // discarded, as the question said
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.paramsTicked << static_cast<int>(c.answer));
    dialogs.clear();
    session.md.par[1].value = edited;
    session.ParamsChanged = true;
    // click() toggles the box, so it is pressed only when the state differs from the wanted one.
    if (panel->ParamsBox()->isChecked() != c.paramsTicked) panel->ParamsBox()->click();
    // Answers are taken in order: the first is for the question that comes with each rerun, the
    // second for the one about unsaved changes. That one is asked only with the box ticked, hence
    // two messages against one.
    dialogs.answers = {Answer::Yes, c.answer};
    panel->RunClick();
    EXPECT_EQ(session.md.par[1].value, c.value);
    EXPECT_EQ(session.ParamsChanged, c.stillChanged);
    EXPECT_EQ(dialogs.messages.size(), c.paramsTicked ? 2u : 1u);
    // The reload dialog's box shows the panel's choice again.
    EXPECT_EQ(w.DlgReload->CbParameters->isChecked(), c.paramsTicked);
  }
  EXPECT_EQ(w.DlgReload->windowTitle(), "Reload Parameter File");
}

TEST_F(MainWindowTest, AfterEveryRunTheChartShowsTheFileJustWritten) {
  ReadyFiles();
  Type(w.EdStopTime, "10", &TFmNuvMain::EdStopTimeExit);
  w.BtnRunClick();
  // A chart of the first state, then reruns with AutoChart, longer and shorter.
  w.FmDisplay->TableMode = false;
  w.FmDisplay->PrepareShow();
  const QString state = QString::fromStdString(session.md.stat[1].name);
  ASSERT_FALSE(w.FmDisplay->SeriesList()->findItems(state, Qt::MatchExactly).isEmpty());
  w.FmDisplay->SeriesList()->findItems(state, Qt::MatchExactly)[0]->setSelected(true);
  w.FmDisplay->UpdateChart();
  w.MIAutoChart->trigger();
  // The longer run would expose a table left over from the first run, the shorter one rows or
  // chart points left over from the longer.
  for (const char* stop : {"30", "5"}) {
    SCOPED_TRACE(stop);
    Type(w.EdStopTime, stop, &TFmNuvMain::EdStopTimeExit);
    // Four different negative values mark a callback that never ran (-1 and -2), an empty table
    // (-3) and an empty series (-4). No two are equal, so the comparison after the run cannot pass
    // by accident.
    double charted = -1, tableEnd = -2;
    WhenModal([&](QWidget* m) {
      const OutputTable& t = w.FmDisplay->Table();
      // Column 0 holds the time, so its last row tells where the run ended.
      tableEnd = t.rows() ? t.at(0, t.rows() - 1) : -3;
      const ChartSeries& s = w.FmDisplay->LastChart().series[0];
      charted = s.x.empty() ? -4 : s.x.back();
      if (auto* d = qobject_cast<QDialog*>(m)) d->done(QDialog::Accepted);
    });
    w.BtnRunClick();
    EXPECT_EQ(charted, tableEnd);
    // A tolerance of 1 because the last row may lie a step away from the stop time.
    EXPECT_NEAR(tableEnd, std::stod(stop), 1);
  }
}

TEST_F(MainWindowTest, RunMessagesSayWhatTheCommandLineSaysBeforeTheChartOpens) {
  WriteFiles();
  // The drivers end at time 3 while the run goes on to 10, which gives a run message without
  // making the run fail.
  std::ofstream(Path("short.drr")) << "Time, Temperature, Carbon input, \n"
                                      "day, C, g C m-2 d-1, \n"
                                      "1, 10, 1\n"
                                      "3, 10, 1\n";
  w.ChooseFiles(Path("p.par"), Path("short.drr"), Path("o.out"));
  Type(w.EdStopTime, "10", &TFmNuvMain::EdStopTimeExit);
  w.MIAutoChart->trigger();
  std::vector<QWidget*> order;
  std::string shown;
  // A std::function, since the callback has to name itself to be set up again. It closes the first
  // window and waits for a second, so the list records the order in which the two open.
  std::function<void(QWidget*)> close = [&](QWidget* m) {
    order.push_back(m);
    if (m == w.FmTrouble) shown = w.FmTrouble->errorMemo->toPlainText().toStdString();
    if (auto* d = qobject_cast<QDialog*>(m)) d->done(QDialog::Accepted);
    if (order.size() < 2) WhenModal(close);
  };
  WhenModal(close);
  w.BtnRunClick();
  // The extra parentheses keep the comma in the braces from being read as a separator between
  // macro arguments.
  EXPECT_EQ(order, (std::vector<QWidget*>{w.FmTrouble, w.FmDisplay}));
  std::ostringstream out, err;
  ASSERT_EQ(RunCommandLine({"run", Path("p.par"), Path("short.drr"), Path("cli.out"), "--start", "1",
                            "--stop", "10", "--quiet"},
                           TestProgram(FullShell(), nullptr), out, err),
            0);
  // The window shows the text without the line end that the command line writes after it.
  EXPECT_EQ(shown + "\n", err.str());
  EXPECT_NE(shown.find("ends at time 3;"), std::string::npos) << shown;
}

TEST_F(MainWindowTest, PresentTimeShowsEveryDigitOfALongRunsTime) {
  WriteFiles();
  std::ofstream(Path("long.drr")) << "Time, Temperature, Carbon input, \n"
                                     "day, C, g C m-2 d-1, \n"
                                     "1, 10, 1\n"
                                     "300000, 10, 1\n";
  w.ChooseFiles(Path("p.par"), Path("long.drr"), Path("o.out"));
  // The stop time goes first, so it lies after the start time at both steps: 1 to 263830, then
  // 263820 to 263830.
  Type(w.EdStopTime, "263830", &TFmNuvMain::EdStopTimeExit);
  Type(w.EdStartTime, "263820", &TFmNuvMain::EdStartTimeExit);
  w.BtnRunClick();
  ASSERT_TRUE(dialogs.messages.empty()) << dialogs.texts()[0];
  EXPECT_EQ(w.EdPresentTime->text().toStdString(), FloatToStr(session.times.RunTime, 15));
  // Rules out an exponent form: 2.638E5, say, would begin with 2.63.
  EXPECT_EQ(w.EdPresentTime->text().left(4), "2638");
}

TEST_F(MainWindowTest, AccessKeysOfTheMainWindowAndTheDisplayAreEachUsedOnce) {
  // Alt+letter: the menu bar's titles and the labels' buddies share one set;
  // each menu's items have their own.
  auto key = [](const QString& text) {
    // Finds the letter after the first ampersand, in lower case, so O&ptions gives p. A text with
    // no ampersand, or with one at its very end, gives a null character and is left out of the
    // comparison.
    const int at = text.indexOf('&');
    return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toLower() : QChar();
  };
  auto unique = [&](const std::vector<QString>& texts, const std::string& where) {
    std::map<QChar, QString> seen;
    for (const QString& t : texts) {
      const QChar k = key(t);
      if (k.isNull()) continue;
      // emplace does not overwrite, so on a clash the map still holds the earlier text and the
      // message can name both.
      EXPECT_TRUE(seen.emplace(k, t).second)
          << where << ": " << t.toStdString() << " and " << seen[k].toStdString();
    }
  };
  std::vector<QString> top;
  for (QAction* a : w.menuBar()->actions()) top.push_back(a->text());
  // findChildren also reaches into windows owned by the main window. Comparing window() leaves
  // their labels out, since access keys there do not compete with those of the main window.
  for (QLabel* l : w.findChildren<QLabel*>())
    if (l->buddy() && l->window() == &w) top.push_back(l->text());
  unique(top, "main window");
  std::vector<QMenu*> menus;
  for (QMenu* m : w.findChildren<QMenu*>()) menus.push_back(m);
  for (QMenu* m : w.FmDisplay->findChildren<QMenu*>()) menus.push_back(m);
  for (QMenu* m : menus) {
    std::vector<QString> items;
    for (QAction* a : m->actions()) items.push_back(a->text());
    unique(items, m->title().toStdString());
  }
  // Alt+P is the Options menu's.
  QString options;
  for (QAction* a : w.menuBar()->actions())
    if (key(a->text()) == 'p') options = a->text();
  EXPECT_EQ(options, "O&ptions");
}

TEST_F(MainWindowTest, ExitAsksToSaveChangedParameters) {
  ReadyFiles();
  QSignalSpy closed(&w, &TFmShellMain::closed);
  w.show();
  session.ParamsChanged = true;
  // Yes, then Cancel in the save dialog: the program stays, nothing written.
  const std::string before = ReadAll(Path("p.par"));
  session.md.par[1].value = 0.75;
  // No file answer is scripted, so the save dialog that follows this Yes is cancelled.
  dialogs.answers = {Answer::Yes};
  w.MIExitClick();
  EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Save parameter file before exiting?"});
  EXPECT_EQ(dialogs.messages[0].buttons, MsgButtons::YesNoCancel);
  EXPECT_EQ(dialogs.files.back().setup.title, "Save Parameter File");
  // The signal must stay silent as long as the user can still turn back; it is counted again after
  // each later attempt.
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

TEST_F(MainWindowTest, ClosingTheWindowAsksAsExitDoes) {
  ReadyFiles();
  QSignalSpy closed(&w, &TFmShellMain::closed);
  w.show();
  session.ParamsChanged = true;
  session.md.par[1].value = 0.75;
  // The title bar's close button and Alt+F4 both send the window a close request.
  dialogs.answers = {Answer::Cancel};
  // close() returns false when the window refuses the close event, which is how the question's
  // Cancel reaches the caller.
  EXPECT_FALSE(w.close());
  EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Save parameter file before exiting?"});
  EXPECT_EQ(dialogs.messages[0].buttons, MsgButtons::YesNoCancel);
  EXPECT_TRUE(w.isVisible());
  // Yes, then Cancel in the save dialog: stays.
  dialogs.answers = {Answer::Yes};
  EXPECT_FALSE(w.close());
  // A save that fails keeps the window and the edits.
  dialogs.clear();
  dialogs.answers = {Answer::Yes};
  // The save dialog is accepted this time, but the folder does not exist, so writing fails. The
  // two messages are the question and then the error.
  dialogs.fileAnswers = {Path("no such folder/p.par")};
  EXPECT_FALSE(w.close());
  ASSERT_EQ(dialogs.messages.size(), 2u);
  EXPECT_EQ(dialogs.messages[1].type, MsgType::Error);
  EXPECT_EQ(closed.count(), 0);
  // Yes with a name writes and closes.
  dialogs.answers = {Answer::Yes};
  dialogs.fileAnswers = {Path("saved.par")};
  EXPECT_TRUE(w.close());
  EXPECT_EQ(closed.count(), 1);
  // The edited 0.75 is written in exponent form, so its digits appear as 7.5.
  EXPECT_NE(ReadAll(Path("saved.par")).find("7.5"), std::string::npos);
  // Nothing changed: closes without asking.
  session.ParamsChanged = false;
  // The successful close hid the window, so it is shown again before the next attempt.
  w.show();
  dialogs.clear();
  EXPECT_TRUE(w.close());
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(MainWindowTest, RecentFilesAreOfferedInTheFilesMenuAndKeptBetweenSessions) {
  QSettings settings("NUV", "testprog");
  // The list outlives a session by being stored here, so entries from an earlier test run would
  // otherwise turn up in the expected lists.
  settings.clear();
  // Never the user's own settings.
  ASSERT_FALSE(settings.fileName().startsWith(QDir::homePath())) << settings.fileName().toStdString();
  auto entries = [](TFmShellMain& win) {
    // Refilled on each call, so the result reflects the stored list and not the menu's last state.
    // The headings are separators and are skipped; the full path is read from the action's data
    // because its text carries a number in front.
    win.FillRecentMenu();
    std::vector<std::string> e;
    for (QAction* a : win.MIRecent->actions())
      if (!a->isSeparator()) e.push_back(a->data().toString().toStdString());
    return e;
  };
  WriteFiles();
  // Ten output files chosen: the last eight, newest first; choosing one again
  // moves it to the top. A name under which nothing can stand is not kept.
  for (int i = 1; i <= 10; ++i) {
    // Each file is created before it is chosen.
    std::ofstream(Path("o" + std::to_string(i) + ".out")) << "earlier output\n";
    w.ChooseFiles("", "", Path("o" + std::to_string(i) + ".out"));
  }
  w.ChooseFiles("", "", Path("no such folder/o.out"));
  w.ChooseFiles(Path("p.par"), Path("d.drr"), Path("o5.out"));
  std::vector<std::string> expected = {Path("p.par"), Path("d.drr"), Path("o5.out")};
  // Choices 1 to 10 leave 10 down to 3, eight names. Choosing o5 again moves it to the front
  // without a duplicate, which gives 5, 10, 9, 8, 7, 6, 4, 3. Parameter and driver files are
  // listed ahead under their own headings.
  for (int i : {10, 9, 8, 7, 6, 4, 3}) expected.push_back(Path("o" + std::to_string(i) + ".out"));
  EXPECT_EQ(entries(w), expected);
  QStringList texts;
  for (QAction* a : w.MIRecent->actions()) texts << a->text();
  // The headings show up here because texts are taken from all actions. That is also why the first
  // parameter file is action 1 and not 0 below.
  EXPECT_EQ(texts.mid(0, 3), (QStringList{"Parameter files", "&1 " + QString::fromStdString(Path("p.par")),
                                           "Driver files"}));

  // A new session offers the same files; an entry is taken as if chosen.
  ScriptedDialogs otherDialogs;
  // A second session and window with their own dialogs; the stored settings are what links them to
  // the first.
  WindowSession other(TestProgram(FullShell(), nullptr));
  TFmNuvMain next(other, otherDialogs);
  ASSERT_EQ(entries(next), expected);
  next.MIRecent->actions()[1]->trigger();  // the parameter file
  EXPECT_EQ(other.parFileName, Path("p.par"));
  EXPECT_EQ(next.EdParamFile->text().toStdString(), Path("p.par"));
  // A parameter file that has gone is not made anew: it is dropped with a word.
  std::remove(Path("p.par").c_str());
  // Emptied so that the check below can tell a refused entry from one that was chosen again.
  other.parFileName.clear();
  next.FillRecentMenu();
  next.MIRecent->actions()[1]->trigger();
  EXPECT_EQ(otherDialogs.texts(),
            std::vector<std::string>{"The file " + Path("p.par") + " no longer exists."});
  EXPECT_TRUE(other.parFileName.empty());
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Path("p.par"))));
  EXPECT_EQ(entries(next).front(), Path("d.drr"));
}

TEST_F(MainWindowTest, SaveReloadAndNormalRun) {
  dialogs.clear();
  // No parameter file has been chosen at this point, so the reload has nothing to read and must
  // say so.
  w.BtnReloadClick();
  EXPECT_EQ(dialogs.texts(),
            std::vector<std::string>{"Invalid parameter file. No values reloaded."});
  ReadyFiles();
  // Set by hand to show that saving parameters makes earlier output unavailable, since it no
  // longer belongs to the saved values.
  session.OutputAvailable = true;
  session.md.par[2].value = 1234;
  w.MISaveClick();
  EXPECT_FALSE(session.OutputAvailable);
  EXPECT_FALSE(session.ParamsChanged);
  // 1234 is stored in exponent form, so its digits appear as 1.234.
  EXPECT_NE(ReadAll(Path("p.par")).find("1.234"), std::string::npos);
  session.options.current.NormalRun = false;
  session.options.current.RunToSS = true;
  // The options were changed directly in the session, so the options form and then the main window
  // are refreshed by hand before the menu marks are checked.
  w.FmOptions->UpdateFmRunOptions();
  w.UpdateFmShellMain();
  EXPECT_TRUE(w.MISpecialRun->isChecked());
  w.MINormalRunClick();
  EXPECT_TRUE(session.options.current.NormalRun);
  // Going back to a normal run also clears the special option itself, not just the mark in the
  // menu.
  EXPECT_FALSE(session.options.current.RunToSS);
  EXPECT_TRUE(w.MINormalRun->isChecked());
}

TEST_F(MainWindowTest, DriverEditorChoosesThroughTheMainWindowAndClearsItsMarks) {
  ReadyFiles();
  session.OutputAvailable = true;
  std::ofstream(Path("other.drr")) << "Time, a, b, \nday, x, y, \n5, 6, 7\n";
  dialogs.fileAnswers = {Path("other.drr")};
  // The editor is modal, so its whole use is scripted here before MIDriversClick opens it.
  WhenModal([this](QWidget* m) {
    EXPECT_EQ(m, w.FmNote);
    w.FmNote->memo->appendPlainText("typed");
    w.FmNote->BtnChooseClick();  // refills without asking
    // The typed line would have been the last one; finding the new file's only data row there
    // shows that the text was replaced, not added to.
    EXPECT_EQ(w.FmNote->memo->toPlainText().split('\n').last(), "5, 6, 7");
    w.FmNote->BtnCloseClick();
  });
  w.MIDriversClick();
  EXPECT_EQ(session.drvFileName, Path("other.drr"));
  EXPECT_EQ(w.EdDriverFile->text().toStdString(), Path("other.drr"));
  EXPECT_TRUE(dialogs.messages.empty());
  // Another driver file makes the earlier output unavailable, even though it was chosen from
  // within the editor.
  EXPECT_FALSE(session.OutputAvailable);
}

TEST_F(MainWindowTest, ParametersCommandStartsAtTheStartTime) {
  session.times.PresentTime = 7;
  Type(w.EdStartTime, "3", &TFmNuvMain::EdStartTimeExit);
  // Set up before the command, which opens a modal window. It is closed as rejected, so the
  // present time of 3 comes from opening it and not from accepting anything.
  CloseModal(QDialog::Rejected);
  w.MIParametersClick();
  EXPECT_EQ(session.times.PresentTime, 3);
}

// The same fixture with the compact shell, for behaviour that differs from the full one. The
// window is built for this variant from the start, as the choice is passed down through the
// constructors.
class Nuv2005dMainWindowTest : public MainWindowTest {
 protected:
  Nuv2005dMainWindowTest() : MainWindowTest(CompactShell()) {}
};

TEST_F(Nuv2005dMainWindowTest, ParametersCommandKeepsThePresentTime) {
  session.times.PresentTime = 7;
  Type(w.EdStartTime, "3", &TFmNuvMain::EdStartTimeExit);
  CloseModal(QDialog::Rejected);
  w.MIParametersClick();
  // The same steps as in the full shell's test, where the time becomes 3; here the 7 must survive
  // both the new start time and the command.
  EXPECT_EQ(session.times.PresentTime, 7);
  // The full shell keeps its error window on top of others, the compact one does not.
  EXPECT_FALSE(w.FmTrouble->windowFlags() & Qt::WindowStaysOnTopHint);
}

}  // namespace
}  // namespace nuv::testing
