#include "qvpagecontrol.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QStyleOptionFocusRect>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "stypes.h"

namespace nuv {

// ---------------------------------------------------------------------------
// Tab sheet.

TqvTabSheet::TqvTabSheet(QWidget* parent) : TParamPageSheet(parent) {
  tabColor_ = QApplication::palette().color(QPalette::Button);
  const double pt = grid->font().pointSizeF() > 0 ? grid->font().pointSizeF() : 9;
  grid->horizontalHeader()->setDefaultSectionSize(static_cast<int>(std::lround(pt * 17.5)));
  hide();
}

TqvTabSheet::~TqvTabSheet() {
  if (pc_) pc_->RemoveSheet(this);
}

void TqvTabSheet::setPageControl(TqvPageControl* pc) {
  if (pc == pc_) return;
  if (pc_) pc_->RemoveSheet(this);
  pc_ = pc;
  if (pc_) pc_->InsertSheet(this);
}

void TqvTabSheet::setCaption(const QString& c) {
  caption_ = c;
  if (pc_) pc_->TabsChanged();
}

void TqvTabSheet::setTabVisible(bool v) {
  if (v == tabVisible_) return;
  if (!pc_) {
    tabVisible_ = v;
    return;
  }
  const int oldTab = TabIndex();
  tabVisible_ = v;
  if (!v && pc_->ActivePage() == this) {
    // The tab at the same position, or the last one, becomes current.
    const auto tabs = pc_->TabSheets();
    pc_->setActivePage(tabs.empty() ? nullptr
                                    : tabs[static_cast<size_t>(
                                          std::min<int>(oldTab, static_cast<int>(tabs.size()) - 1))]);
  }
  pc_->TabsChanged();
}

int TqvTabSheet::PageIndex() const {
  if (!pc_) return -1;
  const auto& v = pc_->sheets_;
  return static_cast<int>(std::find(v.begin(), v.end(), this) - v.begin());
}

void TqvTabSheet::setPageIndex(int i) {
  if (!pc_) return;
  const int last = pc_->PageCount() - 1;
  if (i < 0 || i > last)
    throw Exception(std::to_string(i) + " is an invalid PageIndex value.  PageIndex must be between 0 and " +
                    std::to_string(last));
  pc_->MoveSheet(this, i);
}

int TqvTabSheet::TabIndex() const {
  if (!pc_ || !tabVisible_) return -1;
  int n = 0;
  for (TqvTabSheet* s : pc_->sheets_) {
    if (s == this) return n;
    if (s->tabVisible_) ++n;
  }
  return -1;
}

void TqvTabSheet::showEvent(QShowEvent*) { emit shown(); }
void TqvTabSheet::hideEvent(QHideEvent*) { emit hidden(); }

// ---------------------------------------------------------------------------
// Page control.

TqvPageControl::TqvPageControl(QWidget* parent) : QWidget(parent) {
  strip_ = new TqvTabStrip(this);
  stack_ = new QStackedWidget(this);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  v->addWidget(strip_);
  v->addWidget(stack_, 1);
  setFocusPolicy(Qt::TabFocus);
  AddPageCycleKeys(this, [this](bool forward) { SelectNextPage(forward); });
}

TqvPageControl::~TqvPageControl() {
  // The sheets are children of the stack and go with it; forget them first.
  for (TqvTabSheet* s : sheets_) s->pc_ = nullptr;
  sheets_.clear();
}

std::vector<TqvTabSheet*> TqvPageControl::TabSheets() const {
  std::vector<TqvTabSheet*> v;
  for (TqvTabSheet* s : sheets_)
    if (s->TabVisible()) v.push_back(s);
  return v;
}

void TqvPageControl::InsertSheet(TqvTabSheet* s) {
  sheets_.push_back(s);
  stack_->addWidget(s);
  TabsChanged();
}

void TqvPageControl::RemoveSheet(TqvTabSheet* s) {
  auto it = std::find(sheets_.begin(), sheets_.end(), s);
  if (it == sheets_.end()) return;
  const size_t at = static_cast<size_t>(it - sheets_.begin());
  sheets_.erase(it);
  stack_->removeWidget(s);
  s->pc_ = nullptr;
  if (active_ == s) {
    active_ = nullptr;
    // The next sheet with a visible tab, searching forward and wrapping.
    const size_t n = sheets_.size();
    for (size_t k = 0; k < n; ++k) {
      TqvTabSheet* c = sheets_[(at + k) % n];
      if (c->TabVisible()) {
        setActivePage(c);
        break;
      }
    }
  }
  TabsChanged();
}

void TqvPageControl::MoveSheet(TqvTabSheet* s, int index) {
  auto it = std::find(sheets_.begin(), sheets_.end(), s);
  if (it == sheets_.end()) return;
  sheets_.erase(it);
  sheets_.insert(sheets_.begin() + index, s);
  TabsChanged();
}

void TqvPageControl::setActivePage(TqvTabSheet* sheet) {
  if (sheet && std::find(sheets_.begin(), sheets_.end(), sheet) == sheets_.end()) return;
  if (sheet == active_) return;
  TqvTabSheet* old = active_;
  QWidget* focus = QApplication::focusWidget();
  const bool focusInOld = old && focus && old->isAncestorOf(focus);
  active_ = sheet;
  if (sheet) {
    stack_->setCurrentWidget(sheet);
    sheet->show();
    sheet->raise();
    if (focusInOld) sheet->grid->setFocus();
  }
  if (old && old != sheet) old->hide();
  strip_->update();
  emit changed();
}

void TqvPageControl::SelectNextPage(bool forward) {
  const auto tabs = TabSheets();
  if (tabs.empty()) return;
  const int n = static_cast<int>(tabs.size());
  int i = active_ ? active_->TabIndex() : -1;
  if (i < 0) i = forward ? -1 : 0;
  i = ((forward ? i + 1 : i - 1) % n + n) % n;
  setActivePage(tabs[static_cast<size_t>(i)]);
}

void TqvPageControl::setMultiLine(bool m) {
  multiLine_ = m;
  TabsChanged();
}

void TqvPageControl::setTabWidth(int w) {
  tabWidth_ = w;
  TabsChanged();
}

int TqvPageControl::TabHeight() const { return fontMetrics().height() + 10; }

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
  return (n + per - 1) / per;
}

