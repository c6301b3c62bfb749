// The coloured look of the parameter editor's page control (pagesheet.h): tabs
// drawn in a colour chosen per sheet, of one width, wrapping onto several rows
// when they do not fit on one; a sheet's tab can be hidden.
#pragma once

#include <QColor>
#include <vector>

#include "pagesheet.h"

namespace nuv {

class TqvPageControl;
class TqvTabStrip;

class TqvTabSheet : public TParamPageSheet {
  Q_OBJECT
 public:
  explicit TqvTabSheet(QWidget* parent = nullptr);

  // Setting the page control appends the sheet to it (leaving any previous one).
  void setPageControl(TqvPageControl* pc);
  TqvPageControl* pageControl() const;

  // Colours only take effect at the tabs' next repaint.
  QColor TabColor() const { return tabColor_; }
  void setTabColor(const QColor& c) { tabColor_ = c; }
  QColor TabFontColor() const { return tabFontColor_; }
  void setTabFontColor(const QColor& c) { tabFontColor_ = c; }
  bool TabVisible() const { return tabVisible_; }
  void setTabVisible(bool v);
  bool TabShown() const override { return tabVisible_; }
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
  QColor tabColor_;
  QColor tabFontColor_ = Qt::black;
  bool tabVisible_ = true;
  int imageIndex_ = 0;
};

class TqvPageControl : public TPageControlBase {
  Q_OBJECT
 public:
  explicit TqvPageControl(QWidget* parent = nullptr);

  TqvTabSheet* Pages(int i) const { return static_cast<TqvTabSheet*>(sheet(i)); }
  // Sheets with visible tabs, in tab order.
  std::vector<TqvTabSheet*> TabSheets() const;

  TqvTabSheet* ActivePage() const { return static_cast<TqvTabSheet*>(active()); }
  // Only a sheet of this control, or none, is accepted.
  void setActivePage(TqvTabSheet* sheet) { Activate(sheet); }

  bool MultiLine() const { return multiLine_; }
  void setMultiLine(bool m);
  int TabWidth() const { return tabWidth_; }
  void setTabWidth(int w);

  // Tab geometry: the rectangle of visible tab i, and the number of rows.
  QRect TabRect(int tabIndex) const;
  int TabRows() const;

  // The strip that draws the tabs.
  TqvTabStrip* strip() const { return strip_; }

 protected:
  void resizeEvent(QResizeEvent*) override;
  void TabsChanged() override;
  void ActiveChanged(TParamPageSheet* old) override;
  std::string PageIndexError(int i) const override;

 private:
  friend class TqvTabSheet;
  friend class TqvTabStrip;
  int TabHeight() const;
  int TabsPerRow() const;

  TqvTabStrip* strip_;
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
