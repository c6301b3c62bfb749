#include "frontend.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "data.h"
#include "display.h"
#include "experimentwindow.h"
#include "manual.h"
#include "note.h"
#include "numfmt.h"
#include "optionchecks.h"
#include "params.h"
#include "progressbar.h"
#include "recentfiles.h"
#include "reloaddlg.h"
#include "runcontroller.h"
#include "sinks.h"
#include "runthread.h"
#include "screenfit.h"
#include "stepchecks.h"
#include "windowsession.h"
#include "trouble.h"
#include "uidialogs.h"
#include "viewutil.h"

namespace nuv {

namespace {

inline constexpr const char* kNoParamFileToReload = "Invalid parameter file. No values reloaded.";
inline constexpr const char* kSaveBeforeExit = "Save parameter file before exiting?";

// The window's background: the gradient panel.
class GradientPanel : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(255, 255, 255));
    g.setColorAt(1, QColor(160, 190, 225));
    p.fillRect(rect(), g);
  }
};

}  // namespace

// A time as the present-time box shows it: every digit of a whole time of a
// long run (263830, not 2.6383E5), and no rounding noise of summed steps.
static std::string TimeText(double t) { return FloatToStr(t, 10); }

bool FileExists(const std::string& name) { return QFileInfo::exists(Q(name)); }

// The run's reports, made on the run's thread: progress goes to the progress
// window on the window's thread (once for every new position), and the
// progress window's Cancel is read from the session's mark.
class WindowRun : public RunReporter {
 public:
  explicit WindowRun(TFmProgress& progress) : progress_(progress) {}
  void Progress(Session&, int percent) override {
    if (percent == shown_) return;
    shown_ = percent;
    TFmProgress* p = &progress_;
    QMetaObject::invokeMethod(p, [p, percent] { p->SetPosition(percent); }, Qt::QueuedConnection);
  }
  bool CancelRequested(Session& s) override { return s.CancelRun; }

 private:
  TFmProgress& progress_;
  int shown_ = -1;
};

TFmShellMain::TFmShellMain(WindowSession& s, UiDialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), s_(s), d_(dialogs) {
  setObjectName("FmShellMain");
  s_.dialogs = &d_;
  d_.SetParent(this);
  background = new GradientPanel(this);
  background->setFocusPolicy(Qt::ClickFocus);
  setCentralWidget(background);
  outer_ = new QVBoxLayout(background);
  recent_ = std::make_unique<TRecentFiles>(s_.program.name);
  KeepWindowsOnScreen();
}

TFmShellMain::~TFmShellMain() {
  // The progress window has no parent: it goes with the main window.
  delete FmProgress;
}

QGridLayout* TFmShellMain::BuildControls(int maxDigits, const char* startText) {
  auto* g = new QGridLayout;
  outer_->addLayout(g);

  auto fileRow = [&](int row, const char* caption, TClickLabel*& lbl, QLineEdit*& ed) {
    lbl = new TClickLabel(caption);
    lbl->setCursor(Qt::PointingHandCursor);
    ed = new QLineEdit;
    ed->setMinimumWidth(320);
    lbl->setBuddy(ed);
    g->addWidget(lbl, row, 0);
    g->addWidget(ed, row, 1, 1, 3);
  };
  fileRow(0, "&Parameter File", LblParamFile, EdParamFile);
  fileRow(1, "&Driver File", LblDriverFile, EdDriverFile);
  fileRow(2, "O&utput File", LblOutputFile, EdOutputFile);

  // Digits only, up to `maxDigits` of them.
  auto* digits = new QRegularExpressionValidator(
      QRegularExpression(QString("[0-9]{0,%1}").arg(maxDigits)), this);
  auto timeBox = [&](const char* text) {
    auto* e = new QLineEdit(text);
    e->setMaxLength(maxDigits);
    e->setValidator(digits);
    e->setMaximumWidth(90);
    return e;
  };
  EdStartTime = timeBox(startText);
  EdStopTime = timeBox("2");
  EdPresentTime = new QLineEdit("0");
  EdPresentTime->setReadOnly(true);
  EdPresentTime->setMaximumWidth(90);
  StartLabel = new QLabel("&Start Time");
  StartLabel->setBuddy(EdStartTime);
  StopLabel = new QLabel("S&top Time");
  StopLabel->setBuddy(EdStopTime);
  PresentLabel = new QLabel("Present Time");
  g->addWidget(StartLabel, 3, 0);
  g->addWidget(EdStartTime, 3, 1);
  g->addWidget(StopLabel, 4, 0);
  g->addWidget(EdStopTime, 4, 1);
  BtnRun = new QPushButton("&Run");
  BtnRun->setEnabled(false);
  BtnReload = new QPushButton("Re&load");
  g->addWidget(BtnRun, 3, 3);
  g->addWidget(BtnReload, 4, 3);

  connect(LblParamFile, &TClickLabel::clicked, this, [this] { ChooseParamFile(From::Dialog); });
  connect(LblDriverFile, &TClickLabel::clicked, this, [this] { ChooseDriverFile(From::Dialog); });
  connect(LblOutputFile, &TClickLabel::clicked, this, [this] { ChooseOutputFile(From::Dialog); });
  connect(EdParamFile, &QLineEdit::editingFinished, this, [this] { ChooseParamFile(From::Box); });
  connect(EdDriverFile, &QLineEdit::editingFinished, this, [this] { ChooseDriverFile(From::Box); });
  connect(EdOutputFile, &QLineEdit::editingFinished, this, [this] { ChooseOutputFile(From::Box); });
  connect(BtnRun, &QPushButton::clicked, this, [this] { BtnRunClick(); });
  connect(BtnReload, &QPushButton::clicked, this, [this] { BtnReloadClick(); });
  return g;
}

