/*
 * A page control that paints its own coloured tabs in a strip above the stacked pages. The strip
 * keeps no tab data: it asks the control for the shown sheets and for each tab's rectangle, and
 * painting and mouse clicks use that same rectangle. Changes to tab visibility, tab width, line
 * mode or the control's size go through TabsChanged, which makes sure a page is active, then
 * resizes and repaints the strip.
 */
#include "qvpagecontrol.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace nuv {

// ---------------------------------------------------------------------------
// Tab sheet.

TqvTabSheet::TqvTabSheet(QWidget* parent) : TParamPageSheet(parent) {
  tabColor_ = QApplication::palette().color(QPalette::Button);
  // A font sized in pixels reports a point size of -1, so 9 stands in; that gives columns of
  // lround(9 * 17.5) = 158 pixels.
  const double pt = grid->font().pointSizeF() > 0 ? grid->font().pointSizeF() : 9;
  grid->horizontalHeader()->setDefaultSectionSize(static_cast<int>(std::lround(pt * 17.5)));
}

void TqvTabSheet::setPageControl(TqvPageControl* pc) { JoinControl(pc); }

// The cast is unchecked, so a sheet may only ever join a TqvPageControl.
TqvPageControl* TqvTabSheet::pageControl() const { return static_cast<TqvPageControl*>(control()); }

void TqvTabSheet::setTabVisible(bool v) {
  if (v == tabVisible_) return;
  TqvPageControl* pc = pageControl();
  if (!pc) {
    tabVisible_ = v;
    return;
  }
  // Read before the flag changes, because TabIndex returns -1 for a hidden sheet.
  const int oldTab = TabIndex();
  tabVisible_ = v;
  if (!v && pc->ActivePage() == this) {
    // The tab at the same position, or the last one, becomes current.
    const auto tabs = pc->TabSheets();
    // With three tabs, hiding the last one leaves two, and min(2, 1) picks index 1; hiding the
    // first keeps index 0, which is now its right-hand neighbour. With no tab left, no page is
    // active.
    pc->setActivePage(tabs.empty() ? nullptr
                                   : tabs[static_cast<size_t>(
                                         std::min<int>(oldTab, static_cast<int>(tabs.size()) - 1))]);
  }
  pc->TabsChanged();
}

// The position among the shown tabs, not among all pages; -1 for a hidden sheet or one without a
// control.
int TqvTabSheet::TabIndex() const {
  const TqvPageControl* pc = pageControl();
  if (!pc || !tabVisible_) return -1;
  const auto tabs = pc->TabSheets();
  const auto it = std::find(tabs.begin(), tabs.end(), this);
  return it == tabs.end() ? -1 : static_cast<int>(it - tabs.begin());
}

// These follow Qt's show and hide events, so they also fire when the whole window is shown or
// hidden, not just on a change of tab.
void TqvTabSheet::showEvent(QShowEvent*) { emit shown(); }
void TqvTabSheet::hideEvent(QHideEvent*) { emit hidden(); }

// ---------------------------------------------------------------------------
// Page control.

TqvPageControl::TqvPageControl(QWidget* parent) : TPageControlBase(parent) {
  strip_ = new TqvTabStrip(this);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  v->addWidget(strip_);
  v->addWidget(stack(), 1);
  setFocusPolicy(Qt::TabFocus);
}

std::vector<TqvTabSheet*> TqvPageControl::TabSheets() const {
  std::vector<TqvTabSheet*> v;
  for (TParamPageSheet* s : ShownSheets()) v.push_back(static_cast<TqvTabSheet*>(s));
  return v;
}

std::string TqvPageControl::PageIndexError(int i) const {
  return std::to_string(i) + " is an invalid PageIndex value.  PageIndex must be between 0 and " +
         std::to_string(PageCount() - 1);
}

// Tab positions do not depend on which page is active, so a repaint is enough.
void TqvPageControl::ActiveChanged(TParamPageSheet*) { strip_->update(); }

void TqvPageControl::setMultiLine(bool m) {
  multiLine_ = m;
  TabsChanged();
}

void TqvPageControl::setTabWidth(int w) {
  tabWidth_ = w;
  TabsChanged();
}

int TqvPageControl::TabHeight() const { return fontMetrics().height() + 10; }

