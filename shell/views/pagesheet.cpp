/*
 * Holds the parts of a tabbed page control that do not depend on how its tabs look. The base class
 * owns the page order, the active page and the stack, and calls the virtual TabsChanged,
 * ActiveChanged and PageIndexError for whatever the look must draw or word. A sheet joins through
 * JoinControl and leaves through RemoveSheet, which also runs from its destructor. Activate is the
 * path for changes of page, except that RemoveSheet clears active_ itself when the active sheet
 * goes.
 */
#include "pagesheet.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "stypes.h"

namespace nuv {

// ---------------------------------------------------------------------------
// Sheet.

TParamPageSheet::TParamPageSheet(QWidget* parent) : QWidget(parent) {
  topPanel = new QWidget(this);
  topPanel->setFixedHeight(44);
  label1 = new QLabel(topPanel);
  label2 = new QLabel(topPanel);
  label3 = new QLabel(topPanel);
  label1->move(80, 14);
  label2->move(182, 14);
  label3->move(310, 14);
  for (QLabel* l : {label1, label2, label3}) l->setMinimumWidth(100);
  grid = new QTableWidget(this);
  grid->setColumnCount(4);
  grid->setHorizontalHeaderLabels({"Parameter", "Parameter Name", "Parameter Value",
                                   "Parameter Units"});
  grid->verticalHeader()->hide();
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(topPanel);
  v->addWidget(grid);
  // Hidden until Activate calls show() on it, so it does not appear merely because its parent
  // does.
  hide();
}

TParamPageSheet::~TParamPageSheet() {
  if (control_) control_->RemoveSheet(this);
}

// Joining the same control again returns early and keeps the sheet's position. Otherwise the old
// control lets go first, as its RemoveSheet sets control_ to null and would wipe out a value
// stored earlier.
void TParamPageSheet::JoinControl(TPageControlBase* pc) {
  if (pc == control_) return;
  if (control_) control_->RemoveSheet(this);
  control_ = pc;
  if (control_) control_->InsertSheet(this);
}

void TParamPageSheet::setCaption(const QString& c) {
  caption_ = c;
  if (control_) control_->TabsChanged();
}

int TParamPageSheet::PageIndex() const {
  if (!control_) return -1;
  const auto& v = control_->sheets_;
  return static_cast<int>(std::find(v.begin(), v.end(), this) - v.begin());
}

void TParamPageSheet::setPageIndex(int i) {
  if (!control_) return;
  // The look words the message, and the throw comes before any change, so the page order is
  // untouched.
  if (i < 0 || i >= control_->PageCount()) throw Exception(control_->PageIndexError(i));
  control_->MoveSheet(this, i);
}

// ---------------------------------------------------------------------------
// Control.

TPageControlBase::TPageControlBase(QWidget* parent) : QWidget(parent) {
  stack_ = new QStackedWidget(this);
  AddPageCycleKeys(this, [this](bool forward) { SelectNextPage(forward); });
}

TPageControlBase::~TPageControlBase() {
  // The sheets are children and go with the control; they must not call back.
  for (TParamPageSheet* s : sheets_) s->control_ = nullptr;
  sheets_.clear();
}

std::vector<TParamPageSheet*> TPageControlBase::ShownSheets() const {
  std::vector<TParamPageSheet*> v;
  for (TParamPageSheet* s : sheets_)
    if (s->TabShown()) v.push_back(s);
  return v;
}

// The sheet is listed and stacked before Activate, which ignores sheets it cannot find.
// ActiveChanged may therefore run before TabsChanged has given the new sheet a tab, and a look
// must cope with that.
void TPageControlBase::InsertSheet(TParamPageSheet* s) {
  sheets_.push_back(s);
  stack_->addWidget(s);
  if (!active_ && s->TabShown()) Activate(s);
  TabsChanged();
}

// control_ is cleared before the hooks run, so a removed sheet no longer reaches this control. A
// sheet that is not in the list is ignored.
void TPageControlBase::RemoveSheet(TParamPageSheet* s) {
  const auto it = std::find(sheets_.begin(), sheets_.end(), s);
  if (it == sheets_.end()) return;
  const size_t at = static_cast<size_t>(it - sheets_.begin());
  sheets_.erase(it);
  stack_->removeWidget(s);
  s->control_ = nullptr;
  s->hide();
  if (active_ == s) {
    // The next sheet with a tab, else the nearest one before it.
    active_ = nullptr;
    TParamPageSheet* next = nullptr;
    // Only the remaining sheets are asked for TabShown, since the leaving one may already be
    // partly destroyed. From four pages, removing page 3 gives at = 3 with three left, so the
    // search falls back to page 2.
    for (size_t k = at; k < sheets_.size() && !next; ++k)
      if (sheets_[k]->TabShown()) next = sheets_[k];
    for (size_t k = std::min(at, sheets_.size()); k-- > 0 && !next;)
      if (sheets_[k]->TabShown()) next = sheets_[k];
    // active_ is already null, so ActiveChanged receives a null old page here and a look must
    // accept that.
    if (next) Activate(next);
  }
  TabsChanged();
}

// The caller guarantees 0 <= index < PageCount(). The last valid index equals the list's size
// after the erase, so the insert then appends.
void TPageControlBase::MoveSheet(TParamPageSheet* s, int index) {
  const auto it = std::find(sheets_.begin(), sheets_.end(), s);
  if (it == sheets_.end()) return;
  sheets_.erase(it);
  sheets_.insert(sheets_.begin() + index, s);
  TabsChanged();
}

void TPageControlBase::Activate(TParamPageSheet* sheet) {
  if (sheet && std::find(sheets_.begin(), sheets_.end(), sheet) == sheets_.end()) return;
  if (sheet == active_) return;
  TParamPageSheet* old = active_;
  // The typing goes on in the new page's grid when it was in the old page.
  QWidget* focus = QApplication::focusWidget();
  const bool focusInOld = old && focus && old->isAncestorOf(focus);
  active_ = sheet;
  if (sheet) {
    stack_->setCurrentWidget(sheet);
    sheet->show();
    sheet->raise();
    if (focusInOld) sheet->grid->setFocus();
  }
  // active() already returns the new sheet here, while `old` is passed along because nothing else
  // still records it.
  ActiveChanged(old);
  if (old && old != sheet) old->hide();
  emit changed();
}

void TPageControlBase::SelectNextPage(bool forward) {
  const auto tabs = ShownSheets();
  if (tabs.empty()) return;
  const int n = static_cast<int>(tabs.size());
  const auto found = std::find(tabs.begin(), tabs.end(), active_);
  int i = found == tabs.end() ? (forward ? -1 : 0) : static_cast<int>(found - tabs.begin());
  // From the last of four tabs forward gives 4 % 4 = 0; from the first backward gives -1, which
  // the added n turns into 3. With a single tab the result is the active page and Activate returns
  // at once.
  i = ((forward ? i + 1 : i - 1) % n + n) % n;
  Activate(tabs[static_cast<size_t>(i)]);
}

void AddPageCycleKeys(QWidget* pageControl, std::function<void(bool forward)> selectNextPage) {
  auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), pageControl);
  // This context covers the children too, so the keys also work from inside a grid cell. The
  // shortcuts belong to the control and are deleted with it.
  next->setContext(Qt::WidgetWithChildrenShortcut);
  QObject::connect(next, &QShortcut::activated, pageControl, [selectNextPage] { selectNextPage(true); });
  for (QKeySequence k : {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)}) {
    auto* prev = new QShortcut(k, pageControl);
    prev->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(prev, &QShortcut::activated, pageControl, [selectNextPage] { selectNextPage(false); });
  }
}

}  // namespace nuv
