/*
 * Fills one grid dialog from the session's model tables in two ways: as a modal editor of states,
 * and as a read-only process list that stays open. A check-box click writes to the state table at
 * once, while typed values wait until OK, when SaveStates reads the whole grid back. The snapshot
 * taken on opening lets Cancel undo the clicks. Either way of opening resets what the other
 * changed: columns, buttons, edit triggers, modality and parent window.
 */
#include "data.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "gridkeys.h"
#include "numfmt.h"
#include "windowsession.h"
#include "textio.h"
#include "uidialogs.h"
#include "viewutil.h"

namespace nuv {

namespace {

// Both modes share these numbers: the process list hides columns 0 and 1 and puts its own four
// fields in 2 to 5.
enum Col { ColHold = 0, ColReset = 1, ColSymbol = 2, ColName = 3, ColValue = 4, ColUnits = 5 };

// Background of the cells that cannot be typed into, which sets the editable value column apart.
QColor Grey() { return QColor(212, 208, 200); }

}  // namespace

TFmStates::TFmStates(WindowSession& s, UiDialogs& dialogs, QWidget* parent)
    : QDialog(parent), s_(s), d_(dialogs), home_(parent), saved_(s.md.stat) {
  setObjectName("DataForm");
  grid = new QTableWidget(this);
  grid->setColumnCount(6);
  grid->horizontalHeader()->setDefaultSectionSize(150);
  grid->verticalHeader()->setDefaultSectionSize(25);
  grid->verticalHeader()->hide();
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setSelectionBehavior(QAbstractItemView::SelectItems);
  grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
  // Must precede the signal connections only in reading order; the grid itself is already complete
  // enough to be configured here.
  KeepAcceleratorsOutOfCells(grid);
  CentreCheckBoxes(grid);
  QFont bold = grid->horizontalHeader()->font();
  bold.setBold(true);
  grid->horizontalHeader()->setFont(bold);

  BtnOK = new QPushButton("&OK");
  BtnCancel = new QPushButton("&Cancel");
  BtnOK->setDefault(true);
  auto* top = new QHBoxLayout;
  top->addWidget(BtnOK);
  top->addWidget(BtnCancel);
  top->addStretch(1);
  auto* v = new QVBoxLayout(this);
  v->addLayout(top);
  v->addWidget(grid);
  resize(900, 600);

  connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
  connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
  connect(grid, &QTableWidget::itemChanged, this,
          [this](QTableWidgetItem* item) { CheckBoxClicked(item); });
}

void TFmStates::SizeToContent() {
  grid->resizeColumnsToContents();
  for (int c = 0; c < grid->columnCount(); ++c)
    grid->setColumnWidth(c, grid->columnWidth(c) + 6);
  grid->resizeRowsToContents();
}

// setParent without flags would reset them and turn the dialog into an embedded child, so the
// current flags are passed along. It also hides the window, which is why an unchanged parent
// returns early and callers show the window afterwards.
void TFmStates::Reparent(QWidget* owner) {
  QWidget* to = owner ? owner : home_;
  if (parentWidget() == to) return;
  const Qt::WindowFlags flags = windowFlags();
  setParent(to, flags);
}

int TFmStates::ShowStates() {
  Reparent(nullptr);
  saved_ = s_.md.stat;
  setWindowTitle("State Variables");
  processMode_ = false;
  // Each setItem raises itemChanged; while this flag is set CheckBoxClicked ignores the signal, so
  // filling the grid never writes to the state table.
  filling_ = true;
  const int n = s_.md.ModelDef.numstates;
  // Without special runs there is no reset column.
  const bool older = s_.variant.compactStateGrid;
  // ShowProcess hides both mark columns, so they have to be brought back here.
  grid->showColumn(ColHold);
  if (s_.variant.specialRuns) grid->showColumn(ColReset);
  else grid->hideColumn(ColReset);
  grid->clearContents();
  grid->setRowCount(n);
  grid->setHorizontalHeaderLabels({older ? "HoldConstant" : "HoldConstant?", "Reset?",
                                   "State Symbol", "State Variable Name", "State Variable Value",
                                   "State Variable Units"});
  // The state table counts from 1 and the grid from 0: state 1 sits in row 0.
  for (int k = 1; k <= n; ++k) {
    const Tstatevariable& st = s_.md.stat[k];
    const int r = k - 1;
    auto fixed = [&](int col, const std::string& text) {
      auto* it = new QTableWidgetItem(Q(text));
      it->setFlags(Qt::ItemIsEnabled);
      it->setBackground(Grey());
      grid->setItem(r, col, it);
    };
    auto check = [&](int col, bool on) {
      auto* it = new QTableWidgetItem;
      it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
      it->setCheckState(on ? Qt::Checked : Qt::Unchecked);
      it->setBackground(Grey());
      it->setTextAlignment(Qt::AlignCenter);
      grid->setItem(r, col, it);
    };
    check(ColHold, st.holdconstant);
    // Made even when the reset column is hidden, because SaveStates reads this item in every row
    // without testing for null.
    check(ColReset, st.reset);
    fixed(ColSymbol, st.symbol);
    fixed(ColName, st.name);
    // The older grid shows its values in scientific notation.
    auto* val = new QTableWidgetItem(Q(older ? std::string(textio::Trim(FormatReal23(st.value)))
                                               : FloatToStr(st.value)));
    val->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    grid->setItem(r, ColValue, val);
    fixed(ColUnits, st.units);
  }
  filling_ = false;
  grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
  SizeToContent();
  if (older) {
    // Narrow columns, but never narrower than their headers.
    const QFontMetrics head(grid->horizontalHeader()->font());
    // With a header margin of 4 the pad is 16, so a 70-pixel header needs 86 and overrides the
    // minimum of 80.
    const int pad = 2 * grid->style()->pixelMetric(QStyle::PM_HeaderMargin) + 8;
    for (const auto& [col, width] : {std::pair{int(ColHold), 80}, std::pair{int(ColSymbol), 120}}) {
      const QString h = grid->horizontalHeaderItem(col) ? grid->horizontalHeaderItem(col)->text() : QString();
      grid->setColumnWidth(col, std::max(width, head.horizontalAdvance(h) + pad));
    }
  }
  if (n > 0) grid->setCurrentCell(0, ColValue);
  BtnOK->show();
  BtnOK->setEnabled(true);
  BtnCancel->setText("&Cancel");
  grid->setFocus();
  setModal(true);
  return exec();
}

void TFmStates::ShowProcess(QWidget* owner) {
  // A list already on screen and called without an owner stays where it is, since changing its
  // parent would hide it.
  if (owner || !isVisible()) Reparent(owner);
  // Closing the list also runs BtnCancelClick, which may restore this snapshot, so one left from
  // an earlier opening must not remain.
  saved_ = s_.md.stat;
  setWindowTitle("Process Variables");
  processMode_ = true;
  grid->clearContents();
  grid->hideColumn(ColHold);
  grid->hideColumn(ColReset);
  grid->setRowCount(s_.md.ModelDef.numprocesses);
  grid->setHorizontalHeaderLabels({"", "", "Process Symbol", "Process Name", "Process Value",
                                   "Process Units"});
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  UpdateProcess();
  SizeToContent();
  // One row height for all rows.
  grid->verticalHeader()->setDefaultSectionSize(grid->rowCount() > 0 ? grid->rowHeight(0) : 25);
  BtnOK->hide();
  BtnOK->setEnabled(false);
  BtnCancel->setText("&Close");
  setModal(false);
  show();
  raise();
  activateWindow();
}

void TFmStates::UpdateProcess() {
  filling_ = true;
  const int n = s_.md.ModelDef.numprocesses;
  // setItem needs an existing row. After ClearGrid leaves three rows, ten processes grow the grid
  // to ten; surplus rows are not removed here.
  if (grid->rowCount() < n) grid->setRowCount(n);
  for (int k = 1; k <= n; ++k) {
    const Tprocessvariable& p = s_.md.proc[k];
    const std::string texts[4] = {p.symbol, p.name, FloatToStr(p.value), p.units};
    for (int c = 0; c < 4; ++c) {
      auto* it = new QTableWidgetItem(Q(texts[c]));
      it->setFlags(Qt::ItemIsEnabled);  // nothing can be selected or typed
      it->setBackground(Grey());
      // c runs from 0 to 3, landing on columns 2 to 5: symbol, name, value, units.
      grid->setItem(k - 1, ColSymbol + c, it);
    }
  }
  filling_ = false;
}

// Edits of the value column arrive here too and are passed over; SaveStates stores them on OK.
void TFmStates::CheckBoxClicked(QTableWidgetItem* item) {
  // A check-box click takes effect in the state table at once.
  if (filling_ || processMode_ || !item) return;
  const int col = item->column();
  if (col != ColHold && col != ColReset) return;
  const int k = item->row() + 1;
  if (k < 1 || k > s_.md.ModelDef.numstates) return;
  const bool on = item->checkState() == Qt::Checked;
  if (col == ColHold) s_.md.stat[k].holdconstant = on;
  else s_.md.stat[k].reset = on;
}

bool TFmStates::SaveStates() {
  const int n = s_.md.ModelDef.numstates;
  for (int k = 1; k <= n; ++k) {
    const int r = k - 1;
    double v = 0;
    // A missing cell is read as empty text and goes through the same number check.
    const std::string text = grid->item(r, ColValue) ? S(grid->item(r, ColValue)->text()) : "";
    if (!TryStrToFloat(text, v)) {
      d_.Error("'" + text + "' is not a valid floating point value");
      return false;
    }
    s_.md.stat[k].value = v;
    s_.md.stat[k].holdconstant = grid->item(r, ColHold)->checkState() == Qt::Checked;
    s_.md.stat[k].reset = grid->item(r, ColReset)->checkState() == Qt::Checked;
  }
  return true;
}

// Drops every item, so SaveStates must have read the grid before this runs.
void TFmStates::ClearGrid() {
  filling_ = true;
  grid->clearContents();
  grid->setRowCount(3);
  filling_ = false;
}

void TFmStates::BtnOKClick() {
  if (processMode_) return;
  // Commit a cell still being typed into.
  BtnOK->setFocus();
  if (SaveStates()) {
    ClearGrid();
    // Set on every successful OK, even if no value differs from before.
    s_.ParamsChanged = true;
    s_.OutputAvailable = false;
  }
  accept();
}

void TFmStates::BtnCancelClick() {
  // Undoes the check-box clicks, which took effect at once, unless this
  // program's Cancel keeps them.
  if (!s_.variant.stateCancelKeepsMarks) s_.md.stat = saved_;
  ClearGrid();
  // The base class is named because this class's own reject() calls BtnCancelClick, and a plain
  // call would recurse without end.
  if (processMode_) Dismiss();
  else QDialog::reject();
}

void TFmStates::Dismiss() {
  hide();
  // Qt deletes a window's children with it, so the list must not stay under a parameter editor
  // that may be destroyed.
  Reparent(nullptr);
}

void TFmStates::keyPressEvent(QKeyEvent* e) {
  const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  QWidget* f = focusWidget();
  // While a cell is being typed into, the focus is on an editor inside the grid, hence the
  // ancestor test.
  if (enter && f && (f == grid || grid->isAncestorOf(f))) {
    e->accept();
    // On the last of five rows, 4 + 1 < 5 fails: Enter is swallowed and the selection stays put.
    if (!processMode_ && grid->currentRow() + 1 < grid->rowCount()) {
      grid->setFocus();  // commits a cell being typed into
      grid->setCurrentCell(grid->currentRow() + 1, ColValue);
    }
    return;
  }
  QDialog::keyPressEvent(e);
}

void TFmStates::reject() {
  // Escape and the title bar act as Cancel / Close.
  BtnCancelClick();
}

}  // namespace nuv
