#include "frontend.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <initializer_list>
#include <optional>
#include <vector>

#include "aboutbox.h"
#include "calculate.h"
#include "data.h"
#include "filedialogs.h"
#include "note.h"
#include "numfmt.h"
#include "options.h"
#include "params.h"
#include "progressbar.h"
#include "reloaddlg.h"
#include "runcontroller.h"
#include "session.h"
#include "speciespanel.h"
#include "speciesprompts.h"
#include "speciessetup.h"
#include "trouble.h"
#include "uidialogs.h"
#include "viewutil.h"
#ifdef NUV_HAVE_DISPLAY
#include "display.h"
#endif

namespace nuv {

namespace {

inline constexpr const char* kNoParamFileToReload = "Invalid parameter file. No values reloaded.";
inline constexpr const char* kSaveBeforeExit = "Save parameter file before exiting?";

bool FileExists(const std::string& name) { return QFileInfo::exists(Q(name)); }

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

void TFileLabel::mouseReleaseEvent(QMouseEvent* e) {
  QLabel::mouseReleaseEvent(e);
  if (e->button() == Qt::LeftButton) emit clicked();
}

// The run's reports: progress window and disabled windows while it runs, the
// end steps of the window afterwards.
class WindowRun : public RunObserver {
 public:
  explicit WindowRun(TFmShellMain& w) : w_(w) {}
  void RunStarting(Session&) override { w_.RunStarting(); }
  void Progress(Session&, int percent) override {
    w_.FmProgress->SetPosition(percent);
    // Pending window messages: the progress window's Cancel can act here.
    QCoreApplication::processEvents();
  }
  void RunEnded(Session&, const std::string& failure, bool) override { w_.RunEnded(failure); }

