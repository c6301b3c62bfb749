// The main window of the multi-species program: the shared base under a first
// face that asks for the number of species, a time step box beside the start
// and stop boxes (all three commit on every change), a Calculate menu with the
// calibrate dialog and a View menu. It has no options dialog and no AutoChart.
#pragma once

#include <string>
#include <vector>

#include "frontend.h"

namespace nuv {

class TFmCalculate;
class TFmSpeciesAbout;
class TSpeciesPanel;

class TFmSpeciesMain : public TFmShellMain {
  Q_OBJECT
 public:
  TFmSpeciesMain(WindowSession& s, UiDialogs& dialogs, QWidget* parent = nullptr);

  // A parameter file fits one number of species: names given before the
  // number is entered are taken once it is.
  void ChooseFiles(const std::string& par, const std::string& drr, const std::string& out) override;
  // The species set-up's window steps once the tables describe n species:
  // file and time controls shown, menus enabled, and (unless in batch mode)
  // the views that depend on the table layout rebuilt.
  void SpeciesChosen(int n);
  // The three time boxes commit on every change.
  void MEStartTimeChange();
  void MEStopTimeChange();
  void METimeStepChange();
  // Calculate -> "&At Time" and "&Parameters"; View -> "&Time Step".
  void MIAtTimeClick();
  void MICalcParametersClick();
  void MIViewTimeStepClick();
  void MIAboutClick() override;
  // Batch mode ("modelbatch"): no progress window, the window stays enabled
  // during a run, and no views are rebuilt when the species are chosen.
  bool batchMode() const { return batch_; }
  void setBatchMode(bool on) { batch_ = on; }

  TSpeciesPanel* PnSpecies;
  QLabel* StepLabel;
  QLineEdit* METimeStep;
  QMenu* MIView;
  QAction *MIAtTime, *MICalcParameters, *MICalcStates, *MIViewTimeStep;
  TFmCalculate* FmCalculate;
  TFmSpeciesAbout* FmSpeciesAbout;

 protected:
  std::string ReadExistingParamFile(const std::string& name, const std::string& old) override;
  FileDialogSetup OutputFileSetup() const override;
  std::string ConfirmOutputFile(const std::string& name) override;
  void RunStarting() override;
  // Batch mode runs on the window's thread: with no progress window and the
  // window left enabled, nothing may act on the tables while the run works.
  bool RunsOnWorkerThread() const override { return !batch_; }
  void UpdateFace() override;

 private:
  void BuildMenu();
  // The controls that appear once the number of species is entered.
  std::vector<QWidget*> FileAndTimeControls() const;
  void TimeChange(QLineEdit* box, double& time);

  bool batch_ = false;
  std::vector<std::string> pendingFiles_;  // named before the number of species
};

}  // namespace nuv
