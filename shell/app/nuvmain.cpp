/*
 * Builds one face of the main window on the shared base and supplies the steps the base leaves to
 * it: reading a parameter file, refreshing the run marks and starting a run. The constructor works
 * in a fixed order, since the controls give the times, and the options window needs windows built
 * before it. Afterwards the time boxes and Normal Run write to the shared session, clear its
 * ReadyToRun and OutputAvailable flags and call UpdateFmShellMain, which takes in this face's part
 * through UpdateFace. Handlers that open the options window first commit a stop time still being
 * typed.
 */
#include "nuvmain.h"

#include <QActionGroup>
#include <QRadioButton>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLineEdit>
#include <QMenuBar>

#include "data.h"
#include "display.h"
#include "numfmt.h"
#include "options.h"
#include "progressbar.h"
#include "windowsession.h"
#include "trouble.h"
#include "uidialogs.h"
#include "viewutil.h"

namespace nuv {

TFmNuvMain::TFmNuvMain(WindowSession& s, UiDialogs& dialogs, QWidget* parent)
    : TFmShellMain(s, dialogs, parent) {
  // Stands until the model's name replaces it below, after Define.
  QCoreApplication::setApplicationName("Vantor");
  // Up to seven digits in the start and stop boxes.
  QGridLayout* g = BuildControls(7, "1");
  // Alt+P opens the Options menu; the parameter file's box takes Alt+A.
  LblParamFile->setText("P&arameter File");
  g->addWidget(PresentLabel, 5, 0);
  g->addWidget(EdPresentTime, 5, 1);
  // Qt sends editingFinished on Enter and again when the box loses focus; the modified flag in
  // TimeBoxExit lets one edit count once.
  connect(EdStartTime, &QLineEdit::editingFinished, this, [this] { EdStartTimeExit(); });
  connect(EdStopTime, &QLineEdit::editingFinished, this, [this] { EdStopTimeExit(); });
  // Taken after the present time's row is in the grid, so the hint includes it; the window is
  // never smaller than 560 by 260.
  setFixedSize(sizeHint().expandedTo(QSize(560, 260)));
  BuildMenu();

  // Times from the boxes; then the model's tables.
  s_.times.StartTime = EdStartTime->text().toDouble();
  s_.times.StopTime = EdStopTime->text().toDouble();
  s_.times.PresentTime = s_.times.StartTime;
  s_.Define();
  QCoreApplication::setApplicationName(Q(s_.md.ModelDef.modelname));
  setWindowTitle(Q(s_.md.ModelDef.modelname));

  BuildWindows(false);
  // Comes after BuildWindows because FmStates is handed over here.
  FmOptions = new TFmOptions(s_, d_, FmStates, this);
  // These callbacks let the options window refresh this one and set its menu marks; they are in
  // place before its first update below.
  FmOptions->refreshMain = [this] { UpdateFmShellMain(); };
  FmOptions->setTimeStepsMark = [this](bool on) { MITimeSteps->setChecked(on); };
  FmOptions->setOutputOptionsMark = [this](bool on) { MIOutputOptions->setChecked(on); };
  FmOptions->UpdateFmRunOptions();
  FmAbout = new TFmAbout(this);
  // Last, when the menus, the session's times and the windows are all there to be refreshed.
  UpdateFmShellMain();
}

void TFmNuvMain::BuildMenu() {
  BuildFilesAndEditMenus(
      {"&Open...", "&Output File...", "&Parameters...", "&State Variables...", "&Drivers..."});
  MISave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));

  QMenuBar* mb = menuBar();
  MICalculate = mb->addMenu("&Calculate");
  MICalculate->addAction("&At Time...");
  MICalculate->addAction("&Steady State...");
  MICalculate->setEnabled(false);
  MICalculate->menuAction()->setEnabled(false);

  QMenu* opt = mb->addMenu("O&ptions");
  MITimeSteps = AddItem(opt, "&Time Steps", [this] { MITimeStepsClick(); });
  MITimeSteps->setCheckable(true);
  // A QActionGroup is exclusive by default, so checking one of the two run items clears the other.
  auto* runGroup = new QActionGroup(this);
  MINormalRun = AddItem(opt, "&Normal Run", [this] { MINormalRunClick(); });
  MISpecialRun = AddItem(opt, "&Special Run ...", [this] { MISpecialRunClick(); });
  for (QAction* a : {MINormalRun, MISpecialRun}) {
    a->setCheckable(true);
    runGroup->addAction(a);
  }
  MINormalRun->setChecked(true);
  MIOutputOptions = AddItem(opt, "&Output Options ...", [this] { MIOutputOptionsClick(); });
  MIOutputOptions->setCheckable(true);

  QMenu* out = mb->addMenu("&Output");
  MIChart = AddItem(out, "C&hart", [this] { MIChartClick(); });
  MITable = AddItem(out, "Ta&ble", [this] { MITableClick(); });
  MIChart->setEnabled(false);
  MITable->setEnabled(false);
  MIFromFile = AddItem(out, "From &File...", [this] { MIFromFileClick(); });
  MIAutoChart = AddItem(out, "&AutoChart", [this] { MIAutoChartClick(); });
  MIAutoChart->setCheckable(true);
  const char* hint = "Check this to automatically show the chart after a run";
  MIAutoChart->setStatusTip(hint);
  MIAutoChart->setToolTip(hint);
  // Qt menus do not show their items' tool tips unless told to; without this the AutoChart hint
  // would not pop up over the item.
  out->setToolTipsVisible(true);

  BuildExperimentsMenu();

  QMenu* help = mb->addMenu("&Help");
  AddManualItem(help);
  MIAbout = AddItem(help, "&About", [this] { MIAboutClick(); });
}

