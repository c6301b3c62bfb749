// The calibrate dialog: sets every species' qmin, gC and gN and the shared
// betaNe, alphaN and psi so that the model is at steady state at the present
// time, after the user confirms.
#pragma once

#include <QDialog>
#include <functional>

#include "equations.h"

class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace nuv {

struct Session;
class UiDialogs;

inline constexpr const char* kCalibrateQuestion =
    "Are you sure you want to calibrate the model now? \nDoing so will modify the parameter values.";

// The calibration on a session: the drivers are read for the present time
// through `setDrivers`, then the model's parameters are set.
using Calibrator =
    std::function<SpeciesCalibration(Session&, double presentTime, const DriverSetter& setDrivers)>;

// The calibration the dialogs start with. The multi-species program links the
// calibrator of its model (speciescalibrator.cpp), which sets it as the
// program starts; the other programs carry neither the model nor a calibrator.
void SetSpeciesCalibrator(Calibrator c);
const Calibrator& SpeciesCalibrator();

// Reads the driver file for one time: opens it, sets the driver table, closes it.
void ReadDriversAt(Session& s, paramarray& drive, double time);

class TFmCalculate : public QDialog {
  Q_OBJECT
 public:
  TFmCalculate(Session& s, UiDialogs& dialogs, QWidget* parent = nullptr);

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
  // The calibration itself; SpeciesCalibrator() at creation.
  Calibrator calibrate;

  // What the last completed calibration stored.
  const SpeciesCalibration& last() const { return last_; }

  QPlainTextEdit* memo;
  QPushButton *BtnYes, *BtnCancel, *BtnOK;
  QGroupBox* GbStatus;
  QLineEdit* EdStatus;

 private:
  void SetStatus(const char* text);

  Session& s_;
  UiDialogs& d_;
  SpeciesCalibration last_;
};

}  // namespace nuv
