/*
 * Builds two parallel lists of the model's parameters, symbols and names, and pins the chosen one
 * to a slot of the calibration panel. Row i of either list stands for parameter i + 1 of the
 * table, so a selection or a hidden flag worked out for one list is applied to the other by row
 * number alone. The symbol list is the reference: the filter and the Select action take the
 * current row from it. Fill loads the lists and must run before there is anything to select;
 * SelectClick then pins to whatever TargetSlot holds at that moment.
 */
#include "paramlist.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>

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
  lb->setMinimumHeight(8 * (lb->fontMetrics().height() + 4));
  return lb;
}

// Three columns as wide as the longest item (at least 160 pixels each).
void FitColumns(QListWidget* lb) {
  int widest = 0;
  for (int i = 0; i < lb->count(); ++i)
    widest = std::max(widest, lb->fontMetrics().horizontalAdvance(lb->item(i)->text()));
  // A longest text of 200 pixels gives cells of 216; one of 100 would give 116 and gets 160, as
  // does an empty list.
  lb->setGridSize(QSize(std::max(160, widest + 16), lb->fontMetrics().height() + 4));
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
  edFilter_ = new QLineEdit(this);
  edFilter_->setPlaceholderText("Filter parameters");
  edFilter_->setClearButtonEnabled(true);
  root->addWidget(edFilter_);
  root->addLayout(lists, 1);
  rbSymbols_ = new QRadioButton("Show parameter symbols", this);
  rbNames_ = new QRadioButton("Show parameter names", this);
  // Checked before toggled is connected, so ShowSymbols is not called here; the stacked layout
  // starts on its first widget, the symbol list.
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

  connect(edFilter_, &QLineEdit::textChanged, this, [this] { ApplyFilter(); });
  // One connection serves both buttons: choosing the names unchecks this one, which arrives as
  // toggled(false).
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
  // The parameter table counts from 1 and the list rows from 0.
  for (int k = 1; k <= md.ModelDef.numparams; ++k) {
    lbxSymbols_->addItem(QString::fromStdString(md.par[k].symbol));
    lbxNames_->addItem(QString::fromStdString(md.par[k].name));
  }
  FitColumns(lbxSymbols_);
  FitColumns(lbxNames_);
  // Order matters: the filter may still hold text from an earlier showing and then moves the
  // selection off row 0, and ShowSymbols comes last to scroll to the final selection.
  SelectIndex(0);
  ApplyFilter();
  ShowSymbols(rbSymbols_->isChecked());
}

void TFmParamList::ShowSymbols(bool symbols) {
  // The stacked layout shows one list at the full size of the other.
  lists_->setCurrentWidget(symbols ? lbxSymbols_ : lbxNames_);
  // The selection may have moved while this list was hidden, so its current item is brought into
  // view; there is none when the list is empty.
  if (QListWidgetItem* it = lists_->currentWidget() == lbxSymbols_ ? lbxSymbols_->currentItem()
                                                                  : lbxNames_->currentItem())
    static_cast<QListWidget*>(lists_->currentWidget())->scrollToItem(it);
}

void TFmParamList::ApplyFilter() {
  // A parameter shows when its symbol or its name holds the text; the
  // selection moves to the first one shown when it was filtered away.
  const QString text = edFilter_->text();
  // Stays -1 when nothing matches. The selection then rests on a hidden row, which SelectClick
  // refuses. An empty filter text matches every row.
  int first = -1;
  for (int i = 0; i < lbxSymbols_->count(); ++i) {
    const bool show = lbxSymbols_->item(i)->text().contains(text, Qt::CaseInsensitive) ||
                      lbxNames_->item(i)->text().contains(text, Qt::CaseInsensitive);
    lbxSymbols_->item(i)->setHidden(!show);
    lbxNames_->item(i)->setHidden(!show);
    if (show && first < 0) first = i;
  }
  const int cur = lbxSymbols_->currentRow();
  if (first >= 0 && (cur < 0 || lbxSymbols_->item(cur)->isHidden())) {
    lbxSymbols_->setCurrentRow(first);
    SelectIndex(first);
  }
}

void TFmParamList::SelectIndex(int i) {
  // Also drops the -1 that currentRowChanged sends when a list loses its current row, for example
  // on clear.
  if (i < 0 || i >= lbxSymbols_->count()) return;
  for (QListWidget* lb : {lbxSymbols_, lbxNames_}) {
    if (lb->currentRow() == i) continue;
    // Without the block, moving the other list would enter this method again through
    // currentRowChanged.
    const QSignalBlocker block(lb);
    lb->setCurrentRow(i);
  }
}

void TFmParamList::SelectClick() {
  const int i = lbxSymbols_->currentRow();
  if (i < 0 || lbxSymbols_->item(i)->isHidden()) return;
  const std::string s = lbxSymbols_->item(i)->text().toStdString();
  if (TargetSlot < 1 || TargetSlot > TCalibrationPanel::kSlots) {
    dlg_.Message("There`s a problem with the selection of a parameter", MsgType::Information,
                 MsgButtons::Ok);
    reject();
    return;
  }
  try {
    // The picker closes only when Pin returns true; after false or an error it stays open for
    // another choice.
    if (panel_.Pin(TargetSlot, s)) accept();
  } catch (const std::exception& e) {
    dlg_.Error(e.what());
  }
}

}  // namespace nuv
