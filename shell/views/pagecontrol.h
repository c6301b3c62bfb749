// The page control of the parameter editors: tab sheets, each carrying one
// parameter-editor page, the pages in order with the active one, page moves
// and removals, and the keys that cycle the pages. One control, in one of two
// looks chosen when it is made:
// - coloured: tabs drawn in a colour chosen per sheet, all of one width,
//   wrapping onto several rows when they do not fit on one;
// - plain (the multi-species program): the platform's own tabs in page order,
//   in one scrolling row or, multi-line, in rows of buttons.
// A sheet's tab can be hidden: the sheet keeps its page index, is never active
// and is skipped when the pages cycle.
#pragma once

#include <QColor>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QGridLayout;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QTableWidget;
class QToolButton;

namespace nuv {

class TPageControl;
class TTabStrip;

enum class TabLook { Coloured, Plain };

// A sheet holding one parameter-editor page: a top panel with three labels,
// and under it a four-column grid without row headers. The column widths are
// set by the look of the control the sheet joins.
class TTabSheet : public QWidget {
  Q_OBJECT
 public:
  explicit TTabSheet(QWidget* parent = nullptr);
  // A sheet deleted leaves its control.
  ~TTabSheet() override;

  // Setting the page control appends the sheet to it (leaving any previous one).
  void setPageControl(TPageControl* pc);
  TPageControl* pageControl() const { return control_; }

  QString Caption() const { return caption_; }
  void setCaption(const QString& c);
  // Position among the control's pages, -1 without a control.
  int PageIndex() const;
  // Moves the sheet (and its tab) to position i; throws Exception (in the
  // look's words) when out of range.
  void setPageIndex(int i);

  // The tab's colours (the coloured look); they take effect at the tabs' next repaint.
  QColor TabColor() const { return tabColor_; }
  void setTabColor(const QColor& c) { tabColor_ = c; }
  QColor TabFontColor() const { return tabFontColor_; }
  void setTabFontColor(const QColor& c) { tabFontColor_ = c; }
  bool TabVisible() const { return tabVisible_; }
  void setTabVisible(bool v);
  // Index among the visible tabs, -1 when the tab is hidden.
  int TabIndex() const;
  int ImageIndex() const { return imageIndex_; }
  void setImageIndex(int i) { imageIndex_ = i; }

  QWidget* topPanel;
  QLabel *label1, *label2, *label3;
  QTableWidget* grid;

 signals:
  void shown();
  void hidden();

 protected:
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  friend class TPageControl;
  TPageControl* control_ = nullptr;
  QString caption_;
  QColor tabColor_;
  QColor tabFontColor_ = Qt::black;
  bool tabVisible_ = true;
  int imageIndex_ = 0;
};

class TPageControl : public QWidget {
  Q_OBJECT
 public:
  explicit TPageControl(TabLook look, QWidget* parent = nullptr);
  ~TPageControl() override;

  TabLook look() const { return look_; }

  int PageCount() const { return static_cast<int>(sheets_.size()); }
  TTabSheet* Pages(int i) const { return sheets_[static_cast<size_t>(i)]; }
  // Sheets with visible tabs, in tab order.
  std::vector<TTabSheet*> TabSheets() const;
  int TabCount() const { return static_cast<int>(TabSheets().size()); }

  TTabSheet* ActivePage() const { return active_; }
  // Only a sheet of this control, or none, is accepted.
  void setActivePage(TTabSheet* sheet);
  // The next (or previous) sheet with a tab becomes active, wrapping around.
  void SelectNextPage(bool forward);

  bool MultiLine() const { return multiLine_; }
  // Multi-line: the tabs wrap into as many rows as the width needs instead of
  // staying in one row.
  void setMultiLine(bool m);

  // ---- The coloured look. ----
  int TabWidth() const { return tabWidth_; }
  void setTabWidth(int w);
  // Tab geometry: the rectangle of visible tab i, and the number of rows.
  QRect TabRect(int tabIndex) const;
  int TabRows() const;
  int TabHeight() const;
  // The strip that draws the tabs (null in the plain look).
  TTabStrip* strip() const { return strip_; }

  // ---- The plain look. ----
  bool HotTrack() const { return hotTrack_; }
  void setHotTrack(bool h) { hotTrack_ = h; }
  bool ScrollOpposite() const { return scrollOpposite_; }
  void setScrollOpposite(bool s) { scrollOpposite_ = s; }
  // The one-row tab bar, and the tab buttons of the multi-line rows in page
  // order (null and none in the coloured look).
  QTabBar* tabBar() const { return tabs_; }
  const std::vector<QToolButton*>& RowTabs() const { return rowTabs_; }

 signals:
  void changed();

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  friend class TTabSheet;
  void InsertSheet(TTabSheet* s);
  void RemoveSheet(TTabSheet* s);
  void MoveSheet(TTabSheet* s, int index);
  // Redraws the tabs after pages came, went, moved, were renamed or hidden.
  void TabsChanged();
  // Shows a new active sheet in the tabs.
  void ActiveChanged();
  std::string PageIndexError(int i) const;
  // The column widths of a sheet's grid in this look.
  void SizeColumns(TTabSheet* s) const;
  int TabsPerRow() const;
  void LayOutRows();

  const TabLook look_;
  std::vector<TTabSheet*> sheets_;
  TTabSheet* active_ = nullptr;
  QStackedWidget* stack_;
  bool multiLine_ = false;
  // The coloured look.
  TTabStrip* strip_ = nullptr;
  int tabWidth_ = 0;
  // The plain look.
  QTabBar* tabs_ = nullptr;
  QScrollArea* rowsScroll_ = nullptr;
  QWidget* rows_ = nullptr;
  QGridLayout* rowGrid_ = nullptr;
  std::vector<QToolButton*> rowTabs_;
  bool hotTrack_ = false;
  bool scrollOpposite_ = false;
  bool rebuilding_ = false;
};

// The coloured look's tab strip: paints and selects the tabs.
class TTabStrip : public QWidget {
  Q_OBJECT
 public:
  explicit TTabStrip(TPageControl* pc);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // Draws one tab: its fill in the sheet's colour, the caption 4 pixels in from
  // the top left corner in the sheet's font colour, and a focus rectangle.
  void DrawTab(QPainter& p, int tabIndex, const QRect& r, bool active);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;

 private:
  TPageControl* pc_;
};

// Ctrl+Tab selects the next page and Ctrl+Shift+Tab the previous one while the
// control or one of its children has the focus.
void AddPageCycleKeys(QWidget* pageControl, std::function<void(bool forward)> selectNextPage);

}  // namespace nuv
