// The parameter editor: one coloured tab per process with parameters, the
// process's value and a grid of its parameters; it can recompute every
// process from the edited values at the present time.
#pragma once

#include <QDialog>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

namespace nuv {

struct WindowSession;
class UiDialogs;
class TFmStates;
class TPageControl;
class TTabSheet;

inline constexpr const char* kNoDriverFile =
    "No Driver File. Process values will not be calculated.";
inline constexpr const char* kInvalidParameter =
    "Invalid Parameter. Process values will not be calculated.";
inline constexpr const char* kParamsWillBeLost =
    "Previous parameter values will be lost if you proceed. Continue?";

class TFmParameter : public QDialog {
  Q_OBJECT
 public:
  TFmParameter(WindowSession& s, UiDialogs& dialogs, TFmStates* stateGrid, QWidget* parent = nullptr);

  // Opened by the user: starts unconfirmed, recomputes and shows; modal.
  int Execute();
  // The showing steps without the modal loop (Execute runs them first).
  void PrepareShow();

  // The edited values become the parameter table; false (after the error box)
  // when a cell is not a number, the cells before it being stored.
  bool updateparams();
  void CalculateProcesses();
  bool UpdateProcesses();

  void BtnUpdateClick();
  void BtnShowAllClick();
  void BtnOKClick();
  void BtnCancelClick();

  // (Re)creates one page per process with parameters from the tables, after
  // removing the pages of an earlier layout (the multi-species program's
  // tables change when the number of species is chosen).
  void BuildPages();

  // The page control: coloured tabs, or in the multi-species program plain ones.
  TPageControl* pageControl = nullptr;
  QPushButton *BtnUpdate, *BtnShowAll, *BtnOK, *BtnCancel;
  // The process behind each tab, in tab order.
  std::vector<int> tabProcess;
  std::vector<TTabSheet*> sheets;  // in tab order

 protected:
  void reject() override;
  // Enter in a grid commits the cell being typed into instead of pressing OK.
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void Refresh();  // the showing steps: caption, processes, labels and values

  WindowSession& s_;
  UiDialogs& d_;
  TFmStates* stateGrid_;
  bool confirmed_ = false;
};

}  // namespace nuv
