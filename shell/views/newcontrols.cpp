/*
 * Shows the sheets of a page control either as one scrolling tab bar or as a grid of buttons in a
 * scroll area. The base class keeps the sheets and the active one; TabsChanged and ActiveChanged
 * copy that state into the tabs and buttons. Clicks travel the other way, through setActivePage.
 * The rebuilding_ flag separates the two directions, so that updating the tab bar is not mistaken
 * for a user's choice.
 */
#include "newcontrols.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace nuv {

// ---------------------------------------------------------------------------
// Tab sheet.

TMyTabSheet::TMyTabSheet(QWidget* parent) : TParamPageSheet(parent) {
  grid->horizontalHeader()->setDefaultSectionSize(150);
  grid->setColumnWidth(0, 80);
}

void TMyTabSheet::setPageControl(TMyPageControl* pc) { JoinControl(pc); }

// The cast is unchecked, so the control joined must be a TMyPageControl.
TMyPageControl* TMyTabSheet::pageControl() const { return static_cast<TMyPageControl*>(control()); }

// ---------------------------------------------------------------------------
// Page control.

TMyPageControl::TMyPageControl(QWidget* parent) : TPageControlBase(parent) {
  tabs_ = new QTabBar(this);
  tabs_->setExpanding(false);
  tabs_->setDrawBase(true);
  // The rows of tab buttons scroll within at most a third of the control's
  // height, so that many pages (five species have dozens) leave the sheet's
  // grid the room it needs.
  rowsScroll_ = new QScrollArea(this);
  rowsScroll_->setWidgetResizable(true);
  rowsScroll_->setFrameShape(QFrame::NoFrame);
  // No horizontal bar is needed, as LayOutRows fits the columns to the width.
  rowsScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  rows_ = new QWidget;
  rowGrid_ = new QGridLayout(rows_);
  rowGrid_->setContentsMargins(0, 0, 0, 0);
  rowGrid_->setSpacing(1);
  rowsScroll_->setWidget(rows_);
  // Hidden at first to match multiLine_, which starts false.
  rowsScroll_->hide();
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  v->addWidget(tabs_);
  v->addWidget(rowsScroll_);
  v->addWidget(stack(), 1);
  setFocusPolicy(Qt::StrongFocus);
  connect(tabs_, &QTabBar::currentChanged, this, [this](int i) {
    if (rebuilding_ || i < 0 || i >= PageCount()) return;
    setActivePage(Pages(i));
  });
}

std::string TMyPageControl::PageIndexError(int i) const {
  return "List index out of bounds (" + std::to_string(i) + ")";
}

void TMyPageControl::TabsChanged() {
  // Adding or removing tabs can make QTabBar change its current tab by itself; without the flag
  // that would activate another sheet halfway through the update.
  rebuilding_ = true;
  while (tabs_->count() > PageCount()) tabs_->removeTab(tabs_->count() - 1);
  // Existing tabs are renamed in place and only the shortfall is added: with 3 tabs and 5 pages,
  // three are renamed and two added.
  for (int t = 0; t < PageCount(); ++t) {
    if (t < tabs_->count())
      tabs_->setTabText(t, Pages(t)->Caption());
    else
      tabs_->addTab(Pages(t)->Caption());
  }
  if (ActivePage()) tabs_->setCurrentIndex(ActivePage()->PageIndex());
  rebuilding_ = false;
  if (multiLine_) LayOutRows();
  emit changed();
}

void TMyPageControl::ActiveChanged(TParamPageSheet*) {
  if (ActivePage()) {
    rebuilding_ = true;
    tabs_->setCurrentIndex(ActivePage()->PageIndex());
    rebuilding_ = false;
  }
  // Both bounds are tested because the buttons are brought into line with the pages only in
  // LayOutRows, so the two counts can differ here.
  for (size_t i = 0; i < rowTabs_.size() && static_cast<int>(i) < PageCount(); ++i) {
    const bool on = Pages(static_cast<int>(i)) == ActivePage();
    rowTabs_[i]->setChecked(on);
    if (on && rowsScroll_->isVisible()) rowsScroll_->ensureWidgetVisible(rowTabs_[i], 0, 0);
  }
}

