// A page control whose tabs are drawn in a colour chosen per sheet, wrapping
// onto several rows when they do not fit on one, and a tab sheet that comes
// with one parameter-editor page already laid out.
#pragma once

#include <QColor>
#include <QWidget>
#include <vector>

#include "pagesheet.h"

class QStackedWidget;

namespace nuv {

class TqvPageControl;
class TqvTabStrip;

class TqvTabSheet : public TParamPageSheet {
  Q_OBJECT
 public:
  explicit TqvTabSheet(QWidget* parent = nullptr);
  ~TqvTabSheet() override;

  // Setting the page control appends the sheet to it (leaving any previous one).
  void setPageControl(TqvPageControl* pc);
  TqvPageControl* pageControl() const { return pc_; }

  QString Caption() const { return caption_; }
  void setCaption(const QString& c);
  // Colours only take effect at the tabs' next repaint.
  QColor TabColor() const { return tabColor_; }
  void setTabColor(const QColor& c) { tabColor_ = c; }
  QColor TabFontColor() const { return tabFontColor_; }
  void setTabFontColor(const QColor& c) { tabFontColor_ = c; }
  bool TabVisible() const { return tabVisible_; }
  void setTabVisible(bool v);
  int PageIndex() const;
  // Throws Exception with the list error text when out of range.
  void setPageIndex(int i);
  // Index among the visible tabs, -1 when the tab is hidden.
  int TabIndex() const;
  int ImageIndex() const { return imageIndex_; }
  void setImageIndex(int i) { imageIndex_ = i; }

 signals:
  void shown();
  void hidden();

 protected:
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  friend class TqvPageControl;
  TqvPageControl* pc_ = nullptr;
  QString caption_;
  QColor tabColor_;
  QColor tabFontColor_ = Qt::black;
  bool tabVisible_ = true;
  int imageIndex_ = 0;
};

class TqvPageControl : public QWidget {
  Q_OBJECT
 public:
  explicit TqvPageControl(QWidget* parent = nullptr);
  ~TqvPageControl() override;

  int PageCount() const { return static_cast<int>(sheets_.size()); }
  TqvTabSheet* Pages(int i) const { return sheets_[static_cast<size_t>(i)]; }
  // Sheets with visible tabs, in tab order.
  std::vector<TqvTabSheet*> TabSheets() const;
  int TabCount() const { return static_cast<int>(TabSheets().size()); }

  TqvTabSheet* ActivePage() const { return active_; }
  // Only a sheet of this control, or none, is accepted.
  void setActivePage(TqvTabSheet* sheet);
  // The next (or previous) sheet with a visible tab becomes active, wrapping.
  void SelectNextPage(bool forward);

  bool MultiLine() const { return multiLine_; }
  void setMultiLine(bool m);
  int TabWidth() const { return tabWidth_; }
  void setTabWidth(int w);

  // Tab geometry: the rectangle of visible tab i, and the number of rows.
  QRect TabRect(int tabIndex) const;
  int TabRows() const;

  // The strip that draws the tabs.
  TqvTabStrip* strip() const { return strip_; }

 signals:
  void changed();

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  friend class TqvTabSheet;
  friend class TqvTabStrip;
  void InsertSheet(TqvTabSheet* s);
  void RemoveSheet(TqvTabSheet* s);
  void MoveSheet(TqvTabSheet* s, int index);
  void TabsChanged();
  int TabHeight() const;
  int TabsPerRow() const;

  std::vector<TqvTabSheet*> sheets_;
  TqvTabSheet* active_ = nullptr;
  TqvTabStrip* strip_;
  QStackedWidget* stack_;
  bool multiLine_ = false;
  int tabWidth_ = 0;
};

// The tab strip of a page control: paints and selects the tabs.
class TqvTabStrip : public QWidget {
  Q_OBJECT
 public:
  explicit TqvTabStrip(TqvPageControl* pc);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // Draws one tab: its fill in the sheet's colour, the caption 4 pixels in from
  // the top left corner in the sheet's font colour, and a focus rectangle.
  void DrawTab(QPainter& p, int tabIndex, const QRect& r, bool active);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;

 private:
  TqvPageControl* pc_;
};

}  // namespace nuv
