// The main window's shared base: the three file names, the start, stop and
// present times, the Run and Reload buttons, the Files and Edit menus and the
// program's other windows, created once at start-up. Each program shows one of
// two faces over it: the NUVIV and nuv2005d window (nuvmain.h) or the
// multi-species window (speciesmain.h).
#pragma once

#include <QLabel>
#include <QMainWindow>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "clicklabel.h"
#include "filedialogs.h"
#include "recentfiles.h"

class QAction;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace nuv {

struct WindowSession;
struct RunResult;
class UiDialogs;
class TDlgReload;
class TFmParameter;
class TFmStates;
class TFmNote;
class TFmTrouble;
class TFmProgress;
class TFmManual;
class TDataForm;
class TFmExperiment;
class TFmFitResults;

bool FileExists(const std::string& name);

class TFmShellMain : public QMainWindow {
  Q_OBJECT
 public:
  ~TFmShellMain() override;

  // The refresh rule: file boxes, Run, Chart/Table, present time, then what
  // the face adds.
  void UpdateFmShellMain();

  // File choices: from the box's text, or through the dialog.
  enum class From { Box, Dialog };
  void ChooseParamFile(From from);
  void ChooseDriverFile(From from);
  void ChooseOutputFile(From from);
  // The names given on the command line, taken as if chosen in the dialogs.
  virtual void ChooseFiles(const std::string& par, const std::string& drr, const std::string& out);

  void BtnRunClick();
  void BtnReloadClick();
  void MISaveClick();
  void MISaveAsClick();
  void MIExitClick();
  void MIParametersClick();
  void MIStateVariablesClick();
  void MIDriversClick();
  // Files -> "&Recent Files": the last files of each kind, filled as it opens;
  // an entry is taken as if chosen in its dialog.
  void FillRecentMenu();
  void OpenRecent(TRecentFiles::Kind kind, const std::string& name);
  void MIChartClick();
  void MITableClick();
  void MIFromFileClick();
  virtual void MIAboutClick() = 0;
  // Experiments -> "&New Experiment..." (the set-up, then the runs) and
  // "&Open Experiment..." (a folder's design.csv or summary.csv).
  void MINewExperimentClick();
  void MIOpenExperimentClick();
  // "Open &Fit Results...": a fit's report or a posterior's samples, as the
  // command line wrote them.
  void MIOpenFitResultsClick();
  // Help -> "&User Manual": the manual shipped with the program, beside the
  // windows (not modal).
  void MIManualClick();
  // The progress window's abort routine.
  void AbortRun();

  // Seeds each run's random generator: the clock, unless a caller that must
  // repeat a run gives its own.
  std::function<uint64_t()> runSeed;

  bool running() const { return running_; }
  WindowSession& session() { return s_; }

  // Controls.
  // Labels that choose their file when clicked.
  TClickLabel *LblParamFile, *LblDriverFile, *LblOutputFile;
  QLineEdit *EdParamFile, *EdDriverFile, *EdOutputFile;
  QLineEdit *EdStartTime, *EdStopTime, *EdPresentTime;
  QLabel *StartLabel, *StopLabel, *PresentLabel;
  QPushButton *BtnRun, *BtnReload;
  QWidget* background;
  QMenu *MIFiles, *MIRecent, *MIEdit, *MICalculate;
  QAction *MIParamOpen, *MISave, *MISaveAs, *MIDriverOpen, *MIDriverEdit, *MIOutputFile, *MIExit;
  QAction *MIParameters, *MIStateVariables, *MIDrivers;
  QAction *MIChart, *MITable, *MIFromFile, *MIAbout;
  QMenu* MIExperiments = nullptr;
  QAction *MINewExperiment = nullptr, *MIOpenExperiment = nullptr, *MIOpenFitResults = nullptr;
  QAction* MIManual = nullptr;

  // The program's other windows.
  TDlgReload* DlgReload;
  TFmParameter* FmParameter;
  TFmStates* FmStates;
  TFmNote* FmNote;
  TDataForm* FmDisplay;  // the output display
  TFmTrouble* FmTrouble;
  TFmProgress* FmProgress;
  TFmExperiment* FmExperiment = nullptr;  // the experiment window opened last
  TFmFitResults* FmFitResults = nullptr;  // the fit results, made on first use
  TFmManual* FmManual = nullptr;  // made when first asked for

 signals:
  void closed();

 protected:
  TFmShellMain(WindowSession& s, UiDialogs& dialogs, QWidget* parent);

  // ---- Building, for the faces' constructors. ----
  // The file rows, the start and stop rows and the two buttons in a grid
  // below whatever the face has put on `outer_`; the present time's label and
  // box are made but placed by the face.
  QGridLayout* BuildControls(int maxDigits, const char* startText);
  // Captions of the Files and Edit menus, which differ between the faces.
  struct FileMenuCaptions {
    const char* open;        // of the parameter and the driver file
    const char* outputFile;  // "&Output File..."
    const char* parameters;
    const char* states;
    const char* drivers;
  };
  void BuildFilesAndEditMenus(const FileMenuCaptions& captions);
  // The Experiments menu.
  void BuildExperimentsMenu();
  QAction* AddItem(QMenu* menu, const char* text, std::function<void()> handler);
  // Help -> "&User Manual" (F1) in the face's help menu.
  void AddManualItem(QMenu* help);
  // The windows both faces have; `older` gives the error window its older look.
  void BuildWindows(bool older);

  // ---- What the faces decide. ----
  // Reads an existing parameter file chosen in place of `old`; returns the
  // name in use afterwards.
  virtual std::string ReadExistingParamFile(const std::string& name, const std::string& old) = 0;
  virtual FileDialogSetup OutputFileSetup() const { return SaveOutputFileSetup(); }
  // The output file name to take, after any question the face asks.
  virtual std::string ConfirmOutputFile(const std::string& name) { return name; }
  // The face's start steps of a run, on the window's thread: the progress
  // window, the disabled windows, the display's marks.
  virtual void RunStarting() = 0;
  // Whether the face's runs go to a worker thread (while this thread keeps the
  // windows going) or are made on this thread.
  virtual bool RunsOnWorkerThread() const { return true; }
  // The face's part of the refresh rule.
  virtual void UpdateFace() = 0;

  void TakeParamFile(const std::string& name);
  void TakeDriverFile(const std::string& name);
  void TakeOutputFile(const std::string& name);
  void ShowDisplay(bool tableMode);
  // With edited parameters, asks whether to save them first (and saves them);
  // false when the user stays.
  bool MayExit();
  // Runs the handler and shows any failure in an error box.
  void Handler(const std::function<void()>& f);
  // As Handler, once per leaving of a box.
  void BoxLeave(const std::function<void()>& f);
  void closeEvent(QCloseEvent* e) override;

  WindowSession& s_;
  UiDialogs& d_;
  QVBoxLayout* outer_;

 private:
  // The window's end steps, on its thread, after the core's.
  void RunEnded(const RunResult& result);
  // The experiment window to show an experiment in: the last one, unless its
  // runs are under way.
  TFmExperiment* ExperimentWindow();
  TFmFitResults* FitResultsWindow();
  // The display's Fit... shows its profiles and posterior there.
  void ConnectFitResults();

  bool running_ = false;
  bool inBoxLeave_ = false;
  std::unique_ptr<TRecentFiles> recent_;
  bool exitAsked_ = false;  // Exit has asked its question already
};

}  // namespace nuv