// In single-line mode all tabs share one row, however narrow the control. Otherwise as many as
// fit, but at least one: a width of 350 with 100-pixel tabs gives 3. A tab width of 0 or less
// counts as 100.
int TqvPageControl::TabsPerRow() const {
  const int n = std::max(1, TabCount());
  if (!multiLine_) return n;
  const int w = tabWidth_ > 0 ? tabWidth_ : 100;
  return std::max(1, std::min(n, std::max(width(), w) / w));
}

int TqvPageControl::TabRows() const {
  const int n = TabCount();
  if (n == 0) return 0;
  const int per = TabsPerRow();
  // Rounds up: 5 tabs at 3 per row give (5 + 2) / 3 = 2 rows.
  return (n + per - 1) / per;
}

QRect TqvPageControl::TabRect(int tabIndex) const {
  const int per = TabsPerRow();
  const int w = tabWidth_ > 0 ? tabWidth_ : 100;
  const int h = TabHeight();
  // Rows fill from the left: at 3 per row, tab 4 lies in column 1 of row 1.
  return QRect((tabIndex % per) * w, (tabIndex / per) * h, w, h);
}

void TqvPageControl::TabsChanged() {
  // Covers the first tab to appear, and a sheet shown again after all were hidden.
  if (!ActivePage()) {
    const auto tabs = TabSheets();
    if (!tabs.empty()) setActivePage(tabs.front());
  }
  strip_->updateGeometry();
  // One row's height is kept even when there are no tabs.
  strip_->setFixedHeight(std::max(1, TabRows()) * TabHeight());
  strip_->update();
}

void TqvPageControl::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // In multi-line mode a new width can change the tabs per row, and with it the strip's height.
  TabsChanged();
}

// ---------------------------------------------------------------------------
// Tab strip.

TqvTabStrip::TqvTabStrip(TqvPageControl* pc) : QWidget(pc), pc_(pc) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize TqvTabStrip::sizeHint() const {
  return QSize(pc_->TabCount() * std::max(1, pc_->TabWidth()),
               std::max(1, pc_->TabRows()) * pc_->TabHeight());
}

// A minimum width of 0 lets the window become narrower than the row of tabs.
QSize TqvTabStrip::minimumSizeHint() const { return QSize(0, pc_->TabHeight()); }

void TqvTabStrip::DrawTab(QPainter& p, int tabIndex, const QRect& r, bool /*active*/) {
  const auto tabs = pc_->TabSheets();
  if (tabIndex < 0 || tabIndex >= static_cast<int>(tabs.size())) return;
  TqvTabSheet* s = tabs[static_cast<size_t>(tabIndex)];
  p.save();
  p.fillRect(r, s->TabColor());
  // Keeps a long caption from running into the next tab.
  p.setClipRect(r);
  p.setPen(s->TabFontColor());
  p.drawText(r.adjusted(4, 4, 0, 0), Qt::AlignLeft | Qt::AlignTop, s->Caption());
  p.setClipping(false);
  // A focus rectangle along the border of every tab.
  QPen dotted(Qt::DotLine);
  dotted.setColor(QColor(0, 0, 0));
  p.setPen(dotted);
  p.setBrush(Qt::NoBrush);
  // An outline covers one pixel more than its rectangle's width and height, so taking 2 off the
  // far sides leaves a one-pixel margin all round.
  p.drawRect(r.adjusted(1, 1, -2, -2));
  p.restore();
}

void TqvTabStrip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const auto tabs = pc_->TabSheets();
  for (int i = 0; i < static_cast<int>(tabs.size()); ++i) {
    const QRect r = pc_->TabRect(i);
    const bool active = tabs[static_cast<size_t>(i)] == pc_->ActivePage();
    // The highlight edge is drawn after the tab, whose fill would otherwise cover it.
    DrawTab(p, i, r, active);
    if (active) {
      // The active tab carries a raised edge so it stands out among coloured tabs.
      p.setPen(QPen(palette().color(QPalette::Highlight), 2));
      p.drawLine(r.bottomLeft() + QPoint(1, -1), r.bottomRight() + QPoint(-1, -1));
    }
  }
}

// Any mouse button selects a tab; a press beside the tabs changes nothing.
void TqvTabStrip::mousePressEvent(QMouseEvent* e) {
  const auto tabs = pc_->TabSheets();
  for (int i = 0; i < static_cast<int>(tabs.size()); ++i)
    if (pc_->TabRect(i).contains(e->position().toPoint())) {
      pc_->setActivePage(tabs[static_cast<size_t>(i)]);
      return;
    }
}

}  // namespace nuv