 private:
  TFmShellMain& w_;
};

TFmShellMain::TFmShellMain(Session& s, UiDialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), s_(s), d_(dialogs) {
  setObjectName("FmShellMain");
  s_.dialogs = &d_;
  d_.SetParent(this);
  species_ = s_.variant.species();
  // The multi-species program sets no title of its own: it carries the
  // executable's, and the title "modelbatch" selects batch mode.
  if (species_)
    batch_ = IsBatchTitle(ApplicationTitle(S(QCoreApplication::arguments().value(0))));
  else
    QCoreApplication::setApplicationName("Vantor");
  BuildControls();
  if (species_) BuildSpeciesMenu();
  else BuildMenu();
  // Times from the boxes; then the model's tables.
  s_.times.StartTime = EdStartTime->text().toDouble();
  s_.times.StopTime = EdStopTime->text().toDouble();
  s_.times.PresentTime = s_.times.StartTime;
  if (species_) {
    s_.TimeStep() = 1;
    s_.times.PresentTime = 0;
    s_.model->SetSpeciesCount(1);
  }
  s_.Define();
  if (!species_) QCoreApplication::setApplicationName(Q(s_.md.ModelDef.modelname));
  setWindowTitle(Q(s_.md.ModelDef.modelname));
  BuildWindows();
  UpdateFmShellMain();
}

TFmShellMain::~TFmShellMain() {
  // The progress window has no parent: it goes with the main window.
  delete FmProgress;
}

bool TFmShellMain::hasDisplay() const { return FmDisplay != nullptr; }

void TFmShellMain::BuildControls() {
  background = new GradientPanel(this);
  background->setFocusPolicy(Qt::ClickFocus);
  setCentralWidget(background);
  auto* outer = new QVBoxLayout(background);
  if (species_) {
    // The first face: the welcome text and the species-count box.
    PnSpecies = new TSpeciesPanel(s_, d_, background);
    PnSpecies->chosen = [this](int n) { SpeciesChosen(n); };
    outer->addWidget(PnSpecies);
  }
  auto* g = new QGridLayout;
  outer->addLayout(g);

  auto fileRow = [&](int row, const char* caption, TFileLabel*& lbl, QLineEdit*& ed) {
    lbl = new TFileLabel(caption);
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

  // Up to seven digits, five in the multi-species program.
  const int maxDigits = species_ ? 5 : 7;
  auto* digits = new QRegularExpressionValidator(
      QRegularExpression(QString("[0-9]{0,%1}").arg(maxDigits)), this);
  auto timeBox = [&](const char* text) {
    auto* e = new QLineEdit(text);
    e->setMaxLength(maxDigits);
    e->setValidator(digits);
    e->setMaximumWidth(90);
    return e;
  };
  EdStartTime = timeBox(species_ ? "0" : "1");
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
  int presentRow = 5;
  if (species_) {
    // The integrator's time step: five free characters.
    METimeStep = new QLineEdit("1");
    METimeStep->setObjectName("METimeStep");
    METimeStep->setMaxLength(5);
    METimeStep->setMaximumWidth(90);
    StepLabel = new QLabel("Ti&me Step");
    StepLabel->setBuddy(METimeStep);
    g->addWidget(StepLabel, 5, 0);
    g->addWidget(METimeStep, 5, 1);
    presentRow = 6;
  }
  g->addWidget(PresentLabel, presentRow, 0);
  g->addWidget(EdPresentTime, presentRow, 1);
  BtnRun = new QPushButton("&Run");
  BtnRun->setEnabled(false);
  BtnReload = new QPushButton("Re&load");
  g->addWidget(BtnRun, 3, 3);
  g->addWidget(BtnReload, 4, 3);

  if (!species_) {
    // The multi-species program's welcome controls: present, hidden, without effect.
    for (const char* t : {kWelcomeText, kDirectionsText, kNumSpeciesLabel, kMaxSpeciesLabel}) {
      auto* l = new QLabel(t, background);
      l->hide();
    }
    auto* species = new QLineEdit(background);
    species->setObjectName("EdSpecies");
    species->hide();
  }

  connect(LblParamFile, &TFileLabel::clicked, this, [this] { ChooseParamFile(From::Dialog); });
  connect(LblDriverFile, &TFileLabel::clicked, this, [this] { ChooseDriverFile(From::Dialog); });
  connect(LblOutputFile, &TFileLabel::clicked, this, [this] { ChooseOutputFile(From::Dialog); });
  connect(EdParamFile, &QLineEdit::editingFinished, this, [this] { ChooseParamFile(From::Box); });
  connect(EdDriverFile, &QLineEdit::editingFinished, this, [this] { ChooseDriverFile(From::Box); });
  connect(EdOutputFile, &QLineEdit::editingFinished, this, [this] { ChooseOutputFile(From::Box); });
  if (species_) {
    connect(EdStartTime, &QLineEdit::textEdited, this, [this] { MEStartTimeChange(); });
    connect(EdStopTime, &QLineEdit::textEdited, this, [this] { MEStopTimeChange(); });
    connect(METimeStep, &QLineEdit::textEdited, this, [this] { METimeStepChange(); });
  } else {
    connect(EdStartTime, &QLineEdit::editingFinished, this, [this] { EdStartTimeExit(); });
    connect(EdStopTime, &QLineEdit::editingFinished, this, [this] { EdStopTimeExit(); });
  }
  connect(BtnRun, &QPushButton::clicked, this, [this] { BtnRunClick(); });
  connect(BtnReload, &QPushButton::clicked, this, [this] { BtnReloadClick(); });
  if (species_) {
    setFixedSize(sizeHint().expandedTo(QSize(600, 400)));
    // The file and time controls appear once the number of species is entered.
    for (QWidget* w : std::initializer_list<QWidget*>{
             LblParamFile, EdParamFile, LblDriverFile, EdDriverFile, LblOutputFile, EdOutputFile,
             StartLabel, EdStartTime, StopLabel, EdStopTime, StepLabel, METimeStep, BtnRun,
             PresentLabel, EdPresentTime, BtnReload})
      w->hide();
  } else {
    setFixedSize(sizeHint().expandedTo(QSize(560, 260)));
  }
}

void TFmShellMain::BuildMenu() {
  QMenuBar* mb = menuBar();
  auto act = [this](QMenu* m, const char* text, void (TFmShellMain::*slot)()) {
    QAction* a = m->addAction(text);
    connect(a, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
    return a;
  };
  QMenu* files = mb->addMenu("&Files");
  QMenu* par = files->addMenu("&Parameter File");
  MIParamOpen = par->addAction("&Open...");
  connect(MIParamOpen, &QAction::triggered, this, [this] { ChooseParamFile(From::Dialog); });
  MISave = act(par, "&Save...", &TFmShellMain::MISaveClick);
  MISave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  MISave->setEnabled(false);
  MISaveAs = act(par, "Save &As", &TFmShellMain::MISaveAsClick);
  QMenu* drv = files->addMenu("&Driver File");
  MIDriverOpen = drv->addAction("&Open...");
  connect(MIDriverOpen, &QAction::triggered, this, [this] { ChooseDriverFile(From::Dialog); });
  MIDriverEdit = act(drv, "&Edit...", &TFmShellMain::MIDriversClick);
  MIOutputFile = files->addAction("&Output File...");
  connect(MIOutputFile, &QAction::triggered, this, [this] { ChooseOutputFile(From::Dialog); });
  MIExit = act(files, "E&xit", &TFmShellMain::MIExitClick);

  QMenu* edit = mb->addMenu("&Edit");
  MIParameters = act(edit, "&Parameters...", &TFmShellMain::MIParametersClick);
  MIStateVariables = act(edit, "&State Variables...", &TFmShellMain::MIStateVariablesClick);
  MIDrivers = act(edit, "&Drivers...", &TFmShellMain::MIDriversClick);

  MICalculate = mb->addMenu("&Calculate");
  MICalculate->addAction("&At Time...");
  MICalculate->addAction("&Steady State...");
  MICalculate->setEnabled(false);
  MICalculate->menuAction()->setEnabled(false);

  QMenu* opt = mb->addMenu("O&ptions");
  MITimeSteps = act(opt, "&Time Steps", &TFmShellMain::MITimeStepsClick);
  MITimeSteps->setCheckable(true);
  auto* runGroup = new QActionGroup(this);
  MINormalRun = act(opt, "&Normal Run", &TFmShellMain::MINormalRunClick);
  MISpecialRun = act(opt, "&Special Run ...", &TFmShellMain::MISpecialRunClick);
  for (QAction* a : {MINormalRun, MISpecialRun}) {
    a->setCheckable(true);
    runGroup->addAction(a);
  }
  MINormalRun->setChecked(true);
  MIOutputOptions = act(opt, "&Output Options ...", &TFmShellMain::MIOutputOptionsClick);
  MIOutputOptions->setCheckable(true);

  QMenu* out = mb->addMenu("&Output");
  MIChart = act(out, "C&hart", &TFmShellMain::MIChartClick);
  MITable = act(out, "Ta&ble", &TFmShellMain::MITableClick);
  MIChart->setEnabled(false);
  MITable->setEnabled(false);
  MIFromFile = act(out, "From &File...", &TFmShellMain::MIFromFileClick);
  MIAutoChart = act(out, "&AutoChart", &TFmShellMain::MIAutoChartClick);
  MIAutoChart->setCheckable(true);
  const char* hint = "Check this to automatically show the chart after a run";
  MIAutoChart->setStatusTip(hint);
  MIAutoChart->setToolTip(hint);
  out->setToolTipsVisible(true);

  QMenu* help = mb->addMenu("&Help");
  MIAbout = act(help, "&About", &TFmShellMain::MIAboutClick);
}

void TFmShellMain::BuildSpeciesMenu() {
  QMenuBar* mb = menuBar();
  auto act = [this](QMenu* m, const char* text, void (TFmShellMain::*slot)()) {
    QAction* a = m->addAction(text);
    connect(a, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
    return a;
  };
  MIFiles = mb->addMenu("&Files");
  QMenu* par = MIFiles->addMenu("&Parameter File");
  MIParamOpen = par->addAction("&Choose...");
  connect(MIParamOpen, &QAction::triggered, this, [this] { ChooseParamFile(From::Dialog); });
  MISave = act(par, "&Save...", &TFmShellMain::MISaveClick);
  MISave->setEnabled(false);
  MISaveAs = act(par, "Save &As", &TFmShellMain::MISaveAsClick);
  QMenu* drv = MIFiles->addMenu("&Driver File");
  MIDriverOpen = drv->addAction("&Choose...");
  connect(MIDriverOpen, &QAction::triggered, this, [this] { ChooseDriverFile(From::Dialog); });
  MIDriverEdit = act(drv, "&Edit...", &TFmShellMain::MIDriversClick);
  MIOutputFile = MIFiles->addAction("&Output File");
  connect(MIOutputFile, &QAction::triggered, this, [this] { ChooseOutputFile(From::Dialog); });
  MIExit = act(MIFiles, "E&xit", &TFmShellMain::MIExitClick);

  MIEdit = mb->addMenu("&Edit");
  MIParameters = act(MIEdit, "&Parameters", &TFmShellMain::MIParametersClick);
  MIStateVariables = act(MIEdit, "&State Variables", &TFmShellMain::MIStateVariablesClick);
  MIDrivers = act(MIEdit, "&Drivers", &TFmShellMain::MIDriversClick);

  MICalculate = mb->addMenu("&Calculate");
  MIAtTime = act(MICalculate, "&At Time", &TFmShellMain::MIAtTimeClick);
  MICalcParameters = act(MICalculate, "&Parameters", &TFmShellMain::MICalcParametersClick);
  MICalcStates = MICalculate->addAction("&State Variables");
  MICalcStates->setEnabled(false);

  MIView = mb->addMenu("&View");
  MIChart = act(MIView, "&Chart", &TFmShellMain::MIChartClick);
  MITable = act(MIView, "Ta&ble", &TFmShellMain::MITableClick);
  MIChart->setEnabled(false);
  MITable->setEnabled(false);
  MIFromFile = act(MIView, "From &File", &TFmShellMain::MIFromFileClick);
  MIViewTimeStep = act(MIView, "&Time Step", &TFmShellMain::MIViewTimeStepClick);

  MIAbout = mb->addAction("&About");
  connect(MIAbout, &QAction::triggered, this, [this] { MIAboutClick(); });

  // Until the number of species is entered only "&About" can be used.
  for (QMenu* m : {MIFiles, MIEdit, MICalculate, MIView}) {
    m->setEnabled(false);
    m->menuAction()->setEnabled(false);
  }
}

void TFmShellMain::BuildWindows() {
  // Created once, in the program's order; hidden between uses.
  FmStates = new TFmStates(s_, d_, this);
  if (!species_) {
    FmOptions = new TFmOptions(s_, d_, FmStates, this);
    FmOptions->refreshMain = [this] { UpdateFmShellMain(); };
    FmOptions->setTimeStepsMark = [this](bool on) { MITimeSteps->setChecked(on); };
    FmOptions->setOutputOptionsMark = [this](bool on) { MIOutputOptions->setChecked(on); };
    FmOptions->UpdateFmRunOptions();
  }
  DlgReload = new TDlgReload(s_, d_, this);
  FmParameter = new TFmParameter(s_, d_, FmStates, this);
  FmNote = new TFmNote(s_, d_, this);
  FmNote->chooseDriverFile = [this] { ChooseDriverFile(From::Dialog); };
#ifdef NUV_HAVE_DISPLAY
  FmDisplay = new TDataForm(s_, d_, this);
  FmDisplay->rerun = [this] {
    DlgReload->CbParameters->setChecked(FmDisplay->ReloadParamsChecked());
    DlgReload->CbStates->setChecked(FmDisplay->ReloadStatesChecked());
    Guarded(d_, [&] { DlgReload->Reload(); });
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
#endif
  if (species_) FmSpeciesAbout = new TFmSpeciesAbout(s_.md, this);
  else FmAbout = new TFmAbout(this);
  FmTrouble = new TFmTrouble(d_, s_.variant.newest(), this, species_);
  FmProgress = new TFmProgress(d_, this);
  FmProgress->abort = [this] { AbortRun(); };
  if (species_) {
    FmProgress->RemoveCancel();
    FmCalculate = new TFmCalculate(s_, d_, this);
    // The last output no longer matches the calibrated parameters.
    FmCalculate->calibrated = [this] {
      s_.OutputAvailable = false;
      MIChart->setEnabled(false);
      MITable->setEnabled(false);
    };
  }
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
      s_.options.current.StepCounter = s_.options.defaults.StepCounter;
    }
  }
  if (s_.OutputAvailable) {
    MIChart->setEnabled(hasDisplay());
    MITable->setEnabled(hasDisplay());
    s_.drivers.ResetReader();
  } else {
    MIChart->setEnabled(false);
    MITable->setEnabled(false);
    EdPresentTime->setText("0");
  }
  if (focusWidget() == EdParamFile && EdParamFile->hasFocus()) background->setFocus();
  if (species_) {
    const bool calc = !EdParamFile->text().isEmpty() && !EdDriverFile->text().isEmpty();
    MICalculate->setEnabled(calc);
    MICalculate->menuAction()->setEnabled(calc);
  } else {
    (s_.options.current.NormalRun ? MINormalRun : MISpecialRun)->setChecked(true);
  }
}

template <class F>
void TFmShellMain::Handler(F&& f) {
  Guarded(d_, f);
}

template <class F>
void TFmShellMain::BoxLeave(F&& f) {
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
      if (species_ && FileExists(name)) {
        // No replace question. A file of another version is refused by the
        // reader's own box and the name is cleared; a file for another number
        // of species fails part way, and the tables are put back as they were.
        const statearray stat = s_.md.stat;
        const paramarray par = s_.md.par;
        try {
          if (s_.ReadParams(name)) s_.NewParamFile = false;
          else name.clear();
        } catch (...) {
          s_.md.stat = stat;
          s_.md.par = par;
          throw;
        }
      } else if (FileExists(name)) {
        const bool replace =
            old.empty() || d_.AskYesNo("Replace current values with those in file, " + name + " ?");
        if (replace) {
          s_.ReadParams(name);
          s_.NewParamFile = false;
        } else {
          name = old;
        }
      } else {
        s_.WriteParams(name);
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
      FileDialogSetup setup = SaveOutputFileSetup();
      // The multi-species window asks its own overwrite question.
      if (species_) setup.overwritePrompt = false;
      d_.SaveFile(setup, name);
    }
    TakeOutputFile(name);
  };
  if (from == From::Box) BoxLeave(choose);
  else Handler(choose);
}

void TFmShellMain::TakeOutputFile(const std::string& chosen) {
  std::string name = chosen;
  if (species_ && !name.empty() && name != s_.outFileName && FileExists(name) &&
      d_.Message(std::string(kOverwriteOutputFile) + name + "?", MsgType::Confirmation,
                 MsgButtons::YesNo) != Answer::Yes)
    name.clear();
  if (name != s_.outFileName) {
    s_.outFileName = name;
    s_.OutputAvailable = false;
    s_.ReadyToRun = false;
  }
  EdOutputFile->setText(Q(s_.outFileName));
  UpdateFmShellMain();
}

void TFmShellMain::ChooseFiles(const std::string& par, const std::string& drr,
                               const std::string& out) {
  if (species_ && !PnSpecies->done()) {
    // A parameter file fits one number of species: the names are taken once
    // the number is entered.
    pendingFiles_ = {par, drr, out};
    return;
  }
  Guarded(d_, [&] { TakeParamFile(par); });
  Guarded(d_, [&] { TakeDriverFile(drr); });
  Guarded(d_, [&] { TakeOutputFile(out); });
}

// ---------------------------------------------------------------------------
// Time boxes.

void TFmShellMain::TimeBoxExit(QLineEdit* box, double& time) {
  // Committed only when edited and not empty: an emptied box leaves the time alone.
  if (box->text().isEmpty() || !box->isModified()) return;
  box->setModified(false);
  time = box->text().toDouble();
  s_.ReadyToRun = false;
  s_.OutputAvailable = false;
  UpdateFmShellMain();
}

void TFmShellMain::EdStartTimeExit() {
  BoxLeave([&] { TimeBoxExit(EdStartTime, s_.times.StartTime); });
}

void TFmShellMain::EdStopTimeExit() {
  BoxLeave([&] { TimeBoxExit(EdStopTime, s_.times.StopTime); });
}

// ---------------------------------------------------------------------------
// Files menu.

void TFmShellMain::MISaveClick() {
  Handler([&] {
    s_.WriteParams(s_.parFileName);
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
    s_.parFileName = name;
    s_.NewParamFile = false;
    s_.ReadyToRun = false;
    s_.OutputAvailable = false;
    UpdateFmShellMain();
  });
}

void TFmShellMain::MIExitClick() {
  Handler([&] {
    if (s_.ParamsChanged) {
      const Answer a = d_.Message(kSaveBeforeExit, MsgType::Confirmation, MsgButtons::YesNoCancel);
      if (a == Answer::Cancel) return;
      if (a == Answer::Yes) {
        std::string name = s_.parFileName;
        if (!d_.SaveFile(SaveParamFileSetup(), name)) return;
        s_.WriteParams(name);
        s_.parFileName = name;
      }
    }
    closing_ = true;
    close();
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
// Edit menu.

void TFmShellMain::MIParametersClick() {
  Handler([&] {
    // nuv2005d keeps the present time it received at start-up.
    if (!s_.variant.nuv2005d()) s_.times.PresentTime = s_.times.StartTime;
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
// Options menu.

void TFmShellMain::MITimeStepsClick() {
  EdStopTimeExit();
  Handler([&] { FmOptions->Execute(TFmOptions::TimeStepsPage); });
}

void TFmShellMain::MISpecialRunClick() {
  EdStopTimeExit();
  Handler([&] { FmOptions->Execute(TFmOptions::RunOptionsPage); });
  UpdateFmShellMain();
}

void TFmShellMain::MIOutputOptionsClick() {
  EdStopTimeExit();
  Handler([&] { FmOptions->Execute(TFmOptions::OutputOptionsPage); });
}

void TFmShellMain::MINormalRunClick() {
  Handler([&] {
    FmOptions->RbNormalRun->setChecked(true);
    FmOptions->RbNormalRunClick();
    FmOptions->UpdateFmRunOptions();
    MINormalRun->setChecked(true);
    s_.OutputAvailable = false;
    s_.ReadyToRun = false;
    UpdateFmShellMain();
  });
}

// ---------------------------------------------------------------------------
// Output menu.

void TFmShellMain::ShowDisplay(bool tableMode) {
#ifdef NUV_HAVE_DISPLAY
  FmDisplay->TableMode = tableMode;
  FmDisplay->ShowModal(tableMode);
#else
  (void)tableMode;
#endif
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
#ifdef NUV_HAVE_DISPLAY
    if (!FmDisplay->DisplayFile.empty()) name = FmDisplay->DisplayFile;
#endif
    if (!d_.OpenFile(OpenOutputFileSetup(), name)) return;
#ifdef NUV_HAVE_DISPLAY
    if (!name.empty()) FmDisplay->DisplayFile = name;
    FmDisplay->ReloadPending = true;
#endif
    s_.OutputAvailable = true;
    UpdateFmShellMain();
  });
}

void TFmShellMain::MIAutoChartClick() {
  if (!MIAutoChart) return;
  // The item's check mark has already toggled.
#ifdef NUV_HAVE_DISPLAY
  FmDisplay->ChartAfterRun = MIAutoChart->isChecked();
#else
  chartAfterRun_ = MIAutoChart->isChecked();
#endif
}

void TFmShellMain::MIAboutClick() {
  if (FmSpeciesAbout) {
    // The older about box is shown without filling it.
    FmSpeciesAbout->exec();
    return;
  }
  FmAbout->Fill(s_.md);
  FmAbout->exec();
}

// ---------------------------------------------------------------------------
// Runs.

void TFmShellMain::BtnRunClick() {
  if (running_) return;
  WindowRun observer(*this);
  running_ = true;
  try {
    MakeRun(s_, &observer, ClockSeed());
  } catch (const std::exception& e) {
    // Only the window's own end steps can fail here; the window is never left
    // disabled.
    setEnabled(true);
    FmProgress->hide();
    running_ = false;
    d_.Error(e.what());
  }
  running_ = false;
}

void TFmShellMain::RunStarting() {
  if (species_) {
    // No progress window and no disabled window in batch mode; no automatic chart.
    if (!batch_) {
      FmProgress->Start(Q(s_.md.ModelDef.modelname + " run progress."),
                        Q(FloatToStr(s_.times.StartTime)), Q(FloatToStr(s_.times.StopTime)));
      setEnabled(false);
    }
#ifdef NUV_HAVE_DISPLAY
    FmDisplay->RunStarting(false);
#endif
    return;
  }
  FmProgress->Start(Q(s_.md.ModelDef.modelname + " run progress"),
                    Q(FloatToStr(s_.times.StartTime)), Q(FloatToStr(s_.times.StopTime)));
  setEnabled(false);
#ifdef NUV_HAVE_DISPLAY
  FmDisplay->RunStarting(MIAutoChart->isChecked());
#else
  chartAfterRun_ = MIAutoChart->isChecked();
#endif
}

void TFmShellMain::RunEnded(const std::string& failure) {
  bool chart = false;
  std::string ownFailure;
  try {
#ifdef NUV_HAVE_DISPLAY
    FmDisplay->RunEnded(s_.outFileName);
#endif
    UpdateFmShellMain();
  } catch (const std::exception& e) {
    ownFailure = e.what();
  }
  setEnabled(true);
  EdPresentTime->setText(Q(FloatToStr(s_.times.RunTime, 5)));
  FmProgress->hide();
  running_ = false;
#ifdef NUV_HAVE_DISPLAY
  chart = FmDisplay->ChartAfterRunDue();
#endif
  if (chart) Guarded(d_, [&] { ShowDisplay(false); });
  std::string shown = failure;
  if (s_.drivers.RanPastEnd()) shown += (shown.empty() ? "" : "\n") + s_.drivers.PastEndWarning();
  if (!shown.empty()) FmTrouble->ShowError(Q(shown));
  if (!ownFailure.empty()) d_.Error(ownFailure);
}

// ---------------------------------------------------------------------------
// The multi-species program.

void TFmShellMain::SpeciesChosen(int) {
  for (QMenu* m : {MIFiles, MIEdit, MIView}) {
    m->setEnabled(true);
    m->menuAction()->setEnabled(true);
  }
  for (QWidget* w : std::initializer_list<QWidget*>{
           LblParamFile, EdParamFile, LblDriverFile, EdDriverFile, LblOutputFile, EdOutputFile,
           StartLabel, EdStartTime, StopLabel, EdStopTime, StepLabel, METimeStep, BtnRun,
           PresentLabel, EdPresentTime, BtnReload})
    w->show();
  if (!batch_) {
    // The views that depend on the layout of the tables.
    FmParameter->BuildPages();
#ifdef NUV_HAVE_DISPLAY
    FmDisplay->Create();
#endif
    FmStates->ClearGrid();
  }
  UpdateFmShellMain();
  if (!pendingFiles_.empty()) {
    const std::vector<std::string> f = std::move(pendingFiles_);
    pendingFiles_.clear();
    ChooseFiles(f[0], f[1], f[2]);
  }
}

void TFmShellMain::SpeciesTimeChange(QLineEdit* box, double& time) {
  if (box->text().isEmpty()) return;
  time = box->text().toDouble();
  s_.ReadyToRun = false;
  s_.OutputAvailable = false;
  UpdateFmShellMain();
}

void TFmShellMain::MEStartTimeChange() {
  Handler([&] { SpeciesTimeChange(EdStartTime, s_.times.StartTime); });
}

void TFmShellMain::MEStopTimeChange() {
  Handler([&] { SpeciesTimeChange(EdStopTime, s_.times.StopTime); });
}

void TFmShellMain::METimeStepChange() {
  Handler([&] {
    double h = 0;
    // A text that is not (yet) a number, such as "." while typing "0.5",
    // leaves the step as it is.
    if (!TryStrToFloat(S(METimeStep->text()), h)) return;
    if (TakeTimeStep(s_, h, d_)) {
      s_.OutputAvailable = false;
      UpdateFmShellMain();
    } else if (h >= s_.times.StopTime) {
      // Refused with the warning: the previous step comes back into the box.
      const QSignalBlocker block(METimeStep);
      METimeStep->setText(Q(FloatToStr(s_.TimeStep())));
    }
  });
}

void TFmShellMain::MIAtTimeClick() {
  Handler([&] {
    if (AskPresentTime(s_, d_)) UpdateFmShellMain();
  });
}

void TFmShellMain::MICalcParametersClick() {
  Handler([&] { FmCalculate->Execute(); });
}

void TFmShellMain::MIViewTimeStepClick() {
  Handler([&] {
#ifdef NUV_HAVE_DISPLAY
    if (const std::optional<double> x = AskDisplayStep(d_, FmDisplay->DisplayStep))
      FmDisplay->SetDisplayStep(*x);
#endif
  });
}

void TFmShellMain::AbortRun() {
  s_.CancelRun = true;
#ifdef NUV_HAVE_DISPLAY
  FmDisplay->ChartAfterRun = false;
#else
  chartAfterRun_ = false;
#endif
}

void TFmShellMain::closeEvent(QCloseEvent* e) {
  // A run under way is ended by its Cancel button, not by closing the window.
  if (running_) {
    e->ignore();
    return;
  }
  e->accept();
  if (FmStates->isVisible()) FmStates->hide();
  emit closed();
}

}  // namespace nuv
