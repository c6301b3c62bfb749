/*
 * Keeps an ordered list of sheets, shows one of them in a stacked widget and draws their tabs in
 * one of two looks. A sheet's control_ and the control's sheets_ describe the same membership, so
 * joining and leaving go through setPageControl, InsertSheet and RemoveSheet, which change both. A
 * change to the list or a caption ends in TabsChanged, which brings the tabs up to date; a change
 * of active page goes through setActivePage and ActiveChanged. Page indices count all sheets, tab
 * indices only those TabSheets returns, so the two differ once a tab is hidden.
 */
#include "pagecontrol.h"

#include <QApplication>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "stypes.h"

namespace nuv {

// ---------------------------------------------------------------------------
// Sheet.

TTabSheet::TTabSheet(QWidget* parent) : QWidget(parent) {
  tabColor_ = QApplication::palette().color(QPalette::Button);
  topPanel = new QWidget(this);
  topPanel->setFixedHeight(44);
  label1 = new QLabel(topPanel);
  label2 = new QLabel(topPanel);
  label3 = new QLabel(topPanel);
  // No layout manages the labels, so their width does not follow their text. With the minimum of
  // 100, label1 runs from 80 to 180 and stops just short of label2 at 182.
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
  hide();
}

TTabSheet::~TTabSheet() {
  // RemoveSheet drops the dying sheet from the list and picks another active page, so the control
  // keeps no pointer to it.
  if (control_) control_->RemoveSheet(this);
}

void TTabSheet::setPageControl(TPageControl* pc) {
  if (pc == control_) return;
  // RemoveSheet clears control_, so the new control is stored after it, and before InsertSheet,
  // because TabIndex answers -1 without a control. A null pc just leaves the sheet on its own.
  if (control_) control_->RemoveSheet(this);
  control_ = pc;
  if (control_) control_->InsertSheet(this);
}

void TTabSheet::setCaption(const QString& c) {
  caption_ = c;
  if (control_) control_->TabsChanged();
}

int TTabSheet::PageIndex() const {
  if (!control_) return -1;
  const auto& v = control_->sheets_;
  return static_cast<int>(std::find(v.begin(), v.end(), this) - v.begin());
}

void TTabSheet::setPageIndex(int i) {
  if (!control_) return;
  // MoveSheet inserts at the index as given, so the range is checked here. With three pages 0 to 2
  // pass and 3 throws.
  if (i < 0 || i >= control_->PageCount()) throw Exception(control_->PageIndexError(i));
  control_->MoveSheet(this, i);
}

void TTabSheet::setTabVisible(bool v) {
  if (v == tabVisible_) return;
  TPageControl* pc = control_;
  if (!pc) {
    tabVisible_ = v;
    return;
  }
  // The position is read before the flag changes, as TabIndex gives -1 for a hidden tab. With tabs
  // A, B, C, hiding B gives oldTab 1 and C takes over; hiding C gives oldTab 2, cut to 1, and B
  // takes over.
  const int oldTab = TabIndex();
  tabVisible_ = v;
  if (!v && pc->ActivePage() == this) {
    // The tab at the same position, or the last one, becomes current.
    const auto tabs = pc->TabSheets();
    pc->setActivePage(tabs.empty() ? nullptr
                                   : tabs[static_cast<size_t>(
                                         std::min<int>(oldTab, static_cast<int>(tabs.size()) - 1))]);
  }
  pc->TabsChanged();
}

int TTabSheet::TabIndex() const {
  if (!control_ || !tabVisible_) return -1;
  const auto tabs = control_->TabSheets();
  const auto it = std::find(tabs.begin(), tabs.end(), this);
  return it == tabs.end() ? -1 : static_cast<int>(it - tabs.begin());
}

void TTabSheet::showEvent(QShowEvent*) { emit shown(); }
void TTabSheet::hideEvent(QHideEvent*) { emit hidden(); }

// ---------------------------------------------------------------------------
// Control: pages.

TPageControl::TPageControl(TabLook look, QWidget* parent) : QWidget(parent), look_(look) {
  stack_ = new QStackedWidget(this);
  AddPageCycleKeys(this, [this](bool forward) { SelectNextPage(forward); });
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  if (look_ == TabLook::Coloured) {
    strip_ = new TTabStrip(this);
    v->addWidget(strip_);
    setFocusPolicy(Qt::TabFocus);
  } else {
    tabs_ = new QTabBar(this);
    tabs_->setExpanding(false);
    tabs_->setDrawBase(true);
    // The rows of tab buttons scroll within at most a third of the control's
    // height, so that many pages (five species have dozens) leave the sheet's
    // grid the room it needs.
    rowsScroll_ = new QScrollArea(this);
    rowsScroll_->setWidgetResizable(true);
    rowsScroll_->setFrameShape(QFrame::NoFrame);
    rowsScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rows_ = new QWidget;
    rowGrid_ = new QGridLayout(rows_);
    rowGrid_->setContentsMargins(0, 0, 0, 0);
    rowGrid_->setSpacing(1);
    rowsScroll_->setWidget(rows_);
    rowsScroll_->hide();
    v->addWidget(tabs_);
    v->addWidget(rowsScroll_);
    setFocusPolicy(Qt::StrongFocus);
    connect(tabs_, &QTabBar::currentChanged, this, [this](int i) {
      const auto tabs = TabSheets();
      // The bar also emits currentChanged while TabsChanged and ActiveChanged edit it, and reports
      // -1 when emptied. Both are dropped here, so only a choice made in the bar activates a page.
      if (rebuilding_ || i < 0 || i >= static_cast<int>(tabs.size())) return;
      setActivePage(tabs[static_cast<size_t>(i)]);
    });
  }
  v->addWidget(stack_, 1);
}

// QWidget's destructor deletes the children after sheets_ itself is gone, so a sheet that still
// had control_ set would call RemoveSheet on a dead vector.
TPageControl::~TPageControl() {
  // The sheets are children and go with the control; they must not call back.
  for (TTabSheet* s : sheets_) s->control_ = nullptr;
  sheets_.clear();
}

std::vector<TTabSheet*> TPageControl::TabSheets() const {
  std::vector<TTabSheet*> v;
  for (TTabSheet* s : sheets_)
    if (s->TabVisible()) v.push_back(s);
  return v;
}

std::string TPageControl::PageIndexError(int i) const {
  if (look_ == TabLook::Plain) return "List index out of bounds (" + std::to_string(i) + ")";
  return std::to_string(i) + " is an invalid PageIndex value.  PageIndex must be between 0 and " +
         std::to_string(PageCount() - 1);
}

// In the plain look column 0 is narrowed after the default size is set, so that its 80 is the
// width that stands.
void TPageControl::SizeColumns(TTabSheet* s) const {
  QHeaderView* h = s->grid->horizontalHeader();
  if (look_ == TabLook::Plain) {
    h->setDefaultSectionSize(150);
    s->grid->setColumnWidth(0, 80);
  } else {
    // pointSizeF is negative for a font sized in pixels, hence the fallback of 9. At 9 points the
    // width is 157.5, rounded to 158.
    const double pt = s->grid->font().pointSizeF() > 0 ? s->grid->font().pointSizeF() : 9;
    h->setDefaultSectionSize(static_cast<int>(std::lround(pt * 17.5)));
  }
}

// The sheet must be in sheets_ before setActivePage, which refuses strangers, and in the stack
// before setCurrentWidget can find it. The first sheet with a visible tab becomes active; later
// ones leave the active page alone.
void TPageControl::InsertSheet(TTabSheet* s) {
  SizeColumns(s);
  sheets_.push_back(s);
  stack_->addWidget(s);
  if (!active_ && s->TabVisible()) setActivePage(s);
  TabsChanged();
}

void TPageControl::RemoveSheet(TTabSheet* s) {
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
    // After the erase, position `at` holds the sheet that followed. Removing B from A, B, C leaves
    // C at 1, which is taken; removing C gives at = 2, past the end, so the second loop steps back
    // to B. With no visible tab left, active_ stays null.
    TTabSheet* next = nullptr;
    for (size_t k = at; k < sheets_.size() && !next; ++k)
      if (sheets_[k]->TabVisible()) next = sheets_[k];
    for (size_t k = std::min(at, sheets_.size()); k-- > 0 && !next;)
      if (sheets_[k]->TabVisible()) next = sheets_[k];
    if (next) setActivePage(next);
  }
  TabsChanged();
}

