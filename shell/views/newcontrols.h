// The plain page control of the multi-species program's parameter editor: a
// tab per sheet in page order, in the platform's own colours, and a tab sheet
// that comes with one parameter-editor page already laid out.
#pragma once

#include <QWidget>
#include <vector>

#include "pagesheet.h"

class QStackedWidget;
class QGridLayout;
class QTabBar;
class QToolButton;

namespace nuv {

class TMyPageControl;

class TMyTabSheet : public TParamPageSheet {
  Q_OBJECT
 public:
  explicit TMyTabSheet(QWidget* parent = nullptr);
  ~TMyTabSheet() override;

  // Setting the page control appends the sheet to it (leaving any previous one).
  void setPageControl(TMyPageControl* pc);
  TMyPageControl* pageControl() const { return pc_; }

  QString Caption() const { return caption_; }
  void setCaption(const QString& c);
  int PageIndex() const;
  // Moves the sheet (and its tab) to position i; throws Exception when out of range.
  void setPageIndex(int i);

 private:
  friend class TMyPageControl;
  TMyPageControl* pc_ = nullptr;
  QString caption_;
};

class TMyPageControl : public QWidget {
  Q_OBJECT
 public:
  explicit TMyPageControl(QWidget* parent = nullptr);
  ~TMyPageControl() override;

  int PageCount() const { return static_cast<int>(sheets_.size()); }
  TMyTabSheet* Pages(int i) const { return sheets_[static_cast<size_t>(i)]; }
  // Every sheet has a tab.
  int TabCount() const { return PageCount(); }

  TMyTabSheet* ActivePage() const { return active_; }
  // Only a sheet of this control, or none, is accepted.
  void setActivePage(TMyTabSheet* sheet);
  // The next (or previous) sheet becomes active, wrapping around.
  void SelectNextPage(bool forward);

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

 signals:
  void changed();

 private:
  friend class TMyTabSheet;
  void InsertSheet(TMyTabSheet* s);
  void RemoveSheet(TMyTabSheet* s);
  void MoveSheet(TMyTabSheet* s, int index);
  void RebuildTabs();
  void LayOutRows();
  void resizeEvent(QResizeEvent* e) override;

  std::vector<TMyTabSheet*> sheets_;
  TMyTabSheet* active_ = nullptr;
  QTabBar* tabs_;
  QWidget* rows_;
  QGridLayout* rowGrid_;
  std::vector<QToolButton*> rowTabs_;
  QStackedWidget* stack_;
  bool hotTrack_ = false;
  bool multiLine_ = false;
  bool scrollOpposite_ = false;
  bool rebuilding_ = false;
};

}  // namespace nuv