// Sets the mark from the session's option, whatever the last click did to it; the group clears the
// other item.
void TFmNuvMain::UpdateFace() {
  (s_.options.current.NormalRun ? MINormalRun : MISpecialRun)->setChecked(true);
}

// With no earlier file the values are read without a question. Otherwise the answer decides: with
// old "a.par" and name "b.par", yes reads and returns "b.par", while no reads nothing and returns
// "a.par".
std::string TFmNuvMain::ReadExistingParamFile(const std::string& name, const std::string& old) {
  const bool replace =
      old.empty() || d_.AskYesNo("Replace current values with those in file, " + name + " ?");
  if (!replace) return old;
  // Values read from the file are no edits to save.
  s_.ParamsChanged = false;
  s_.ReadParams(name);
  s_.NewParamFile = false;
  return name;
}

// ---------------------------------------------------------------------------
// Time boxes.

void TFmNuvMain::TimeBoxExit(QLineEdit* box, double& time) {
  // Committed only when edited and not empty: an emptied box leaves the time alone.
  if (box->text().isEmpty() || !box->isModified()) return;
  // Cleared before the refresh, so a second signal for the same edit returns above and does not
  // discard output again.
  box->setModified(false);
  time = box->text().toDouble();
  // Output made with the former time no longer matches the boxes; both flags drop before the
  // refresh so that it sees them.
  s_.ReadyToRun = false;
  s_.OutputAvailable = false;
  UpdateFmShellMain();
}

void TFmNuvMain::EdStartTimeExit() {
  BoxLeave([&] { TimeBoxExit(EdStartTime, s_.times.StartTime); });
}

void TFmNuvMain::EdStopTimeExit() {
  BoxLeave([&] { TimeBoxExit(EdStopTime, s_.times.StopTime); });
}

// ---------------------------------------------------------------------------
// Options menu.

void TFmNuvMain::MITimeStepsClick() {
  // Going through a menu need not end the edit in the box, so a typed stop time is taken here.
  // Nothing happens if the box was not edited.
  EdStopTimeExit();
  Handler([&] { FmOptions->Execute(TFmOptions::TimeStepsPage); });
}

void TFmNuvMain::MISpecialRunClick() {
  EdStopTimeExit();
  Handler([&] { FmOptions->Execute(TFmOptions::RunOptionsPage); });
  // Clicking the item has already checked it. If the options window leaves the run normal, this
  // refresh moves the mark back to Normal Run.
  UpdateFmShellMain();
}

void TFmNuvMain::MIOutputOptionsClick() {
  EdStopTimeExit();
  Handler([&] { FmOptions->Execute(TFmOptions::OutputOptionsPage); });
}

void TFmNuvMain::MINormalRunClick() {
  Handler([&] {
    // setChecked does not send clicked, so the button's click routine is called by hand next. The
    // choice is thus made through the options window's own controls without showing it.
    FmOptions->RbNormalRun->setChecked(true);
    FmOptions->RbNormalRunClick();
    FmOptions->UpdateFmRunOptions();
    MINormalRun->setChecked(true);
    // As with a changed time, earlier output no longer fits the choice of run.
    s_.OutputAvailable = false;
    s_.ReadyToRun = false;
    UpdateFmShellMain();
  });
}

// ---------------------------------------------------------------------------
// Output and Help menus, runs.

void TFmNuvMain::MIAutoChartClick() {
  // The item's check mark has already toggled.
  FmDisplay->ChartAfterRun = MIAutoChart->isChecked();
}

void TFmNuvMain::MIAboutClick() {
  FmAbout->Fill(s_.md);
  FmAbout->exec();
}

// The progress window gets the start and stop times as text, as they stand in the session when the
// run begins.
void TFmNuvMain::RunStarting() {
  FmProgress->Start(Q(s_.md.ModelDef.modelname + " run progress"),
                    Q(FloatToStr(s_.times.StartTime)), Q(FloatToStr(s_.times.StopTime)));
  setEnabled(false);
  // The AutoChart mark is read at the start of the run.
  FmDisplay->RunStarting(MIAutoChart->isChecked());
}

}  // namespace nuv
