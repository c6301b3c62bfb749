// The main window: the three file names, the start and stop times, the Run
// button and the menu that reaches every editor and view. It owns the
// program's other windows, created once at start-up.
#pragma once

#include <QLabel>
#include <QMainWindow>
#include <string>
#include <vector>

class QAction;
class QLineEdit;
class QPushButton;

namespace nuv {

struct Session;
class UiDialogs;
class TFmOptions;
class TDlgReload;
class TFmParameter;
class TFmStates;
class TFmNote;
class TFmAbout;
class TFmTrouble;
class TFmProgress;
class TDataForm;
class TFmCalculate;
class TFmSpeciesAbout;
class TSpeciesPanel;

// A label that chooses its file when clicked.
class TFileLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;
 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
};

class TFmShellMain : public QMainWindow {
  Q_OBJECT
 public:
  TFmShellMain(Session& s, UiDialogs& dialogs, QWidget* parent = nullptr);
  ~TFmShellMain() override;

  // The refresh rule: file boxes, Run, Chart/Table, present time, run radio.
  void UpdateFmShellMain();

  // File choices: from the box's text, or through the dialog.
  enum class From { Box, Dialog };
  void ChooseParamFile(From from);
  void ChooseDriverFile(From from);
  void ChooseOutputFile(From from);
  // The names given on the command line, taken as if chosen in the dialogs
  // (in the multi-species program once the number of species is entered).
  void ChooseFiles(const std::string& par, const std::string& drr, const std::string& out);

  void EdStartTimeExit();
  void EdStopTimeExit();

  void BtnRunClick();
  void BtnReloadClick();
  void MISaveClick();
  void MISaveAsClick();
  void MIExitClick();
  void MIParametersClick();
  void MIStateVariablesClick();
  void MIDriversClick();
  void MITimeStepsClick();
  void MINormalRunClick();
  void MISpecialRunClick();
  void MIOutputOptionsClick();
  void MIChartClick();
  void MITableClick();
  void MIFromFileClick();
  void MIAutoChartClick();
  void MIAboutClick();
  // The progress window's abort routine.
  void AbortRun();

  // ---- The multi-species program's window (the oldest shell). ----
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
  // Batch mode ("modelbatch"): no progress window, the window stays enabled
  // during a run, and no views are rebuilt when the species are chosen.
  bool batchMode() const { return batch_; }
  void setBatchMode(bool on) { batch_ = on; }

  bool running() const { return running_; }
  Session& session() { return s_; }
  bool hasDisplay() const;

  // Controls.
  TFileLabel *LblParamFile, *LblDriverFile, *LblOutputFile;
  QLineEdit *EdParamFile, *EdDriverFile, *EdOutputFile;
  QLineEdit *EdStartTime, *EdStopTime, *EdPresentTime;
  QPushButton *BtnRun, *BtnReload;
  QWidget* background;
  QAction *MIParamOpen, *MISave, *MISaveAs, *MIDriverOpen, *MIDriverEdit, *MIOutputFile, *MIExit;
  QAction *MIParameters, *MIStateVariables, *MIDrivers;
  // The options menu's items and AutoChart: none in the multi-species program.
  QAction *MITimeSteps = nullptr, *MINormalRun = nullptr, *MISpecialRun = nullptr,
          *MIOutputOptions = nullptr;
  QAction *MIChart, *MITable, *MIFromFile, *MIAutoChart = nullptr, *MIAbout;
  QMenu* MICalculate;
  QLabel *StartLabel, *StopLabel, *PresentLabel;
  // The multi-species program's own controls and menu items.
  TSpeciesPanel* PnSpecies = nullptr;
  QLabel* StepLabel = nullptr;
  QLineEdit* METimeStep = nullptr;
  QMenu *MIFiles = nullptr, *MIEdit = nullptr, *MIView = nullptr;
  QAction *MIAtTime = nullptr, *MICalcParameters = nullptr, *MICalcStates = nullptr,
          *MIViewTimeStep = nullptr;

  // The program's other windows.
  TFmOptions* FmOptions = nullptr;  // none in the multi-species program
  TDlgReload* DlgReload;
  TFmParameter* FmParameter;
  TFmStates* FmStates;
  TFmNote* FmNote;
  TDataForm* FmDisplay = nullptr;  // the output display, when built in
  TFmAbout* FmAbout = nullptr;
  // The multi-species program's calibrate dialog and its older about box.
  TFmCalculate* FmCalculate = nullptr;
  TFmSpeciesAbout* FmSpeciesAbout = nullptr;
  TFmTrouble* FmTrouble;
  TFmProgress* FmProgress;

 signals:
  void closed();

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void BuildControls();
  void BuildMenu();
  void BuildSpeciesMenu();
  void SpeciesTimeChange(QLineEdit* box, double& time);
  void BuildWindows();
  void TakeParamFile(const std::string& name);
  void TakeDriverFile(const std::string& name);
  void TakeOutputFile(const std::string& name);
  void TimeBoxExit(QLineEdit* box, double& time);
  void ShowDisplay(bool tableMode);
  void RunStarting();
  void RunEnded(const std::string& failure);
  friend class WindowRun;
  template <class F>
  void Handler(F&& f);
  template <class F>
  void BoxLeave(F&& f);

  Session& s_;
  UiDialogs& d_;
  bool running_ = false;
  bool inBoxLeave_ = false;
  bool chartAfterRun_ = false;  // without a display
  bool closing_ = false;
  bool species_ = false;  // the multi-species program's window
  bool batch_ = false;
  std::vector<std::string> pendingFiles_;  // named before the number of species
};

}  // namespace nuv