QRect TqvPageControl::TabRect(int tabIndex) const {
  const int per = TabsPerRow();
  const int w = tabWidth_ > 0 ? tabWidth_ : 100;
  const int h = TabHeight();
  return QRect((tabIndex % per) * w, (tabIndex / per) * h, w, h);
}

void TqvPageControl::TabsChanged() {
  if (!active_) {
    const auto tabs = TabSheets();
    if (!tabs.empty()) setActivePage(tabs.front());
  }
  strip_->updateGeometry();
  strip_->setFixedHeight(std::max(1, TabRows()) * TabHeight());
  strip_->update();
}

void TqvPageControl::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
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

QSize TqvTabStrip::minimumSizeHint() const { return QSize(0, pc_->TabHeight()); }

void TqvTabStrip::DrawTab(QPainter& p, int tabIndex, const QRect& r, bool /*active*/) {
  const auto tabs = pc_->TabSheets();
  if (tabIndex < 0 || tabIndex >= static_cast<int>(tabs.size())) return;
  TqvTabSheet* s = tabs[static_cast<size_t>(tabIndex)];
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
  p.drawRect(r.adjusted(1, 1, -2, -2));
  p.restore();
}

void TqvTabStrip::paintEvent(QPaintEvent*) {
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

void TqvTabStrip::mousePressEvent(QMouseEvent* e) {
  const auto tabs = pc_->TabSheets();
  for (int i = 0; i < static_cast<int>(tabs.size()); ++i)
    if (pc_->TabRect(i).contains(e->position().toPoint())) {
      pc_->setActivePage(tabs[static_cast<size_t>(i)]);
      return;
    }
}

}  // namespace nuv
