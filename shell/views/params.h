// The parameter editor: one coloured tab per process with parameters, the
// process's value and a grid of its parameters; it can recompute every
// process from the edited values at the present time.
#pragma once

#include <QDialog>
#include <vector>

class QPushButton;

namespace nuv {

struct Session;
class UiDialogs;
class TFmStates;
class TqvPageControl;
class TqvTabSheet;

inline constexpr const char* kNoDriverFile =
    "No Driver File. Process values will not be calculated.";
inline constexpr const char* kInvalidParameter =
    "Invalid Parameter. Process values will not be calculated.";
inline constexpr const char* kParamsWillBeLost =
    "Previous parameter values will be lost if you proceed. Continue?";

class TFmParameter : public QDialog {
  Q_OBJECT
 public:
  TFmParameter(Session& s, UiDialogs& dialogs, TFmStates* stateGrid, QWidget* parent = nullptr);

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

  TqvPageControl* pageControl;
  QPushButton *BtnUpdate, *BtnShowAll, *BtnOK, *BtnCancel;
  // The process behind each tab, in tab order.
  std::vector<int> tabProcess;
  std::vector<TqvTabSheet*> sheets;

 protected:
  void reject() override;
  // Enter in a grid commits the cell being typed into instead of pressing OK.
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void Refresh();  // the showing steps: caption, processes, labels and values

  Session& s_;
  UiDialogs& d_;
  TFmStates* stateGrid_;
  bool confirmed_ = false;
};

}  // namespace nuv