// The index is the final position, counted after the sheet is taken out: moving A to 2 in A, B, C,
// D gives B, C, A, D. The stack keeps its own order, which does not matter because pages are
// switched by widget.
void TPageControl::MoveSheet(TTabSheet* s, int index) {
  const auto it = std::find(sheets_.begin(), sheets_.end(), s);
  if (it == sheets_.end()) return;
  sheets_.erase(it);
  sheets_.insert(sheets_.begin() + index, s);
  TabsChanged();
}

void TPageControl::setActivePage(TTabSheet* sheet) {
  if (sheet && std::find(sheets_.begin(), sheets_.end(), sheet) == sheets_.end()) return;
  if (sheet == active_) return;
  TTabSheet* old = active_;
  // The typing goes on in the new page's grid when it was in the old page.
  QWidget* focus = QApplication::focusWidget();
  // Read before the switch, since hiding the old page takes the focus away from its grid.
  const bool focusInOld = old && focus && old->isAncestorOf(focus);
  active_ = sheet;
  if (sheet) {
    stack_->setCurrentWidget(sheet);
    sheet->show();
    sheet->raise();
    if (focusInOld) sheet->grid->setFocus();
  }
  // The tabs are updated once active_ holds the new sheet, and changed() comes last, so its
  // listeners see the switch completed. A null sheet just hides the old page.
  ActiveChanged();
  if (old && old != sheet) old->hide();
  emit changed();
}