QAction* TFmShellMain::AddItem(QMenu* menu, const char* text, std::function<void()> handler) {
  QAction* a = menu->addAction(text);
  connect(a, &QAction::triggered, this, std::move(handler));
  return a;
}

void TFmShellMain::BuildFilesAndEditMenus(const FileMenuCaptions& c) {
  QMenuBar* mb = menuBar();
  MIFiles = mb->addMenu("&Files");
  QMenu* par = MIFiles->addMenu("&Parameter File");
  MIParamOpen = AddItem(par, c.open, [this] { ChooseParamFile(From::Dialog); });
  MISave = AddItem(par, "&Save...", [this] { MISaveClick(); });
  MISave->setEnabled(false);
  MISaveAs = AddItem(par, "Save &As", [this] { MISaveAsClick(); });
  QMenu* drv = MIFiles->addMenu("&Driver File");
  MIDriverOpen = AddItem(drv, c.open, [this] { ChooseDriverFile(From::Dialog); });
  MIDriverEdit = AddItem(drv, "&Edit...", [this] { MIDriversClick(); });
  MIOutputFile = AddItem(MIFiles, c.outputFile, [this] { ChooseOutputFile(From::Dialog); });
  MIRecent = MIFiles->addMenu("&Recent Files");
  connect(MIRecent, &QMenu::aboutToShow, this, [this] { FillRecentMenu(); });
  MIExit = AddItem(MIFiles, "E&xit", [this] { MIExitClick(); });

  MIEdit = mb->addMenu("&Edit");
  MIParameters = AddItem(MIEdit, c.parameters, [this] { MIParametersClick(); });
  MIStateVariables = AddItem(MIEdit, c.states, [this] { MIStateVariablesClick(); });
  MIDrivers = AddItem(MIEdit, c.drivers, [this] { MIDriversClick(); });
}

