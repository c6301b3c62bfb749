/*
 * Edits the scale of the axis that the display's Mark() names at the time of each call. Prepare
 * copies the axis state into the controls, and filling_ keeps the signals this causes from being
 * taken for user input. The axis type goes to the display as soon as it is switched, while the
 * range is written back only by OkClick; the OK button itself just accepts the dialog.
 */
#include "scaledlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "display.h"
#include "numfmt.h"

namespace nuv {

TDlgScale::TDlgScale(TDataForm& display) : QDialog(&display), display_(display) {
  setWindowTitle("Axis Parameters");
  auto* root = new QVBoxLayout(this);
  rgAxisType_ = new QGroupBox("Axis Type", this);
  auto* types = new QHBoxLayout(rgAxisType_);
  rbLinear_ = new QRadioButton("Li&near", rgAxisType_);
  rbLog_ = new QRadioButton("Lo&garithmic", rgAxisType_);
  rbLinear_->setChecked(true);
  types->addWidget(rbLinear_);
  types->addWidget(rbLog_);
  root->addWidget(rgAxisType_);

  root->addWidget(new QLabel("Scale", this));
  auto* grid = new QGridLayout;
  edMin_ = new QLineEdit(this);
  edMax_ = new QLineEdit(this);
  edInc_ = new QLineEdit(this);
  const char* labels[3] = {"&Minimum", "Ma&ximum", "&Increment"};
  QLineEdit* edits[3] = {edMin_, edMax_, edInc_};
  for (int i = 0; i < 3; ++i) {
    auto* l = new QLabel(labels[i], this);
    l->setBuddy(edits[i]);
    grid->addWidget(l, i, 0);
    grid->addWidget(edits[i], i, 1);
    // The increment is hidden but still in use: Prepare fills it and OkClick reads it back, so a
    // manual range passes the axis's increment on.
    if (edits[i] == edInc_) l->setVisible(false);
    QLineEdit* e = edits[i];
    // editingFinished comes on Enter or when the focus leaves, not with each key.
    connect(e, &QLineEdit::editingFinished, this, [this, e] { EditLeft(e); });
  }
  edInc_->setVisible(false);
  root->addLayout(grid);
  cbAuto_ = new QCheckBox("&Auto Scale", this);
  root->addWidget(cbAuto_);

  auto* buttons = new QHBoxLayout;
  btnOk_ = new QPushButton("&OK", this);
  btnCancel_ = new QPushButton("&Cancel", this);
  btnOk_->setDefault(true);
  buttons->addStretch(1);
  buttons->addWidget(btnOk_);
  buttons->addWidget(btnCancel_);
  root->addLayout(buttons);
  connect(btnOk_, &QPushButton::clicked, this, [this] { accept(); });
  connect(btnCancel_, &QPushButton::clicked, this, [this] { reject(); });
  // The axis type takes effect at once, whatever button closes the dialog.
  connect(rbLog_, &QRadioButton::toggled, this, [this] { AxisTypeChanged(); });
}

void TDlgScale::Prepare() {
  filling_ = true;
  const AxisMark a = display_.Mark();
  if (a == AxisMark::X) {
    setWindowTitle("Independent Axis");
    // Runs before the axis state is read below, so the edits show the range it leaves.
    display_.RecomputeAutoRange(AxisMark::X);
  } else {
    setWindowTitle("Dependent Axis");
  }
  const AxisState& ax = display_.Axis(a);
  (ax.log ? rbLog_ : rbLinear_)->setChecked(true);
  edMin_->setText(QString::fromStdString(FloatToStr(ax.min)));
  edMax_->setText(QString::fromStdString(FloatToStr(ax.max)));
  edInc_->setText(QString::fromStdString(FloatToStr(ax.increment)));
  // From here on only typing marks an edit as modified, which is what EditLeft tests.
  for (QLineEdit* e : {edMin_, edMax_, edInc_}) e->setModified(false);
  cbAuto_->setChecked(ax.automatic);
  filling_ = false;
}

void TDlgScale::AxisTypeChanged() {
  if (filling_) return;
  display_.SetAxisLog(display_.Mark(), rbLog_->isChecked());
}

void TDlgScale::EditLeft(QLineEdit* e) {
  // Tabbing through an edit keeps Auto Scale; a typed value turns it off, since OkClick ignores
  // the texts while the box is checked.
  if (filling_ || !e->isModified()) return;
  cbAuto_->setChecked(false);
}

void TDlgScale::OkClick() {
  const AxisMark a = display_.Mark();
  if (cbAuto_->isChecked()) {
    display_.SetAxisAuto(a);
    return;
  }
  try {
    // All three texts are converted before the one call that changes the axis, so a bad increment
    // cannot leave a new minimum behind.
    const double mn = StrToFloat(edMin_->text().toStdString());
    const double mx = StrToFloat(edMax_->text().toStdString());
    const double inc = StrToFloat(edInc_->text().toStdString());
    display_.SetAxisManual(a, mn, mx, inc);
  } catch (const std::exception& ex) {
    display_.dialogs().Error(ex.what());
  }
}

}  // namespace nuv