void TPageControl::SelectNextPage(bool forward) {
  const auto tabs = TabSheets();
  if (tabs.empty()) return;
  const int n = static_cast<int>(tabs.size());
  const auto found = std::find(tabs.begin(), tabs.end(), active_);
  // Without an active tab the start is chosen so that forward lands on the first tab and backward
  // on the last. With three tabs, backward gives 0 - 1 = -1, and adding n before the second
  // remainder turns it into 2, since % keeps the minus sign in C++.
  int i = found == tabs.end() ? (forward ? -1 : 0) : static_cast<int>(found - tabs.begin());
  i = ((forward ? i + 1 : i - 1) % n + n) % n;
  setActivePage(tabs[static_cast<size_t>(i)]);
}

void TPageControl::setMultiLine(bool m) {
  multiLine_ = m;
  // The coloured look has one strip for both modes, and TabsPerRow reads the flag. The plain look
  // swaps the tab bar for the rows of buttons, which are laid out only while in use.
  if (look_ == TabLook::Coloured) {
    TabsChanged();
    return;
  }
  tabs_->setVisible(!m);
  rowsScroll_->setVisible(m);
  if (m) LayOutRows();
}

void TPageControl::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The width decides how many tabs fit on a row, so the wrapping is worked out again.
  if (look_ == TabLook::Coloured) TabsChanged();
  else if (multiLine_) LayOutRows();
}

// ---------------------------------------------------------------------------
// Control: the tabs of each look.

void TPageControl::TabsChanged() {
  if (look_ == TabLook::Coloured) {
    // A tab that becomes visible while no page is active gets its page activated here.
    if (!ActivePage()) {
      const auto tabs = TabSheets();
      if (!tabs.empty()) setActivePage(tabs.front());
    }
    strip_->updateGeometry();
    strip_->setFixedHeight(std::max(1, TabRows()) * TabHeight());
    strip_->update();
    return;
  }
  const auto tabs = TabSheets();
  const int n = static_cast<int>(tabs.size());
  // Removing, adding and selecting tabs all make the bar emit currentChanged. Until the bar
  // matches TabSheets again its indices could pick the wrong sheet, so the handler is held off.
  rebuilding_ = true;
  while (tabs_->count() > n) tabs_->removeTab(tabs_->count() - 1);
  // Existing tabs are reused by position and only retitled; a moved page therefore shows as
  // changed captions, and the current index is set afterwards.
  for (int t = 0; t < n; ++t) {
    if (t < tabs_->count())
      tabs_->setTabText(t, tabs[static_cast<size_t>(t)]->Caption());
    else
      tabs_->addTab(tabs[static_cast<size_t>(t)]->Caption());
  }
  if (ActivePage()) tabs_->setCurrentIndex(ActivePage()->TabIndex());
  rebuilding_ = false;
  if (multiLine_) LayOutRows();
  // In the plain look changed() also follows each rebuild, so inserting the first page emits it
  // twice: from setActivePage and from here.
  emit changed();
}