void TFmShellMain::BuildWindows(bool older) {
  // Created once, in the program's order; hidden between uses.
  FmStates = new TFmStates(s_, d_, this);
  DlgReload = new TDlgReload(s_, d_, this);
  FmParameter = new TFmParameter(s_, d_, FmStates, this);
  FmNote = new TFmNote(s_, d_, this);
  FmNote->chooseDriverFile = [this] { ChooseDriverFile(From::Dialog); };
  FmDisplay = new TDataForm(s_, d_, this);
  ConnectFitResults();
  FmDisplay->rerun = [this] {
    // Unsaved edits the user chose to keep are not read over from the file.
    DlgReload->CbParameters->setChecked(FmDisplay->ReloadParamsChecked() && !FmDisplay->RerunKeepsEdits);
    DlgReload->CbStates->setChecked(FmDisplay->ReloadStatesChecked());
    Guarded(d_, [&] { DlgReload->Reload(); });
    DlgReload->CbParameters->setChecked(FmDisplay->ReloadParamsChecked());
    BtnRunClick();
  };
  FmDisplay->reloadParamsClicked = [this](bool on) { DlgReload->CbParameters->setChecked(on); };
  FmDisplay->reloadStatesClicked = [this](bool on) { DlgReload->CbStates->setChecked(on); };
  DlgReload->parametersClicked = [this](bool on) {
    FmDisplay->SetReloadChoice(on, FmDisplay->ReloadStatesChecked());
  };
  DlgReload->statesClicked = [this](bool on) {
    FmDisplay->SetReloadChoice(FmDisplay->ReloadParamsChecked(), on);
  };
  FmDisplay->chooseFile = [this] {
    std::string name = FmDisplay->DisplayFile;
    if (d_.OpenFile(OpenOutputFileSetup(), name)) {
      FmDisplay->DisplayFile = name;
      FmDisplay->ReloadPending = true;
    }
  };
  FmDisplay->raiseErrorWindow = [this] {
    if (FmTrouble->isVisible()) FmTrouble->raise();
  };
  FmTrouble = new TFmTrouble(d_, s_.variant.topmostErrorWindow, this, older);
  FmProgress = new TFmProgress(d_, this);
  FmProgress->abort = [this] { AbortRun(); };
}

// ---------------------------------------------------------------------------
// Refresh.

void TFmShellMain::UpdateFmShellMain() {
  if (!s_.ReadyToRun) {
    EdParamFile->setText(Q(s_.parFileName));
    if (!s_.parFileName.empty()) MISave->setEnabled(true);
    if (!s_.drvFileName.empty()) EdDriverFile->setText(Q(s_.drvFileName));
    if (!s_.outFileName.empty()) EdOutputFile->setText(Q(s_.outFileName));
    if (!EdParamFile->text().isEmpty() && !EdDriverFile->text().isEmpty() &&
        !EdOutputFile->text().isEmpty() && s_.times.StopTime > s_.times.StartTime) {
      s_.ReadyToRun = true;
      BtnRun->setEnabled(true);  // never disabled again
    }
  }
  MIChart->setEnabled(s_.OutputAvailable);
  MITable->setEnabled(s_.OutputAvailable);
  if (s_.OutputAvailable) {
    s_.drivers.ResetReader();
  } else {
    // The box may show the time the calibration works at (Calculate -> "&At Time").
    EdPresentTime->setText(s_.variant.presentTimeIsCalibrationTime
                               ? Q(TimeText(s_.times.PresentTime))
                               : QString("0"));
  }
  if (focusWidget() == EdParamFile && EdParamFile->hasFocus()) background->setFocus();
  UpdateFace();
}

void TFmShellMain::Handler(const std::function<void()>& f) { Guarded(d_, f); }

void TFmShellMain::BoxLeave(const std::function<void()>& f) {
  // Leaving a box can be reported again while one of its message boxes has
  // the focus; the handler runs once.
  if (inBoxLeave_) return;
  inBoxLeave_ = true;
  struct Reset {
    bool& b;
    ~Reset() { b = false; }
  } reset{inBoxLeave_};
  Guarded(d_, f);
}

// ---------------------------------------------------------------------------
// File choices.

void TFmShellMain::ChooseParamFile(From from) {
  auto choose = [&] {
    std::string name = s_.parFileName;
    if (from == From::Box) name = S(EdParamFile->text());
    else d_.OpenFile(OpenParamFileSetup(), name);
    TakeParamFile(name);
  };
  if (from == From::Box) BoxLeave(choose);
  else Handler(choose);
}

void TFmShellMain::TakeParamFile(const std::string& chosen) {
  const std::string old = s_.parFileName;
  std::string name = chosen;
  std::string failure;
  if (name != old && !name.empty()) {
    try {
      if (FileExists(name)) {
        name = ReadExistingParamFile(name, old);
      } else {
        s_.WriteParams(name);
        s_.ParamsChanged = false;
        s_.NewParamFile = true;
      }
    } catch (const std::exception& e) {
      name = old;
      failure = e.what();
    }
  }
  s_.parFileName = name;
  EdParamFile->setText(Q(name));
  if (name != old) {
    s_.OutputAvailable = false;
    s_.ReadyToRun = false;
    recent_->Add(TRecentFiles::Parameter, name);
  }
  UpdateFmShellMain();
  if (!failure.empty()) d_.Error(failure);
}

