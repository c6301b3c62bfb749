// The parameter picker "Model Parameters": every parameter by symbol or by
// name, from which one is pinned to a slot of the calibration panel.
#pragma once

#include <QDialog>

class QLineEdit;
class QListWidget;
class QRadioButton;
class QPushButton;
class QStackedLayout;

namespace nuv {

struct ModelData;
class Dialogs;
class TCalibrationPanel;

class TFmParamList : public QDialog {
  Q_OBJECT

 public:
  TFmParamList(TCalibrationPanel& panel, Dialogs& dialogs, QWidget* parent);

  // Lists every parameter's symbol and name in table order; selects the first.
  void Fill(const ModelData& md);

  int TargetSlot = 1;

  // "Select" or a double click: pin the selected parameter to the target slot.
  void SelectClick();
  // Shows the symbol list (true) or the name list (false).
  void ShowSymbols(bool symbols);
  // Selects item i in both lists, as a click in either does.
  void SelectIndex(int i);

  QListWidget* SymbolList() const { return lbxSymbols_; }
  QListWidget* NameList() const { return lbxNames_; }
  QRadioButton* SymbolsRadio() const { return rbSymbols_; }
  QRadioButton* NamesRadio() const { return rbNames_; }
  // The filter above the lists: only parameters whose symbol or name holds it show.
  QLineEdit* Filter() const { return edFilter_; }

 private:
  void ApplyFilter();

  TCalibrationPanel& panel_;
  Dialogs& dlg_;
  QStackedLayout* lists_ = nullptr;
  QListWidget* lbxSymbols_ = nullptr;
  QListWidget* lbxNames_ = nullptr;
  QLineEdit* edFilter_ = nullptr;
  QRadioButton* rbSymbols_ = nullptr;
  QRadioButton* rbNames_ = nullptr;
  QPushButton* btnSelect_ = nullptr;
  QPushButton* btnCancel_ = nullptr;
};

}  // namespace nuv
