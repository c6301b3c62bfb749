// The axis scale dialog "Axis Parameters": automatic or manual range and
// linear or logarithmic type of the axis named by the display's axis mark.
#pragma once

#include <QDialog>

class QRadioButton;
class QLineEdit;
class QCheckBox;
class QPushButton;
class QGroupBox;

namespace nuv {

class TDataForm;

class TDlgScale : public QDialog {
  Q_OBJECT

 public:
  explicit TDlgScale(TDataForm& display);

  // Fills the dialog from the chart's axis (the showing step).
  void Prepare();
  // Applies the dialog to the axis; a text that is not a number is reported
  // and leaves the axis as it was.
  void OkClick();

  QRadioButton* LinearRadio() const { return rbLinear_; }
  QRadioButton* LogRadio() const { return rbLog_; }
  QLineEdit* MinEdit() const { return edMin_; }
  QLineEdit* MaxEdit() const { return edMax_; }
  QLineEdit* IncrementEdit() const { return edInc_; }
  QCheckBox* AutoBox() const { return cbAuto_; }

 private:
  void AxisTypeChanged();
  void EditLeft(QLineEdit* e);

  TDataForm& display_;
  QGroupBox* rgAxisType_ = nullptr;
  QRadioButton* rbLinear_ = nullptr;
  QRadioButton* rbLog_ = nullptr;
  QLineEdit* edMin_ = nullptr;
  QLineEdit* edMax_ = nullptr;
  QLineEdit* edInc_ = nullptr;
  QCheckBox* cbAuto_ = nullptr;
  QPushButton* btnOk_ = nullptr;
  QPushButton* btnCancel_ = nullptr;
  bool filling_ = false;
};

}  // namespace nuv
