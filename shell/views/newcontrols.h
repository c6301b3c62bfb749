// The plain look of the parameter editor's page control (pagesheet.h), used by
// the multi-species program: a tab per sheet in page order, in the platform's
// own colours, in one scrolling row or in rows of buttons.
#pragma once

#include <vector>

#include "pagesheet.h"

class QGridLayout;
class QScrollArea;
class QTabBar;
class QToolButton;

namespace nuv {

class TMyPageControl;

class TMyTabSheet : public TParamPageSheet {
  Q_OBJECT
 public:
  explicit TMyTabSheet(QWidget* parent = nullptr);

  // Setting the page control appends the sheet to it (leaving any previous one).
  void setPageControl(TMyPageControl* pc);
  TMyPageControl* pageControl() const;
};

class TMyPageControl : public TPageControlBase {
  Q_OBJECT
 public:
  explicit TMyPageControl(QWidget* parent = nullptr);

  TMyTabSheet* Pages(int i) const { return static_cast<TMyTabSheet*>(sheet(i)); }
  TMyTabSheet* ActivePage() const { return static_cast<TMyTabSheet*>(active()); }
  // Only a sheet of this control, or none, is accepted.
  void setActivePage(TMyTabSheet* sheet) { Activate(sheet); }

  bool HotTrack() const { return hotTrack_; }
  void setHotTrack(bool h) { hotTrack_ = h; }
  bool MultiLine() const { return multiLine_; }
  // Multi-line: the tabs wrap into as many rows as the width needs instead of
  // scrolling in one row.
  void setMultiLine(bool m);
  // The tab buttons of the multi-line rows, in page order.
  const std::vector<QToolButton*>& RowTabs() const { return rowTabs_; }
  bool ScrollOpposite() const { return scrollOpposite_; }
  void setScrollOpposite(bool s) { scrollOpposite_ = s; }

  QTabBar* tabBar() const { return tabs_; }

 protected:
  void TabsChanged() override;
  void ActiveChanged(TParamPageSheet* old) override;
  std::string PageIndexError(int i) const override;

 private:
  void LayOutRows();
  void resizeEvent(QResizeEvent* e) override;

  QTabBar* tabs_;
  QScrollArea* rowsScroll_;
  QWidget* rows_;
  QGridLayout* rowGrid_;
  std::vector<QToolButton*> rowTabs_;
  bool hotTrack_ = false;
  bool multiLine_ = false;
  bool scrollOpposite_ = false;
  bool rebuilding_ = false;
};

}  // namespace nuv
