// The run and output options dialog: normal or special run, output rule,
// time steps. Every control stores into the session's current settings at once;
// the copy saved at showing is put back by Cancel, the defaults by Defaults.
#pragma once

#include <QDialog>
#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace nuv {

struct WindowSession;
class UiDialogs;
class TFmStates;

class TFmOptions : public QDialog {
  Q_OBJECT
 public:
  enum Page { TimeStepsPage, RunOptionsPage, OutputOptionsPage };

  TFmOptions(WindowSession& s, UiDialogs& dialogs, TFmStates* stateGrid, QWidget* parent = nullptr);

  // Shows the dialog modally on `page`; returns the dialog's result.
  int Execute(Page page);
  // The showing steps without the modal loop (Execute runs them first).
  void Prepare(Page page);

  // Refreshes every control from the current settings.
  void UpdateFmRunOptions();

  // Main window hooks: its refresh, and its two menu check marks.
  std::function<void()> refreshMain;
  std::function<void(bool)> setTimeStepsMark;
  std::function<void(bool)> setOutputOptionsMark;

  // Change handlers (public so that the main window's "&Normal Run" and tests
  // can act as the user does). The Exit handlers commit an edit as leaving it does.
  void RbNormalRunClick();
  void CbRepeatDriversClick();
  void CbResetStatesClick();
  void CbHoldStatesConstantClick();
  void CbRuntoSSClick();
  void EdRepeatDriveTimeExit();
  void EdResetStateTimeExit();
  void EdSSCriteriaExit();
  void EdSSTimeExit();
  void RbOutputClick();
  void EdOutputTimeStepExit();
  void EdOutputOffsetExit();
  void EdOutputDayofYearExit();
  void CbAppendOutputClick();
  void METimeStepExit();
  void MEDiscreteStepExit();
  void MeErrorMultExit();
  void BtnDefaultsClick();
  void BtnOKClick();
  void BtnCancelClick();
  void BtnChooseStatesClick();

  QTabWidget* pages;
  QRadioButton *RbNormalRun, *RbSpecialRun;
  QCheckBox *CbRepeatDrivers, *CbResetStates, *CbHoldStatesConstant, *CbRuntoSS;
  QLineEdit *EdRepeatDriveTime, *EdResetStateTime, *EdSSCriteria, *EdSSTime;
  QLabel *LblRepeatUnit, *LblResetUnit, *LblSSCriteria, *LblSSTime;
  QPushButton* BtnChooseStates;
  QRadioButton *RbOutputIntervals, *RbOutEndofRunOnly, *RbOutputIntervalsAnnual;
  QLineEdit *EdOutputTimeStep, *EdOutputOffset, *EdOutputDayofYear;
  QLabel *LblOutputUnit, *LblCaution;
  QCheckBox* CbAppendOutput;
  QLineEdit *METimeStep, *MEDiscreteStep, *MeErrorMult;
  QLabel *LblTimeStepUnit, *LblDiscreteUnit;
  QPushButton *BtnDefaults, *BtnOK, *BtnCancel;

 protected:
  void reject() override;  // the title bar's close button and Escape: keep the changes
  // Enter in a box acts as leaving it (the box reports that itself), not as OK.
  void keyPressEvent(QKeyEvent* e) override;

 private:
  // Sets a box or radio from code; when its state changes the box's handler
  // stores the new state, as a click would.
  void SetCheck(QCheckBox* box, bool on);
  void StoreRepeat();
  void StoreReset();
  void StoreHold();
  void StoreRunToSS();
  void StoreOutputChoice();
  void SetNormal(bool normal);
  void KeepPrevious(const char* message);
  // Runs an edit's leave handler once, however often the toolkit reports leaving.
  template <class F>
  void Leave(F&& f);

  WindowSession& s_;
  UiDialogs& d_;
  TFmStates* stateGrid_;
  bool leaving_ = false;
  std::vector<bool> savedResetMarks_;  // the states' reset marks at showing
};

}  // namespace nuv
