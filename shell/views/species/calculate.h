// The calibrate dialog: calibrates the model at the present time through the
// calibration the program offers (for the multi-species model every species'
// qmin, gC and gN and the shared betaNe, alphaN and psi, so that the model is
// at steady state), after the user confirms.
#pragma once

#include <QDialog>
#include <functional>

#include "stypes.h"
#include "variant.h"

class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace nuv {

struct WindowSession;
class UiDialogs;

inline constexpr const char* kCalibrateQuestion =
    "Are you sure you want to calibrate the model now? \nDoing so will modify the parameter values.";

inline constexpr const char* kCannotCalibrate = "This model cannot be calibrated.";

// Calibration of the model at a time: sets parameters of the tables so that
// the model is at steady state there, reading the drivers for that time
// through the setter. Parameters stored before a failure stay changed.
using Calibration =
    std::function<void(Model& model, ModelData& md, double time, const DriverSetter& setDrivers)>;

// The model's own calibration (its calibration capability); empty when it offers none.
Calibration CalibrationOf(Model& model);

class TFmCalculate : public QDialog {
  Q_OBJECT
 public:
  TFmCalculate(WindowSession& s, UiDialogs& dialogs, QWidget* parent = nullptr);

  // Shown modally by the main window's Calculate command.
  int Execute();

  // "&Yes": calibrates at the present time; the dialog stays open. A failure is
  // shown in the error box; parameters stored before it stay changed.
  void BtnYesClick();
  // "&OK": clears the status and closes with OK.
  void BtnOKClick();
  // "&Cancel": closes with Cancel.
  void BtnCancelClick();

  // Called after every calibration that may have changed parameters: the last
  // output no longer matches them, so the main window disables Chart and Table.
  std::function<void()> calibrated;
  // The calibration itself: the model's at creation; empty when the model
  // offers none.
  Calibration calibrate;

  QPlainTextEdit* memo;
  QPushButton *BtnYes, *BtnCancel, *BtnOK;
  QGroupBox* GbStatus;
  QLineEdit* EdStatus;

 private:
  void SetStatus(const char* text);

  WindowSession& s_;
  UiDialogs& d_;
};

}  // namespace nuv
