// The state variable and process grid: the modal editor of the state
// variables' values and hold/reset marks (state mode), and the read-only list
// of every process beside the parameter editor (process mode).
#pragma once

#include <QDialog>

#include "stypes.h"

class QPushButton;
class QTableWidget;
class QTableWidgetItem;

namespace nuv {

struct WindowSession;
class UiDialogs;

class TFmStates : public QDialog {
  Q_OBJECT
 public:
  TFmStates(WindowSession& s, UiDialogs& dialogs, QWidget* parent = nullptr);

  // State mode, modal; returns the dialog's result.
  int ShowStates();
  // Process mode, beside the parameter editor; returns at once. With an owner
  // (the modal parameter editor) the list is that window's own, so it comes up
  // in front of it and can be used while the owner is modal.
  void ShowProcess(QWidget* owner = nullptr);
  // Hides the window and gives it back to the window it was created under.
  void Dismiss();
  // Refills the process columns from the process table.
  void UpdateProcess();
  // Writes values and marks back into the state table. False (after the error
  // box) when a value cell is not a number; the rows above it are stored.
  bool SaveStates();
  void ClearGrid();

  bool processMode() const { return processMode_; }

  void BtnOKClick();
  void BtnCancelClick();

  QTableWidget* grid;
  QPushButton *BtnOK, *BtnCancel;

 protected:
  void reject() override;
  // Enter in the grid moves to the next row's value instead of pressing OK.
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void CheckBoxClicked(QTableWidgetItem* item);
  void SizeToContent();

  // Puts the window under `owner` (null: the window it was created under).
  void Reparent(QWidget* owner);

  WindowSession& s_;
  UiDialogs& d_;
  QWidget* home_;
  statearray saved_;
  bool processMode_ = false;
  bool filling_ = false;
};

}  // namespace nuv
