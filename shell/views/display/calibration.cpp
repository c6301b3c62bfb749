#include "calibration.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "display.h"
#include "fitdialog.h"
#include "numfmt.h"
#include "paramlist.h"
#include "windowsession.h"

namespace nuv {

namespace {

// A value with its leading digits in view: a number longer than the box
// shows its start, not its end.
void ShowValue(QLineEdit* e, double v) {
  e->setText(QString::fromStdString(FloatToStr(v)));
  e->setCursorPosition(0);
}

}  // namespace

TCalibrationPanel::TCalibrationPanel(TDataForm& display) : QWidget(&display), display_(display) {
  auto* grid = new QGridLayout(this);
  for (int i = 0; i < kSlots; ++i) {
    const int n = i + 1;
    lblPar_[i] = new TClickLabel(QString("Parameter %1").arg(n), this);
    lblPar_[i]->setObjectName(QString("lblPar%1").arg(n));
    lblPar_[i]->setProperty("tag", n);
    lblPar_[i]->setCursor(Qt::PointingHandCursor);
    lblPar_[i]->setToolTip("Click to choose a parameter");
    mePar_[i] = new QLineEdit(this);
    mePar_[i]->setObjectName(QString("mePar%1").arg(n));
    mePar_[i]->setProperty("tag", n);
    mePar_[i]->setEnabled(false);
    // Wide enough for a value of 17 significant digits with its sign.
    mePar_[i]->setFixedWidth(
        std::max(130, mePar_[i]->fontMetrics().horizontalAdvance("-0.00223131182539130") + 14));
    grid->addWidget(lblPar_[i], i, 0);
    grid->addWidget(mePar_[i], i, 1);
    connect(lblPar_[i], &TClickLabel::clicked, this, &TCalibrationPanel::LabelClicked);
    connect(mePar_[i], &QLineEdit::editingFinished, this, [this, n] { StoreSlot(n); });
  }
  cbParams_ = new QCheckBox("Parameters", this);
  cbStates_ = new QCheckBox("States", this);
  cbParams_->setChecked(true);
  cbStates_->setChecked(true);
  grid->addWidget(cbParams_, kSlots, 0);
  grid->addWidget(cbStates_, kSlots, 1);
  btnRun_ = new QPushButton("Run", this);
  btnRun_->setAutoDefault(false);
  grid->addWidget(btnRun_, kSlots + 1, 0, 1, 2);
  btnFit_ = new QPushButton("Fit...", this);
  btnFit_->setAutoDefault(false);
  grid->addWidget(btnFit_, kSlots + 2, 0, 1, 2);
  // Each box mirrors its twin in the reload dialog through the display's hooks;
  // only the user's clicks travel, so the two never call each other back.
  connect(cbParams_, &QCheckBox::clicked, this, [this](bool on) {
    if (display_.reloadParamsClicked) display_.reloadParamsClicked(on);
  });
  connect(cbStates_, &QCheckBox::clicked, this, [this](bool on) {
    if (display_.reloadStatesClicked) display_.reloadStatesClicked(on);
  });
  connect(btnRun_, &QPushButton::clicked, this, [this] { RunClick(); });
  fit_ = std::make_unique<TFitAction>(display_, *this);
  connect(btnFit_, &QPushButton::clicked, this, [this] { fit_->Run(); });

  picker_ = new TFmParamList(*this, display_.dialogs(), &display_);
}

TCalibrationPanel::~TCalibrationPanel() = default;

std::string TCalibrationPanel::SlotCaption(int n) const {
  return lblPar_[n - 1]->text().toStdString();
}
QLineEdit* TCalibrationPanel::SlotEdit(int n) const { return mePar_[n - 1]; }
TClickLabel* TCalibrationPanel::SlotLabel(int n) const { return lblPar_[n - 1]; }

void TCalibrationPanel::LabelClicked() {
  // The slot is the number after "lblPar" in the clicked label's name.
  const QString name = sender() ? sender()->objectName() : QString();
  OpenPicker(name.mid(6).toInt());
}

void TCalibrationPanel::OpenPicker(int n) {
  picker_->TargetSlot = n;
  picker_->exec();
}

bool TCalibrationPanel::Pin(int n, const std::string& s) {
  const ModelData& md = display_.session().md;
  const int k = md.FindSymbol(kParamSymbol, s);
  for (int m = 1; m <= kSlots; ++m)
    if (m != n && SlotCaption(m) == s) {
      display_.dialogs().Warning("That parameter is already displayed");
      return false;
    }
  lblPar_[n - 1]->setText(QString::fromStdString(s));
  ShowValue(mePar_[n - 1], md.par[k].value);
  mePar_[n - 1]->setEnabled(true);
  return true;
}

void TCalibrationPanel::StoreSlot(int n) {
  if (storing_ || n < 1 || n > kSlots) return;
  const std::string caption = SlotCaption(n);
  if (caption.find("Parameter") != std::string::npos) return;
  storing_ = true;
  QLineEdit* e = mePar_[n - 1];
  try {
    ModelData& md = display_.session().md;
    const int k = md.FindSymbol(kParamSymbol, caption);
    if (e->isModified()) {
      double v = 0;
      e->setModified(false);
      if (TryStrToFloat(e->text().toStdString(), v)) {
        // A value typed here is an edit of the parameters like one made in
        // the editor: closing asks before it is lost.
        if (md.par[k].value != v) display_.session().ParamsChanged = true;
        md.par[k].value = v;
      } else {
        display_.dialogs().Warning("Please choose a number");
        e->setFocus();
      }
    }
  } catch (const std::exception& ex) {
    display_.dialogs().Error(ex.what());
  }
  RefreshMeParCalibrate();
  storing_ = false;
}

void TCalibrationPanel::RefreshMeParCalibrate() {
  const ModelData& md = display_.session().md;
  for (int i = 0; i < kSlots; ++i) {
    const std::string caption = lblPar_[i]->text().toStdString();
    if (caption.find("Parameter") != std::string::npos) continue;
    try {
      const int k = md.FindSymbol(kParamSymbol, caption);
      ShowValue(mePar_[i], md.par[k].value);
    } catch (const std::exception& ex) {
      display_.dialogs().Error(ex.what());
    }
  }
}

void TCalibrationPanel::RunClick() {
  Dialogs& d = display_.dialogs();
  if (!d.AskYesNo("Rerun model using current run options?")) return;
  // Rereading the parameter file would replace unsaved edits (the editor's,
  // this panel's or a fit's taken values): the user decides.
  bool keepEdits = false;
  if (cbParams_->isChecked() && display_.session().ParamsChanged) {
    const Answer a = d.Message(kRerunDiscardsEdits, MsgType::Confirmation, MsgButtons::YesNoCancel);
    if (a == Answer::Cancel) return;
    keepEdits = a == Answer::No;
  }
  // The reload and the run report their own failures; anything that still
  // escapes them is shown here, and the grid shows what the file now holds.
  // The chart as it stands stays behind the new one as faint lines, so the
  // change the new values make can be seen.
  display_.KeepOverlay();
  if (display_.rerun) {
    display_.RerunKeepsEdits = keepEdits;
    try {
      display_.rerun();
    } catch (const std::exception& e) {
      d.Error(e.what());
    }
    display_.RerunKeepsEdits = false;
  }
  if (display_.LoadOutputFileShowingErrors()) display_.UpdateChart();
  if (display_.session().variant.calibrationRaisesErrorWindow && display_.raiseErrorWindow)
    display_.raiseErrorWindow();
}

}  // namespace nuv