void TFmShellMain::ChooseDriverFile(From from) {
  auto choose = [&] {
    std::string name = s_.drvFileName;
    if (from == From::Box) name = S(EdDriverFile->text());
    else d_.OpenFile(OpenDriverFileSetup(), name);
    TakeDriverFile(name);
  };
  if (from == From::Box) BoxLeave(choose);
  else Handler(choose);
}

void TFmShellMain::TakeDriverFile(const std::string& name) {
  const std::string old = s_.drvFileName;
  if (name != old && !name.empty()) {
    if (FileExists(name)) {
      s_.NewDriverFile = false;
    } else {
      s_.CreateDriverFile(name);  // every driver 0, one row at the present run time
      s_.NewDriverFile = true;
    }
  }
  if (name != old) {
    s_.drvFileName = name;
    s_.ReadyToRun = false;
    s_.OutputAvailable = false;
    recent_->Add(TRecentFiles::Driver, name);
  }
  EdDriverFile->setText(Q(s_.drvFileName));
  UpdateFmShellMain();
}

void TFmShellMain::ChooseOutputFile(From from) {
  auto choose = [&] {
    std::string name = s_.outFileName;
    if (from == From::Box) {
      name = S(EdOutputFile->text());
    } else {
      d_.SaveFile(OutputFileSetup(), name);
    }
    TakeOutputFile(name);
  };
  if (from == From::Box) BoxLeave(choose);
  else Handler(choose);
}

void TFmShellMain::TakeOutputFile(const std::string& chosen) {
  const std::string name = ConfirmOutputFile(chosen);
  if (name != s_.outFileName) {
    s_.outFileName = name;
    s_.OutputAvailable = false;
    s_.ReadyToRun = false;
    // A name is remembered once a file stands under it: a path that cannot be
    // written is not offered again.
    if (FileExists(name)) recent_->Add(TRecentFiles::Output, name);
  }
  EdOutputFile->setText(Q(s_.outFileName));
  UpdateFmShellMain();
}

void TFmShellMain::ChooseFiles(const std::string& par, const std::string& drr,
                               const std::string& out) {
  Guarded(d_, [&] { TakeParamFile(par); });
  Guarded(d_, [&] { TakeDriverFile(drr); });
  Guarded(d_, [&] { TakeOutputFile(out); });
}

void TFmShellMain::FillRecentMenu() {
  MIRecent->clear();
  const struct {
    TRecentFiles::Kind kind;
    const char* title;
  } kinds[] = {{TRecentFiles::Parameter, "Parameter files"},
               {TRecentFiles::Driver, "Driver files"},
               {TRecentFiles::Output, "Output files"}};
  for (const auto& k : kinds) {
    const std::vector<std::string> files = recent_->List(k.kind);
    if (files.empty()) continue;
    MIRecent->addSection(k.title);
    int n = 0;
    for (const std::string& f : files) {
      QString text = Q(f);
      text.replace("&", "&&");
      QAction* a = MIRecent->addAction("&" + QString::number(++n) + " " + text);
      a->setData(Q(f));
      const TRecentFiles::Kind kind = k.kind;
      connect(a, &QAction::triggered, this, [this, kind, f] { OpenRecent(kind, f); });
    }
  }
  if (MIRecent->isEmpty()) MIRecent->addAction("(none)")->setEnabled(false);
}

void TFmShellMain::OpenRecent(TRecentFiles::Kind kind, const std::string& name) {
  Handler([&] {
    // A parameter or driver file that has gone would be made anew with the
    // current values: say so and forget it instead.
    if (kind != TRecentFiles::Output && !FileExists(name)) {
      recent_->Remove(kind, name);
      d_.Warning("The file " + name + " no longer exists.");
      return;
    }
    switch (kind) {
      case TRecentFiles::Parameter: TakeParamFile(name); break;
      case TRecentFiles::Driver: TakeDriverFile(name); break;
      case TRecentFiles::Output: TakeOutputFile(name); break;
    }
  });
}

// ---------------------------------------------------------------------------
// Files menu.

