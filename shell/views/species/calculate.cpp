/*
 * Asks for confirmation, then calibrates the model's parameters at the session's present time. The
 * calibration is a replaceable function, taken from the model when the dialog is built and empty
 * when the model offers none. BtnYesClick passes it a setter that reads the drivers from the
 * session and notes that they were read; after a failure that note decides whether the parameters
 * count as changed. Yes leaves the dialog open, while OK and Cancel close it.
 */
#include "calculate.h"

#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "driversat.h"
#include "windowsession.h"
#include "uidialogs.h"
#include "viewutil.h"

namespace nuv {

// The capability is checked here to choose between an empty function and a real one. It is looked
// up again at each call because the function works on the model passed to it, which need not be
// this one.
Calibration CalibrationOf(Model& model) {
  if (!model.calibrationCapability()) return {};
  return [](Model& m, ModelData& md, double time, const DriverSetter& setDrivers) {
    CalibrationCapability* c = m.calibrationCapability();
    if (!c) throw Exception(kCannotCalibrate);
    c->Calibrate(md, time, setDrivers);
  };
}

// Reads the parameter s, not s_: calibrate is declared before s_ and so is initialized first. The
// session must already hold a model.
TFmCalculate::TFmCalculate(WindowSession& s, UiDialogs& dialogs, QWidget* parent)
    : QDialog(parent), calibrate(CalibrationOf(*s.model)), s_(s), d_(dialogs) {
  setObjectName("FmCalculate");
  setWindowTitle("Calibrate");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);

  auto* frame = new QFrame;
  frame->setFrameShape(QFrame::Panel);
  frame->setFrameShadow(QFrame::Sunken);
  memo = new QPlainTextEdit(kCalibrateQuestion);
  memo->setEnabled(false);
  memo->setFrameShape(QFrame::NoFrame);
  memo->setFixedHeight(memo->fontMetrics().height() * 3 + 8);
  {
    QPalette pal = memo->palette();
    pal.setColor(QPalette::Base, palette().color(QPalette::Window));
    pal.setColor(QPalette::Disabled, QPalette::Base, palette().color(QPalette::Window));
    // A disabled memo would draw the question in the greyed text colour, so the Disabled group
    // gets the normal window text colour.
    pal.setColor(QPalette::Disabled, QPalette::Text, palette().color(QPalette::WindowText));
    memo->setPalette(pal);
  }
  BtnYes = new QPushButton("&Yes");
  BtnYes->setDefault(true);
  BtnCancel = new QPushButton("&Cancel");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(BtnYes);
  buttons->addWidget(BtnCancel);
  auto* fv = new QVBoxLayout(frame);
  fv->addWidget(memo);
  fv->addLayout(buttons);

  GbStatus = new QGroupBox("Status");
  EdStatus = new QLineEdit;
  EdStatus->setEnabled(false);
  BtnOK = new QPushButton("&OK");
  auto* gh = new QHBoxLayout(GbStatus);
  gh->addWidget(EdStatus, 1);
  gh->addWidget(BtnOK);

  auto* v = new QVBoxLayout(this);
  v->addWidget(frame);
  v->addWidget(GbStatus);
  resize(380, 200);

  connect(BtnYes, &QPushButton::clicked, this, [this] { BtnYesClick(); });
  connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
  connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
}

int TFmCalculate::Execute() { return exec(); }

// setText only schedules a repaint, which would wait until BtnYesClick returns to the event loop;
// repaint() draws at once.
void TFmCalculate::SetStatus(const char* text) {
  EdStatus->setText(text);
  // The status is seen while the calibration works.
  EdStatus->repaint();
}

void TFmCalculate::BtnYesClick() {
  // The status texts are the model's.
  const CalibrationCapability* texts = s_.model->calibrationCapability();
  SetStatus(texts ? texts->CalibratingStatus() : "");
  WindowSession& s = s_;
  bool driversRead = false;
  const DriverSetter setDrivers = [&s, &driversRead](paramarray& drive, double time) {
    ReadDriversAt(s, *s.dialogs, drive, time);
    // Set after the read, so that drivers that fail to load leave it false and the parameters are
    // not reported as changed.
    driversRead = true;
  };
  // Once the drivers are read the parameters start to change, even when a
  // formula fails part way: the last output no longer matches them, and they
  // are worth saving.
  auto changed = [this] {
    s_.ParamsChanged = true;
    if (calibrated) calibrated();
  };
  try {
    // Calling an empty std::function would throw std::bad_function_call, whose text tells the user
    // nothing.
    if (!calibrate) throw Exception(kCannotCalibrate);
    calibrate(*s_.model, s_.md, s_.times.PresentTime, setDrivers);
  } catch (const std::exception& e) {
    if (driversRead) changed();
    d_.Error(e.what());
    return;
  }
  SetStatus(texts ? texts->CalibratedStatus() : "");
  changed();
}

void TFmCalculate::BtnOKClick() {
  EdStatus->clear();
  accept();
}

void TFmCalculate::BtnCancelClick() { reject(); }

}  // namespace nuv