void TMyPageControl::setMultiLine(bool m) {
  multiLine_ = m;
  tabs_->setVisible(!m);
  rowsScroll_->setVisible(m);
  if (m) LayOutRows();
}

void TMyPageControl::LayOutRows() {
  // One checkable button per sheet, as many to a row as the width holds.
  const size_t pages = static_cast<size_t>(PageCount());
  while (rowTabs_.size() > pages) {
    delete rowTabs_.back();
    rowTabs_.pop_back();
  }
  while (rowTabs_.size() < pages) {
    auto* b = new QToolButton(rows_);
    b->setCheckable(true);
    b->setAutoRaise(false);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setFocusPolicy(Qt::NoFocus);
    // The button's position is looked up at the time of the click rather than captured, so it
    // stays right as the list of buttons grows or shrinks.
    connect(b, &QToolButton::clicked, this, [this, b] {
      const size_t i = static_cast<size_t>(std::find(rowTabs_.begin(), rowTabs_.end(), b) - rowTabs_.begin());
      if (i < static_cast<size_t>(PageCount())) setActivePage(Pages(static_cast<int>(i)));
      else b->setChecked(false);
    });
    rowTabs_.push_back(b);
  }
  int widest = 1;
  for (size_t i = 0; i < pages; ++i) {
    rowTabs_[i]->setText(Pages(static_cast<int>(i))->Caption());
    widest = std::max(widest, rowTabs_[i]->sizeHint().width());
  }
  for (QToolButton* b : rowTabs_) {
    // Each button leaves its old cell first, since the number per row may have changed.
    rowGrid_->removeWidget(b);
    b->setMinimumWidth(widest);
  }
  // Room for the scroll bar is set aside whether or not it shows, so its appearance does not
  // change the number of columns.
  const int scrollBar = rowsScroll_->verticalScrollBar()->sizeHint().width();
  // At a width of 800 with a 16 pixel scroll bar, buttons 97 wide and a spacing of 1, this gives
  // 784 / 98 = 8 per row. The lower bound of 1 keeps the divisions below valid in a very narrow
  // control.
  const int perRow = std::max(1, (width() - scrollBar) / (widest + rowGrid_->horizontalSpacing()));
  for (size_t i = 0; i < rowTabs_.size(); ++i) {
    const int k = static_cast<int>(i);
    rowGrid_->addWidget(rowTabs_[i], k / perRow, k % perRow);
    rowTabs_[i]->setChecked(Pages(k) == ActivePage());
  }
  // Rounds up: 20 buttons at 8 per row make (20 + 7) / 8 = 3 rows.
  const int rowCount = rowTabs_.empty() ? 0 : (static_cast<int>(rowTabs_.size()) + perRow - 1) / perRow;
  const int rowHeight = rowTabs_.empty() ? 0 : rowTabs_[0]->sizeHint().height() + rowGrid_->verticalSpacing();
  // The area is as tall as its rows up to a third of the control, but that limit is never below
  // two rows. With rows of 25 in a control 600 high, 3 rows take 75, while 12 rows are cut from
  // 300 to 200 and scroll.
  rowsScroll_->setFixedHeight(std::min(rowCount * rowHeight, std::max(2 * rowHeight, height() / 3)));
  if (ActivePage()) {
    const size_t at = static_cast<size_t>(ActivePage()->PageIndex());
    if (at < rowTabs_.size()) rowsScroll_->ensureWidgetVisible(rowTabs_[at], 0, 0);
  }
}

void TMyPageControl::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // A new width can change how many buttons fit in a row.
  if (multiLine_) LayOutRows();
}

}  // namespace nuv
