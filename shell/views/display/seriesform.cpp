/*
 * Shows the display's series in a list and carries the choice back, in one of two ways set by the
 * axis mark. For the X axis the chosen item's name is stored through XSeriesName(); for the
 * dependent axis the selection is copied row by row from the display's own series list and back,
 * which relies on both lists having the same order. Prepare and OkClick each read the mark, so it
 * must not change between them. Clear Selection changes the plot list at once, before OK or
 * Cancel.
 */
#include "seriesform.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "display.h"

namespace nuv {

TFmSeries::TFmSeries(TDataForm& display) : QDialog(&display), display_(display) {
  setWindowTitle("Dialog");
  // Comes before the list exists: Qt holds back a hidden widget's resize event until it is shown,
  // so resizeEvent finds lbx_ set.
  resize(640, 360);
  auto* root = new QVBoxLayout(this);
  lbx_ = new QListWidget(this);
  lbx_->setSortingEnabled(true);
  lbx_->setFlow(QListView::TopToBottom);
  lbx_->setWrapping(true);
  lbx_->setResizeMode(QListView::Adjust);
  lbx_->setUniformItemSizes(true);
  root->addWidget(lbx_, 1);
  auto* buttons = new QHBoxLayout;
  btnClear_ = new QPushButton("Clear Selection", this);
  btnOk_ = new QPushButton("OK", this);
  btnCancel_ = new QPushButton("Cancel", this);
  // Buttons in a dialog are auto-default, so Enter would press this one while it has the focus.
  btnClear_->setAutoDefault(false);
  btnOk_->setDefault(true);
  buttons->addWidget(btnClear_);
  buttons->addStretch(1);
  buttons->addWidget(btnOk_);
  buttons->addWidget(btnCancel_);
  root->addLayout(buttons);
  connect(btnClear_, &QPushButton::clicked, this, [this] { ClearClick(); });
  connect(btnOk_, &QPushButton::clicked, this, [this] { accept(); });
  connect(btnCancel_, &QPushButton::clicked, this, [this] { reject(); });
}

void TFmSeries::Prepare() {
  display_.FillListBox(lbx_);
  display_.SetListColumns(lbx_, width());
  if (display_.Mark() == AxisMark::X) {
    setWindowTitle("Independent Axis - Choose one series.");
    lbx_->setSelectionMode(QAbstractItemView::SingleSelection);
    btnClear_->setVisible(false);
    btnClear_->setEnabled(false);
    const QString x = QString::fromStdString(display_.XSeriesName());
    for (int i = 0; i < lbx_->count(); ++i)
      if (lbx_->item(i)->text() == x) {
        // The item is found by its text; a name that is not in the list leaves nothing selected
        // here.
        lbx_->setCurrentRow(i);
        lbx_->item(i)->setSelected(true);
        break;
      }
  } else {
    setWindowTitle("Dependent Axis - Choose series.");
    lbx_->setSelectionMode(QAbstractItemView::MultiSelection);
    btnClear_->setVisible(true);
    btnClear_->setEnabled(true);
    QListWidget* series = display_.SeriesList();
    for (int i = 0; i < lbx_->count() && i < series->count(); ++i)
      lbx_->item(i)->setSelected(series->item(i)->isSelected());
  }
}

void TFmSeries::ClearClick() {
  for (int i = 0; i < lbx_->count(); ++i) {
    QListWidgetItem* it = lbx_->item(i);
    if (!it->isSelected()) continue;
    it->setSelected(false);
    display_.Plot().Remove(it->text().toStdString());
  }
}

void TFmSeries::OkClick() {
  if (display_.Mark() == AxisMark::X) {
    const auto sel = lbx_->selectedItems();
    // With nothing selected the X series stays as it was.
    if (!sel.isEmpty()) display_.XSeriesName() = sel.first()->text().toStdString();
    return;
  }
  QListWidget* series = display_.SeriesList();
  for (int i = 0; i < lbx_->count() && i < series->count(); ++i)
    series->item(i)->setSelected(lbx_->item(i)->isSelected());
}

void TFmSeries::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  display_.SetListColumns(lbx_, width());
}

}  // namespace nuv