void TPageControl::ActiveChanged() {
  if (look_ == TabLook::Coloured) {
    strip_->update();
    return;
  }
  if (ActivePage()) {
    rebuilding_ = true;
    tabs_->setCurrentIndex(ActivePage()->TabIndex());
    rebuilding_ = false;
  }
  const auto tabs = TabSheets();
  // InsertSheet, RemoveSheet and setTabVisible can get here before the buttons are rebuilt, when
  // their number differs from the tabs'. Both bounds are needed until LayOutRows evens them out.
  for (size_t i = 0; i < rowTabs_.size() && i < tabs.size(); ++i) {
    const bool on = tabs[i] == ActivePage();
    rowTabs_[i]->setChecked(on);
    if (on && rowsScroll_->isVisible()) rowsScroll_->ensureWidgetVisible(rowTabs_[i], 0, 0);
  }
}

void TPageControl::LayOutRows() {
  // One checkable button per tab, as many to a row as the width holds.
  const auto tabs = TabSheets();
  const size_t count = tabs.size();
  while (rowTabs_.size() > count) {
    delete rowTabs_.back();
    rowTabs_.pop_back();
  }
  while (rowTabs_.size() < count) {
    auto* b = new QToolButton(rows_);
    b->setCheckable(true);
    b->setAutoRaise(false);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setFocusPolicy(Qt::NoFocus);
    // Buttons are reused by position while pages come, go and move, so the sheet is looked up at
    // the click and not captured.
    connect(b, &QToolButton::clicked, this, [this, b] {
      const size_t i = static_cast<size_t>(std::find(rowTabs_.begin(), rowTabs_.end(), b) - rowTabs_.begin());
      const auto now = TabSheets();
      if (i < now.size()) setActivePage(now[i]);
      else b->setChecked(false);
    });
    rowTabs_.push_back(b);
  }
  int widest = 1;
  for (size_t i = 0; i < count; ++i) {
    rowTabs_[i]->setText(tabs[i]->Caption());
    widest = std::max(widest, rowTabs_[i]->sizeHint().width());
  }
  for (QToolButton* b : rowTabs_) {
    rowGrid_->removeWidget(b);
    b->setMinimumWidth(widest);
  }
  // Room for the scroll bar is set aside even when none is shown, so its appearance does not
  // change the number of buttons per row.
  const int scrollBar = rowsScroll_->verticalScrollBar()->sizeHint().width();
  // With a width of 400, a scroll bar of 16, a widest button of 90 and a spacing of 1, 384 / 91
  // gives 4 per row. Ten tabs then need (10 + 3) / 4 = 3 rows.
  const int perRow = std::max(1, (width() - scrollBar) / (widest + rowGrid_->horizontalSpacing()));
  for (size_t i = 0; i < rowTabs_.size(); ++i) {
    const int k = static_cast<int>(i);
    rowGrid_->addWidget(rowTabs_[i], k / perRow, k % perRow);
    rowTabs_[i]->setChecked(tabs[i] == ActivePage());
  }
  const int rowCount = rowTabs_.empty() ? 0 : (static_cast<int>(rowTabs_.size()) + perRow - 1) / perRow;
  const int rowHeight = rowTabs_.empty() ? 0 : rowTabs_[0]->sizeHint().height() + rowGrid_->verticalSpacing();
  // The height is that of all rows, capped at a third of the control but not below two rows. Three
  // rows of 25 take 75 in a control 240 high; at 120 high the cap is 50 and the rows scroll.
  rowsScroll_->setFixedHeight(std::min(rowCount * rowHeight, std::max(2 * rowHeight, height() / 3)));
  if (ActivePage()) {
    const int at = ActivePage()->TabIndex();
    if (at >= 0 && static_cast<size_t>(at) < rowTabs_.size())
      rowsScroll_->ensureWidgetVisible(rowTabs_[static_cast<size_t>(at)], 0, 0);
  }
}

void TPageControl::setTabWidth(int w) {
  tabWidth_ = w;
  TabsChanged();
}

int TPageControl::TabHeight() const { return fontMetrics().height() + 10; }

int TPageControl::TabsPerRow() const {
  const int n = std::max(1, TabCount());
  if (!multiLine_) return n;
  const int w = tabWidth_ > 0 ? tabWidth_ : 100;
  // Raising the width to at least w keeps one tab per row in a narrow control. At width 350 and
  // tab width 100, seven tabs go 3 to a row, and TabRows rounds up to (7 + 2) / 3 = 3.
  return std::max(1, std::min(n, std::max(width(), w) / w));
}

