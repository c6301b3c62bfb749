#include "paramlist.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "calibration.h"
#include "dialogs.h"
#include "stypes.h"

namespace nuv {

namespace {
QListWidget* MakeList(QWidget* parent) {
  auto* lb = new QListWidget(parent);
  lb->setFlow(QListView::TopToBottom);
  lb->setWrapping(true);
  lb->setResizeMode(QListView::Adjust);
  lb->setUniformItemSizes(true);
  lb->setSelectionMode(QAbstractItemView::SingleSelection);
  lb->setGridSize(QSize(160, lb->fontMetrics().height() + 4));  // three columns
  return lb;
}
}  // namespace

TFmParamList::TFmParamList(TCalibrationPanel& panel, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      panel_(panel),
      dlg_(dialogs) {
  setWindowTitle("Model Parameters");
  resize(520, 400);
  auto* root = new QVBoxLayout(this);
  lists_ = new QStackedLayout;
  auto* lists = lists_;
  lbxSymbols_ = MakeList(this);
  lbxNames_ = MakeList(this);
  lists->addWidget(lbxSymbols_);
  lists->addWidget(lbxNames_);
  root->addLayout(lists, 1);
  rbSymbols_ = new QRadioButton("Show parameter symbols", this);
  rbNames_ = new QRadioButton("Show parameter names", this);
  rbSymbols_->setChecked(true);
  root->addWidget(rbSymbols_);
  root->addWidget(rbNames_);
  auto* buttons = new QHBoxLayout;
  btnSelect_ = new QPushButton("Select", this);
  btnCancel_ = new QPushButton("Cancel", this);
  btnSelect_->setDefault(true);
  buttons->addStretch(1);
  buttons->addWidget(btnSelect_);
  buttons->addWidget(btnCancel_);
  root->addLayout(buttons);

  connect(rbSymbols_, &QRadioButton::toggled, this, [this](bool on) { ShowSymbols(on); });
  connect(btnSelect_, &QPushButton::clicked, this, [this] { SelectClick(); });
  connect(btnCancel_, &QPushButton::clicked, this, [this] { reject(); });
  for (QListWidget* lb : {lbxSymbols_, lbxNames_}) {
    connect(lb, &QListWidget::currentRowChanged, this, [this](int i) { SelectIndex(i); });
    connect(lb, &QListWidget::itemDoubleClicked, this, [this] { SelectClick(); });
  }
}

void TFmParamList::Fill(const ModelData& md) {
  lbxSymbols_->clear();
  lbxNames_->clear();
  for (int k = 1; k <= md.ModelDef.numparams; ++k) {
    lbxSymbols_->addItem(QString::fromStdString(md.par[k].symbol));
    lbxNames_->addItem(QString::fromStdString(md.par[k].name));
  }
  SelectIndex(0);
  ShowSymbols(rbSymbols_->isChecked());
}

void TFmParamList::ShowSymbols(bool symbols) {
  lbxSymbols_->setVisible(symbols);
  lbxNames_->setVisible(!symbols);
  lists_->setCurrentWidget(symbols ? lbxSymbols_ : lbxNames_);
}

void TFmParamList::SelectIndex(int i) {
  if (i < 0 || i >= lbxSymbols_->count()) return;
  for (QListWidget* lb : {lbxSymbols_, lbxNames_}) {
    if (lb->currentRow() == i) continue;
    const QSignalBlocker block(lb);
    lb->setCurrentRow(i);
  }
}

void TFmParamList::SelectClick() {
  const int i = lbxSymbols_->currentRow();
  if (i < 0) return;
  const std::string s = lbxSymbols_->item(i)->text().toStdString();
  if (TargetSlot < 1 || TargetSlot > TCalibrationPanel::kSlots) {
    dlg_.Message("There`s a problem with the selection of a parameter", MsgType::Information,
                 MsgButtons::Ok);
    reject();
    return;
  }
  try {
    if (panel_.Pin(TargetSlot, s)) accept();
  } catch (const std::exception& e) {
    dlg_.Error(e.what());
  }
}

}  // namespace nuv