void TFmShellMain::MISaveClick() {
  Handler([&] {
    s_.WriteParams(s_.parFileName);
    s_.ParamsChanged = false;
    s_.OutputAvailable = false;
    s_.NewParamFile = false;
    UpdateFmShellMain();
    QApplication::beep();
  });
}

void TFmShellMain::MISaveAsClick() {
  Handler([&] {
    std::string name = s_.parFileName;
    if (!d_.SaveFile(SaveParamFileSetup(), name)) return;
    // The name changes once the file is written, so a failed write leaves the
    // previous file in use.
    s_.WriteParams(name);
    s_.ParamsChanged = false;
    s_.parFileName = name;
    recent_->Add(TRecentFiles::Parameter, name);
    s_.NewParamFile = false;
    s_.ReadyToRun = false;
    s_.OutputAvailable = false;
    UpdateFmShellMain();
  });
}

bool TFmShellMain::MayExit() {
  if (!s_.ParamsChanged) return true;
  const Answer a = d_.Message(kSaveBeforeExit, MsgType::Confirmation, MsgButtons::YesNoCancel);
  if (a == Answer::Cancel) return false;
  if (a == Answer::Yes) {
    std::string name = s_.parFileName;
    if (!d_.SaveFile(SaveParamFileSetup(), name)) return false;
    s_.WriteParams(name);
    s_.ParamsChanged = false;
    s_.parFileName = name;
  }
  return true;
}

void TFmShellMain::MIExitClick() {
  Handler([&] {
    if (!MayExit()) return;
    exitAsked_ = true;
    close();
    exitAsked_ = false;
  });
}

void TFmShellMain::BtnReloadClick() {
  Handler([&] {
    if (s_.parFileName.empty()) {
      d_.Warning(kNoParamFileToReload);
      return;
    }
    if (DlgReload->exec() == QDialog::Accepted) {
      s_.OutputAvailable = false;
      UpdateFmShellMain();
    }
  });
}

// ---------------------------------------------------------------------------
// Help menu.

void TFmShellMain::AddManualItem(QMenu* help) {
  MIManual = AddItem(help, "&User Manual", [this] { MIManualClick(); });
  MIManual->setShortcut(QKeySequence::HelpContents);
}

void TFmShellMain::MIManualClick() {
  Handler([&] {
    const std::string page = FindManual(S(QCoreApplication::applicationDirPath()));
    if (page.empty()) {
      std::string where;
      for (const std::string& f : ManualFolders(S(QCoreApplication::applicationDirPath())))
        where += "\n" + f;
      d_.Error("The user manual (README.md) was not found in:" + where);
      return;
    }
    if (!FmManual) FmManual = new TFmManual(this);
    if (!FmManual->Open(page)) {
      d_.Error("Cannot read the user manual " + page);
      return;
    }
    FmManual->show();
    FmManual->raise();
  });
}

// ---------------------------------------------------------------------------
// Edit menu.

void TFmShellMain::MIParametersClick() {
  Handler([&] {
    if (s_.variant.parameterEditorAtStartTime) s_.times.PresentTime = s_.times.StartTime;
    if (FmParameter->Execute() == QDialog::Accepted) {
      s_.OutputAvailable = false;
      UpdateFmShellMain();
    }
  });
}

void TFmShellMain::MIStateVariablesClick() {
  Handler([&] {
    FmStates->ShowStates();
    UpdateFmShellMain();
  });
}

void TFmShellMain::MIDriversClick() {
  Handler([&] {
    if (FmNote->Execute() == QDialog::Accepted) {
      s_.OutputAvailable = false;
      s_.ReadyToRun = false;
      UpdateFmShellMain();
    }
  });
}


// ---------------------------------------------------------------------------
// Output menu.

void TFmShellMain::ShowDisplay(bool tableMode) {
  FmDisplay->TableMode = tableMode;
  FmDisplay->ShowModal(tableMode);
}

void TFmShellMain::MIChartClick() {
  Handler([&] { ShowDisplay(false); });
}

void TFmShellMain::MITableClick() {
  Handler([&] { ShowDisplay(true); });
}

