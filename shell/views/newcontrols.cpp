#include "newcontrols.h"

#include <QHeaderView>
#include <QStackedWidget>
#include <QGridLayout>
#include <QResizeEvent>
#include <QTabBar>
#include <QToolButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "stypes.h"

namespace nuv {

// ---------------------------------------------------------------------------
// Tab sheet.

TMyTabSheet::TMyTabSheet(QWidget* parent) : TParamPageSheet(parent) {
  grid->horizontalHeader()->setDefaultSectionSize(150);
  grid->setColumnWidth(0, 80);
  hide();
}

TMyTabSheet::~TMyTabSheet() {
  if (pc_) pc_->RemoveSheet(this);
}

void TMyTabSheet::setPageControl(TMyPageControl* pc) {
  if (pc == pc_) return;
  if (pc_) pc_->RemoveSheet(this);
  pc_ = pc;
  if (pc_) pc_->InsertSheet(this);
}

void TMyTabSheet::setCaption(const QString& c) {
  caption_ = c;
  if (pc_) pc_->RebuildTabs();
}

int TMyTabSheet::PageIndex() const {
  if (!pc_) return -1;
  const auto& v = pc_->sheets_;
  return static_cast<int>(std::find(v.begin(), v.end(), this) - v.begin());
}

void TMyTabSheet::setPageIndex(int i) {
  if (!pc_) return;
  if (i < 0 || i >= pc_->PageCount())
    throw Exception("List index out of bounds (" + std::to_string(i) + ")");
  pc_->MoveSheet(this, i);
}

// ---------------------------------------------------------------------------
// Page control.

TMyPageControl::TMyPageControl(QWidget* parent) : QWidget(parent) {
  tabs_ = new QTabBar(this);
  tabs_->setExpanding(false);
  tabs_->setDrawBase(true);
  rows_ = new QWidget(this);
  rowGrid_ = new QGridLayout(rows_);
  rowGrid_->setContentsMargins(0, 0, 0, 0);
  rowGrid_->setSpacing(1);
  rows_->hide();
  stack_ = new QStackedWidget(this);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  v->addWidget(tabs_);
  v->addWidget(rows_);
  v->addWidget(stack_, 1);
  setFocusPolicy(Qt::StrongFocus);
  connect(tabs_, &QTabBar::currentChanged, this, [this](int i) {
    if (rebuilding_ || i < 0 || i >= PageCount()) return;
    setActivePage(sheets_[static_cast<size_t>(i)]);
  });
  AddPageCycleKeys(this, [this](bool forward) { SelectNextPage(forward); });
}

TMyPageControl::~TMyPageControl() {
  // The sheets are children and go with the control; they must not call back.
  for (TMyTabSheet* s : sheets_) s->pc_ = nullptr;
}

void TMyPageControl::InsertSheet(TMyTabSheet* s) {
  sheets_.push_back(s);
  stack_->addWidget(s);
  RebuildTabs();
  if (!active_) setActivePage(s);
}

void TMyPageControl::RemoveSheet(TMyTabSheet* s) {
  const auto it = std::find(sheets_.begin(), sheets_.end(), s);
  if (it == sheets_.end()) return;
  const size_t at = static_cast<size_t>(it - sheets_.begin());
  sheets_.erase(it);
  stack_->removeWidget(s);
  s->hide();
  if (active_ == s) {
    active_ = nullptr;
    if (!sheets_.empty()) setActivePage(sheets_[std::min(at, sheets_.size() - 1)]);
  }
  RebuildTabs();
}

void TMyPageControl::MoveSheet(TMyTabSheet* s, int index) {
  const auto it = std::find(sheets_.begin(), sheets_.end(), s);
  if (it == sheets_.end()) return;
  sheets_.erase(it);
  sheets_.insert(sheets_.begin() + index, s);
  RebuildTabs();
}

void TMyPageControl::RebuildTabs() {
  rebuilding_ = true;
  while (tabs_->count() > static_cast<int>(sheets_.size())) tabs_->removeTab(tabs_->count() - 1);
  for (size_t i = 0; i < sheets_.size(); ++i) {
    const int t = static_cast<int>(i);
    if (t < tabs_->count())
      tabs_->setTabText(t, sheets_[i]->caption_);
    else
      tabs_->addTab(sheets_[i]->caption_);
  }
  if (active_) tabs_->setCurrentIndex(active_->PageIndex());
  rebuilding_ = false;
  if (multiLine_) LayOutRows();
  emit changed();
}

void TMyPageControl::setMultiLine(bool m) {
  multiLine_ = m;
  tabs_->setVisible(!m);
  rows_->setVisible(m);
  if (m) LayOutRows();
}

void TMyPageControl::LayOutRows() {
  // One checkable button per sheet, as many to a row as the width holds.
  while (rowTabs_.size() > sheets_.size()) {
    delete rowTabs_.back();
    rowTabs_.pop_back();
  }
  while (rowTabs_.size() < sheets_.size()) {
    auto* b = new QToolButton(rows_);
    b->setCheckable(true);
    b->setAutoRaise(false);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setFocusPolicy(Qt::NoFocus);
    TMyPageControl* self = this;
    QToolButton* button = b;
    connect(b, &QToolButton::clicked, this, [self, button] {
      const auto& v = self->rowTabs_;
      const size_t i = static_cast<size_t>(std::find(v.begin(), v.end(), button) - v.begin());
      if (i < self->sheets_.size()) self->setActivePage(self->sheets_[i]);
      else button->setChecked(false);
    });
    rowTabs_.push_back(b);
  }
  int widest = 1;
  for (size_t i = 0; i < sheets_.size(); ++i) {
    rowTabs_[i]->setText(sheets_[i]->caption_);
    widest = std::max(widest, rowTabs_[i]->sizeHint().width());
  }
  for (QToolButton* b : rowTabs_) {
    rowGrid_->removeWidget(b);
    b->setMinimumWidth(widest);
  }
  const int perRow = std::max(1, width() / (widest + rowGrid_->horizontalSpacing()));
  for (size_t i = 0; i < rowTabs_.size(); ++i) {
    const int k = static_cast<int>(i);
    rowGrid_->addWidget(rowTabs_[i], k / perRow, k % perRow);
    rowTabs_[i]->setChecked(sheets_[i] == active_);
  }
}

void TMyPageControl::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (multiLine_) LayOutRows();
}

void TMyPageControl::setActivePage(TMyTabSheet* sheet) {
  if (sheet && sheet->pc_ != this) return;
  if (sheet == active_) return;
  if (active_) active_->hide();
  active_ = sheet;
  if (active_) {
    stack_->setCurrentWidget(active_);
    active_->show();
    rebuilding_ = true;
    tabs_->setCurrentIndex(active_->PageIndex());
    rebuilding_ = false;
  }
  for (size_t i = 0; i < rowTabs_.size() && i < sheets_.size(); ++i)
    rowTabs_[i]->setChecked(sheets_[i] == active_);
  emit changed();
}

void TMyPageControl::SelectNextPage(bool forward) {
  if (sheets_.empty()) return;
  const int n = PageCount();
  const int at = active_ ? active_->PageIndex() : (forward ? -1 : 0);
  setActivePage(sheets_[static_cast<size_t>(((forward ? at + 1 : at - 1) % n + n) % n)]);
}

}  // namespace nuv