int TPageControl::TabRows() const {
  const int n = TabCount();
  if (n == 0) return 0;
  const int per = TabsPerRow();
  return (n + per - 1) / per;
}

// Painting and mouse hits both use this rectangle, so they cannot drift apart. With 3 per row and
// a width of 100, tab 4 lies in column 1 of row 1, at x = 100 and y = h.
QRect TPageControl::TabRect(int tabIndex) const {
  const int per = TabsPerRow();
  const int w = tabWidth_ > 0 ? tabWidth_ : 100;
  const int h = TabHeight();
  return QRect((tabIndex % per) * w, (tabIndex / per) * h, w, h);
}

// ---------------------------------------------------------------------------
// The coloured look's tab strip.

TTabStrip::TTabStrip(TPageControl* pc) : QWidget(pc), pc_(pc) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize TTabStrip::sizeHint() const {
  return QSize(pc_->TabCount() * std::max(1, pc_->TabWidth()),
               std::max(1, pc_->TabRows()) * pc_->TabHeight());
}

// A minimum width of 0 lets the control become narrower than its tabs.
QSize TTabStrip::minimumSizeHint() const { return QSize(0, pc_->TabHeight()); }

void TTabStrip::DrawTab(QPainter& p, int tabIndex, const QRect& r, bool /*active*/) {
  const auto tabs = pc_->TabSheets();
  if (tabIndex < 0 || tabIndex >= static_cast<int>(tabs.size())) return;
  TTabSheet* s = tabs[static_cast<size_t>(tabIndex)];
  // paintEvent goes on with the same painter, so the clip, pen and brush set here are undone at
  // the end.
  p.save();
  p.fillRect(r, s->TabColor());
  p.setClipRect(r);
  p.setPen(s->TabFontColor());
  p.drawText(r.adjusted(4, 4, 0, 0), Qt::AlignLeft | Qt::AlignTop, s->Caption());
  p.setClipping(false);
  // A focus rectangle along the border of every tab.
  QPen dotted(Qt::DotLine);
  dotted.setColor(QColor(0, 0, 0));
  p.setPen(dotted);
  p.setBrush(Qt::NoBrush);
  // drawRect paints one pixel beyond the rectangle's width and height. For a tab 100 wide,
  // covering 0 to 99, the dots run at 1 and 98, one pixel inside each edge.
  p.drawRect(r.adjusted(1, 1, -2, -2));
  p.restore();
}

void TTabStrip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const auto tabs = pc_->TabSheets();
  for (int i = 0; i < static_cast<int>(tabs.size()); ++i) {
    const QRect r = pc_->TabRect(i);
    const bool active = tabs[static_cast<size_t>(i)] == pc_->ActivePage();
    DrawTab(p, i, r, active);
    if (active) {
      // The active tab carries a raised edge so it stands out among coloured tabs.
      p.setPen(QPen(palette().color(QPalette::Highlight), 2));
      p.drawLine(r.bottomLeft() + QPoint(1, -1), r.bottomRight() + QPoint(-1, -1));
    }
  }
}

void TTabStrip::mousePressEvent(QMouseEvent* e) {
  const auto tabs = pc_->TabSheets();
  // The rectangles do not overlap, so the first hit is the tab. A press on the empty end of a row
  // changes nothing.
  for (int i = 0; i < static_cast<int>(tabs.size()); ++i)
    if (pc_->TabRect(i).contains(e->position().toPoint())) {
      pc_->setActivePage(tabs[static_cast<size_t>(i)]);
      return;
    }
}

// ---------------------------------------------------------------------------

void AddPageCycleKeys(QWidget* pageControl, std::function<void(bool forward)> selectNextPage) {
  auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), pageControl);
  next->setContext(Qt::WidgetWithChildrenShortcut);
  QObject::connect(next, &QShortcut::activated, pageControl, [selectNextPage] { selectNextPage(true); });
  // Shift+Tab reaches Qt as Backtab or as Tab depending on the platform, so both sequences are
  // bound.
  for (QKeySequence k : {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)}) {
    auto* prev = new QShortcut(k, pageControl);
    prev->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(prev, &QShortcut::activated, pageControl, [selectNextPage] { selectNextPage(false); });
  }
}

}  // namespace nuv
