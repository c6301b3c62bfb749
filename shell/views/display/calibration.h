// The calibration panel beside the chart: four slots to which parameters are
// pinned from the parameter picker, their values typed in, two check boxes
// choosing what the rerun reloads from the parameter file, and the Run button.
#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "clicklabel.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace nuv {

inline constexpr const char* kRerunDiscardsEdits =
    "The parameters have unsaved changes. Rereading the parameter file for this run discards "
    "them.\n\nYes: discard them and use the file's values.\nNo: keep them for this run.";

class TDataForm;
class TFitAction;
class TFmParamList;

class TCalibrationPanel : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSlots = 4;
  explicit TCalibrationPanel(TDataForm& display);
  ~TCalibrationPanel() override;

  // Slot n (1..4): the label's caption, the edit and whether it is enabled.
  std::string SlotCaption(int n) const;
  QLineEdit* SlotEdit(int n) const;
  TClickLabel* SlotLabel(int n) const;
  QCheckBox* ParamsBox() const { return cbParams_; }
  QCheckBox* StatesBox() const { return cbStates_; }
  QPushButton* RunButton() const { return btnRun_; }
  TFmParamList* Picker() const { return picker_; }
  // "Fit...": fits the pinned parameters to observed series.
  QPushButton* FitButton() const { return btnFit_; }
  TFitAction& Fitting() { return *fit_; }

  // A click on slot n's label: the picker opens modally for that slot.
  void OpenPicker(int n);
  // Pins parameter symbol `s` to slot n; false (picker stays open) when another
  // slot already shows it. Throws the symbol lookup's error.
  bool Pin(int n, const std::string& s);
  // Leaving slot n's edit: stores a changed number into the parameter table.
  void StoreSlot(int n);
  // Every pinned slot shows its parameter's current value.
  void RefreshMeParCalibrate();
  // "Run": asks, reloads and runs through the display's hook, reloads the grid.
  void RunClick();

 private:
  void LabelClicked();

  TDataForm& display_;
  TClickLabel* lblPar_[kSlots] = {};
  QLineEdit* mePar_[kSlots] = {};
  QCheckBox* cbParams_ = nullptr;
  QCheckBox* cbStates_ = nullptr;
  QPushButton* btnRun_ = nullptr;
  QPushButton* btnFit_ = nullptr;
  std::unique_ptr<TFitAction> fit_;
  TFmParamList* picker_ = nullptr;
  bool storing_ = false;
};

}  // namespace nuv
