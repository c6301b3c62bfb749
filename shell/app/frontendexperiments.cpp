// The main window's Experiments menu: a new experiment set up and run over a
// design of the chosen parameter file's runs, or one opened from its folder.
#include <QMenuBar>
#include <filesystem>

#include "experimentsetup.h"
#include "display.h"
#include "experimentwindow.h"
#include "calibration.h"
#include "fitdialog.h"
#include "fitviews.h"
#include "frontend.h"
#include "windowsession.h"
#include "uidialogs.h"

namespace nuv {

void TFmShellMain::BuildExperimentsMenu() {
  // Every program's runs can be varied over a design. "E&xperiments": Alt+E
  // belongs to the Edit menu.
  MIExperiments = menuBar()->addMenu("E&xperiments");
  MINewExperiment = AddItem(MIExperiments, "&New Experiment...", [this] { MINewExperimentClick(); });
  MIOpenExperiment = AddItem(MIExperiments, "&Open Experiment...", [this] { MIOpenExperimentClick(); });
  MIExperiments->addSeparator();
  MIOpenFitResults = AddItem(MIExperiments, "Open &Fit Results...", [this] { MIOpenFitResultsClick(); });
}

// Needs FmDisplay to be set already. Without a display, or with one that has no panel, neither
// callback is set.
void TFmShellMain::ConnectFitResults() {
  // The panel's Fit... shows its profiles and posterior in the same window.
  if (FmDisplay && FmDisplay->Panel()) {
    TFitAction& fit = FmDisplay->Panel()->Fitting();
    // The callback reads the parameter file's name when a fit is shown, not when it is connected,
    // so the caption follows a later change of file. With "runs/a.par" the caption is "Fit... of
    // runs/a.par" and the folder "runs"; a bare "a.par" gives an empty folder.
    fit.showProfiles = [this](const fit::FitResult& r, const fit::ProfileResult& p) {
      TFmFitResults* w = FitResultsWindow();
      w->ShowFit(r, p, "Fit... of " + s_.parFileName, std::filesystem::path(s_.parFileName).parent_path().string());
      w->show();
      w->raise();
    };
    fit.showPosterior = [this](const fit::McmcResult& m, const std::vector<fit::FreeParameter>& free) {
      TFmFitResults* w = FitResultsWindow();
      w->ShowPosterior(m, free, "Fit... of " + s_.parFileName,
                       std::filesystem::path(s_.parFileName).parent_path().string());
      w->show();
      w->raise();
    };
  }
}

// Fits, posteriors and opened files share one window, so a new result goes where the earlier one
// was shown.
TFmFitResults* TFmShellMain::FitResultsWindow() {
  if (!FmFitResults) FmFitResults = new TFmFitResults(d_, this);
  return FmFitResults;
}

void TFmShellMain::MIOpenFitResultsClick() {
  Handler([&] {
    std::string name;
    const FileDialogSetup setup{"Open Fit Results",
                                "Fit reports and samples (*.csv)|*.csv|All files (*.*)|*.*", "csv", true, false,
                                false};
    // Asked before the window is fetched, so a cancelled dialog makes no window.
    if (!d_.OpenFile(setup, name)) return;
    TFmFitResults* w = FitResultsWindow();
    if (!w->OpenFile(name)) return;
    w->show();
    w->raise();
  });
}

TFmExperiment* TFmShellMain::ExperimentWindow() {
  // A window whose runs are under way is left to them: a new one is made and FmExperiment moves on
  // to it.
  if (!FmExperiment || FmExperiment->running()) FmExperiment = new TFmExperiment(s_, d_, this);
  return FmExperiment;
}

void TFmShellMain::MINewExperimentClick() {
  Handler([&] {
    if (s_.parFileName.empty() || s_.drvFileName.empty()) {
      d_.Warning("Choose a parameter file and a driver file first: each run of an experiment is a run of them "
                 "with the design's values put in.");
      return;
    }
    // The question comes only when there are unsaved edits; answering no leaves before the set-up
    // opens.
    if (s_.ParamsChanged &&
        !d_.AskYesNo("The parameters have changes that are not saved. The experiment's runs start from " +
                     s_.parFileName + " as it is saved. Go on?"))
      return;
    TDlgExperimentSetup setup(s_, d_, this);
    setup.Prepare();
    ExperimentPlan plan;
    std::string folder;
    // The same dialog comes back until Collect accepts its entries or the user cancels, so plan
    // and folder are used only after Collect has returned true.
    for (;;) {
      if (setup.exec() != QDialog::Accepted) return;
      if (setup.Collect(plan, folder)) break;
    }
    // Fetched after the set-up has closed, so a cancel makes no window and the running() test is
    // made at the moment the window is needed.
    TFmExperiment* w = ExperimentWindow();
    if (!w->Create(plan, folder)) return;
    w->show();
    w->raise();
    w->RunClick();
  });
}

void TFmShellMain::MIOpenExperimentClick() {
  Handler([&] {
    // Suggests the last experiment's design file: folder "work/e1" gives "work/e1/design.csv".
    // With no experiment yet the name starts empty.
    std::string name = FmExperiment && !FmExperiment->folder().empty() ? FmExperiment->folder() + "/design.csv" : "";
    const FileDialogSetup setup{"Open Experiment",
                                "Experiment files (design.csv summary.csv experiment.csv)|design.csv;summary.csv;"
                                "experiment.csv|CSV files (*.csv)|*.csv",
                                "", true, false, false};
    if (!d_.OpenFile(setup, name)) return;
    // Only the folder counts: design.csv and summary.csv chosen in one folder open the same
    // experiment.
    const std::string folder = std::filesystem::path(name).parent_path().string();
    TFmExperiment* w = ExperimentWindow();
    // A bare "design.csv" has an empty parent path, which is passed as ".", the current directory.
    if (!w->Open(folder.empty() ? "." : folder)) return;
    w->show();
    w->raise();
  });
}

}  // namespace nuv