void TFmShellMain::MIFromFileClick() {
  Handler([&] {
    std::string name = s_.outFileName;
    if (!FmDisplay->DisplayFile.empty()) name = FmDisplay->DisplayFile;
    if (!d_.OpenFile(OpenOutputFileSetup(), name)) return;
    if (!name.empty()) FmDisplay->DisplayFile = name;
    FmDisplay->ReloadPending = true;
    s_.OutputAvailable = true;
    UpdateFmShellMain();
  });
}

// ---------------------------------------------------------------------------
// Runs.

void TFmShellMain::BtnRunClick() {
  if (running_) return;
  try {
    // The checks the command line makes before a run: a run of no length, or a
    // special run whose period is zero, is refused before it starts.
    CheckRunTimes(s_.times.StartTime, s_.times.StopTime);
    if (s_.times.StopTime == s_.times.StartTime)
      throw ERunTimeError("Stop Time " + FloatToStr(s_.times.StopTime) + " equals Start Time " +
                          FloatToStr(s_.times.StartTime) + ". Please enter a later Stop Time.");
    if (s_.variant.specialRuns) CheckSpecialRunPeriods(s_.options.current);
  } catch (const std::exception& e) {
    d_.Error(e.what());
    return;
  }
  running_ = true;
  s_.CancelRun = false;
  RunResult result;
  try {
    RunStarting();
    WindowRun reporter(*FmProgress);
    const uint64_t seed = runSeed ? runSeed() : ClockSeed();
    if (RunsOnWorkerThread()) {
      // The core's own messages are shown by this thread while the run waits.
      WindowThreadDialogs dialogs(d_);
      s_.dialogs = &dialogs;
      RunOnWorkerThread([&] { result = MakeFileRun(s_, &reporter, seed); });
      s_.dialogs = &d_;
    } else {
      result = MakeFileRun(s_, &reporter, seed);
    }
    // A run that ended, well or not, has an output to show (RunEnded takes it
    // back when no row came).
    s_.OutputAvailable = true;
  } catch (const std::exception& e) {
    s_.dialogs = &d_;
    result.ok = false;
    result.message = e.what();
  }
  // A Cancel pressed after the run's last step must not stop the next run.
  s_.CancelRun = false;
  RunEnded(result);
}

void TFmShellMain::RunEnded(const RunResult& result) {
  // A run that failed before writing a row leaves nothing to show.
  if (!result.ok && result.rows == 0) s_.OutputAvailable = false;
  // The warning of a driver file that ended before the run did, and the
  // failure, as the command line words them, while the driver file still knows
  // where it ended (the refresh below rewinds it).
  const std::string shown = RunEndMessage(s_, result);
  if (result.rows > 0 && FileExists(s_.outFileName)) recent_->Add(TRecentFiles::Output, s_.outFileName);
  std::string ownFailure;
  try {
    FmDisplay->RunEnded(s_.outFileName);
    UpdateFmShellMain();
  } catch (const std::exception& e) {
    ownFailure = e.what();
  }
  setEnabled(true);
  EdPresentTime->setText(Q(TimeText(s_.times.RunTime)));
  FmProgress->hide();
  running_ = false;
  // The message comes before the automatic chart, which would hide it until
  // it is closed.
  if (!shown.empty()) FmTrouble->ShowError(Q(shown));
  if (!ownFailure.empty()) d_.Error(ownFailure);
  if (s_.OutputAvailable && FmDisplay->ChartAfterRunDue())
    Guarded(d_, [&] { ShowDisplay(false); });
}

void TFmShellMain::AbortRun() {
  if (!running_) return;
  s_.CancelRun = true;
  FmDisplay->ChartAfterRun = false;
}

void TFmShellMain::closeEvent(QCloseEvent* e) {
  // A run under way is ended by its Cancel button, not by closing the window.
  if (running_) {
    e->ignore();
    return;
  }
  // An experiment's runs stop first (the window asks).
  for (TFmExperiment* w : findChildren<TFmExperiment*>())
    if (w->running() && !w->close()) {
      e->ignore();
      return;
    }
  // Closed from the title bar or the keyboard: the same question as Exit, and
  // a save that fails keeps the window open with the edits.
  bool may = exitAsked_;
  if (!may) Handler([&] { may = MayExit(); });
  if (!may) {
    e->ignore();
    return;
  }
  e->accept();
  if (FmStates->isVisible()) FmStates->hide();
  emit closed();
}

}  // namespace nuv
