#include "speciesmain.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <optional>

#include "aboutbox.h"
#include "calculate.h"
#include "data.h"
#include "display.h"
#include "numfmt.h"
#include "params.h"
#include "progressbar.h"
#include "windowsession.h"
#include "speciespanel.h"
#include "speciesprompts.h"
#include "speciessetup.h"
#include "uidialogs.h"
#include "viewutil.h"

namespace nuv {

TFmSpeciesMain::TFmSpeciesMain(WindowSession& s, UiDialogs& dialogs, QWidget* parent)
    : TFmShellMain(s, dialogs, parent) {
  // The program sets no title of its own: it carries the executable's, and
  // the title "modelbatch" selects batch mode.
  batch_ = IsBatchTitle(ApplicationTitle(S(QCoreApplication::arguments().value(0))));

  // The first face: the welcome text and the species-count box.
  PnSpecies = new TSpeciesPanel(s_, d_, background);
  PnSpecies->chosen = [this](int n) { SpeciesChosen(n); };
  outer_->addWidget(PnSpecies);
  // Up to five digits in the start and stop boxes.
  QGridLayout* g = BuildControls(5, "0");
  // The integrator's time step: five free characters.
  METimeStep = new QLineEdit("1");
  METimeStep->setObjectName("METimeStep");
  METimeStep->setMaxLength(5);
  METimeStep->setMaximumWidth(90);
  StepLabel = new QLabel("Ti&me Step");
  StepLabel->setBuddy(METimeStep);
  g->addWidget(StepLabel, 5, 0);
  g->addWidget(METimeStep, 5, 1);
  g->addWidget(PresentLabel, 6, 0);
  g->addWidget(EdPresentTime, 6, 1);
  connect(EdStartTime, &QLineEdit::textEdited, this, [this] { MEStartTimeChange(); });
  connect(EdStopTime, &QLineEdit::textEdited, this, [this] { MEStopTimeChange(); });
  connect(METimeStep, &QLineEdit::textEdited, this, [this] { METimeStepChange(); });
  setFixedSize(sizeHint().expandedTo(QSize(600, 400)));
  for (QWidget* w : FileAndTimeControls()) w->hide();
  BuildMenu();

  // Times from the boxes; then the model's tables for one species.
  s_.times.StartTime = EdStartTime->text().toDouble();
  s_.times.StopTime = EdStopTime->text().toDouble();
  s_.TimeStep() = 1;
  s_.times.PresentTime = 0;
  if (SpeciesCapability* species = s_.model->speciesCapability()) species->SetSpeciesCount(1);
  s_.Define();
  setWindowTitle(Q(s_.md.ModelDef.modelname));

  BuildWindows(true);
  FmSpeciesAbout = new TFmSpeciesAbout(s_.md, this);
  FmProgress->RemoveCancel();
  FmCalculate = new TFmCalculate(s_, d_, this);
  // The last output no longer matches the calibrated parameters.
  FmCalculate->calibrated = [this] {
    s_.OutputAvailable = false;
    MIChart->setEnabled(false);
    MITable->setEnabled(false);
  };
  UpdateFmShellMain();
}

std::vector<QWidget*> TFmSpeciesMain::FileAndTimeControls() const {
  return {LblParamFile, EdParamFile, LblDriverFile, EdDriverFile, LblOutputFile, EdOutputFile,
          StartLabel,   EdStartTime, StopLabel,     EdStopTime,   StepLabel,     METimeStep,
          BtnRun,       PresentLabel, EdPresentTime, BtnReload};
}

void TFmSpeciesMain::BuildMenu() {
  BuildFilesAndEditMenus(
      {"&Choose...", "&Output File", "&Parameters", "&State Variables", "&Drivers"});

  QMenuBar* mb = menuBar();
  MICalculate = mb->addMenu("&Calculate");
  MIAtTime = AddItem(MICalculate, "&At Time", [this] { MIAtTimeClick(); });
  MICalcParameters = AddItem(MICalculate, "&Parameters", [this] { MICalcParametersClick(); });
  MICalcStates = MICalculate->addAction("&State Variables");
  MICalcStates->setEnabled(false);

  MIView = mb->addMenu("&View");
  MIChart = AddItem(MIView, "&Chart", [this] { MIChartClick(); });
  MITable = AddItem(MIView, "Ta&ble", [this] { MITableClick(); });
  MIChart->setEnabled(false);
  MITable->setEnabled(false);
  MIFromFile = AddItem(MIView, "From &File", [this] { MIFromFileClick(); });
  MIViewTimeStep = AddItem(MIView, "&Time Step", [this] { MIViewTimeStepClick(); });
  BuildExperimentsMenu();

  MIAbout = mb->addAction("&About");
  connect(MIAbout, &QAction::triggered, this, [this] { MIAboutClick(); });
  AddManualItem(mb->addMenu("&Help"));

  // Until the number of species is entered only "&About" can be used.
  for (QMenu* m : {MIFiles, MIEdit, MICalculate, MIView, MIExperiments}) {
    if (!m) continue;
    m->setEnabled(false);
    m->menuAction()->setEnabled(false);
  }
}

void TFmSpeciesMain::UpdateFace() {
  const bool calc = !EdParamFile->text().isEmpty() && !EdDriverFile->text().isEmpty();
  MICalculate->setEnabled(calc);
  MICalculate->menuAction()->setEnabled(calc);
}

// ---------------------------------------------------------------------------
// File choices.

std::string TFmSpeciesMain::ReadExistingParamFile(const std::string& name, const std::string&) {
  // No replace question. A file of another version is refused by the reader's
  // own box and the name is cleared; a file for another number of species
  // fails part way, and the tables are put back as they were.
  const statearray stat = s_.md.stat;
  const paramarray par = s_.md.par;
  try {
    s_.ParamsChanged = false;
    if (!s_.ReadParams(name)) return {};
    s_.NewParamFile = false;
    return name;
  } catch (...) {
    s_.md.stat = stat;
    s_.md.par = par;
    throw;
  }
}

FileDialogSetup TFmSpeciesMain::OutputFileSetup() const {
  // The window asks its own overwrite question.
  FileDialogSetup setup = SaveOutputFileSetup();
  setup.overwritePrompt = false;
  return setup;
}

std::string TFmSpeciesMain::ConfirmOutputFile(const std::string& name) {
  if (!name.empty() && name != s_.outFileName && FileExists(name) &&
      d_.Message(std::string(kOverwriteOutputFile) + name + "?", MsgType::Confirmation,
                 MsgButtons::YesNo) != Answer::Yes)
    return {};
  return name;
}

void TFmSpeciesMain::ChooseFiles(const std::string& par, const std::string& drr,
                                 const std::string& out) {
  if (!PnSpecies->done()) {
    pendingFiles_ = {par, drr, out};
    return;
  }
  TFmShellMain::ChooseFiles(par, drr, out);
}

// ---------------------------------------------------------------------------
// The number of species.

void TFmSpeciesMain::SpeciesChosen(int) {
  for (QMenu* m : {MIFiles, MIEdit, MIView, MIExperiments}) {
    if (!m) continue;
    m->setEnabled(true);
    m->menuAction()->setEnabled(true);
  }
  for (QWidget* w : FileAndTimeControls()) w->show();
  if (!batch_) {
    // The views that depend on the layout of the tables.
    FmParameter->BuildPages();
    FmDisplay->Create();
    FmStates->ClearGrid();
  }
  UpdateFmShellMain();
  if (!pendingFiles_.empty()) {
    const std::vector<std::string> f = std::move(pendingFiles_);
    pendingFiles_.clear();
    ChooseFiles(f[0], f[1], f[2]);
  }
}

// ---------------------------------------------------------------------------
// Time boxes.

void TFmSpeciesMain::TimeChange(QLineEdit* box, double& time) {
  if (box->text().isEmpty()) return;
  time = box->text().toDouble();
  s_.ReadyToRun = false;
  s_.OutputAvailable = false;
  UpdateFmShellMain();
}

void TFmSpeciesMain::MEStartTimeChange() {
  Handler([&] { TimeChange(EdStartTime, s_.times.StartTime); });
}

void TFmSpeciesMain::MEStopTimeChange() {
  Handler([&] { TimeChange(EdStopTime, s_.times.StopTime); });
}

void TFmSpeciesMain::METimeStepChange() {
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

// ---------------------------------------------------------------------------
// Calculate, View and About.

void TFmSpeciesMain::MIAtTimeClick() {
  Handler([&] {
    if (AskPresentTime(s_, d_)) UpdateFmShellMain();
  });
}

void TFmSpeciesMain::MICalcParametersClick() {
  Handler([&] { FmCalculate->Execute(); });
}

void TFmSpeciesMain::MIViewTimeStepClick() {
  Handler([&] {
    if (const std::optional<double> x = AskDisplayStep(d_, FmDisplay->DisplayStep))
      FmDisplay->SetDisplayStep(*x);
  });
}

void TFmSpeciesMain::MIAboutClick() {
  // The older about box is shown without filling it.
  FmSpeciesAbout->exec();
}

// ---------------------------------------------------------------------------
// Runs.

void TFmSpeciesMain::RunStarting() {
  // No progress window and no disabled window in batch mode; no automatic chart.
  if (!batch_) {
    FmProgress->Start(Q(s_.md.ModelDef.modelname + " run progress."),
                      Q(FloatToStr(s_.times.StartTime)), Q(FloatToStr(s_.times.StopTime)));
    setEnabled(false);
  }
  FmDisplay->RunStarting(false);
}

}  // namespace nuv
