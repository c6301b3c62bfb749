// The page control of the parameter editors, in two looks that share it: the
// coloured tabs drawn in rows of equal width (qvpagecontrol.h) and the
// platform's plain tabs (newcontrols.h). What they have in common is here: a
// tab sheet that comes with one parameter-editor page already laid out, the
// pages in order with the active one, page moves and removals, and the keys
// that cycle the pages.
#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QStackedWidget;
class QTableWidget;

namespace nuv {

class TPageControlBase;

// A sheet holding one parameter-editor page: a top panel with three labels,
// and under it a four-column grid without row headers. The column widths are
// the look's to set.
class TParamPageSheet : public QWidget {
 public:
  explicit TParamPageSheet(QWidget* parent = nullptr);
  // A sheet deleted leaves its control.
  ~TParamPageSheet() override;

  QString Caption() const { return caption_; }
  void setCaption(const QString& c);
  // Position among the control's pages, -1 without a control.
  int PageIndex() const;
  // Moves the sheet (and its tab) to position i; throws Exception (in the
  // look's words) when out of range.
  void setPageIndex(int i);
  // Whether the sheet's tab is shown; a sheet without a tab is never active
  // and is skipped when the pages cycle.
  virtual bool TabShown() const { return true; }

  QWidget* topPanel;
  QLabel *label1, *label2, *label3;
  QTableWidget* grid;

 protected:
  // Joins `pc` (leaving any previous control), appended as its last page.
  void JoinControl(TPageControlBase* pc);
  TPageControlBase* control() const { return control_; }

 private:
  friend class TPageControlBase;
  TPageControlBase* control_ = nullptr;
  QString caption_;
};

class TPageControlBase : public QWidget {
  Q_OBJECT
 public:
  ~TPageControlBase() override;

  int PageCount() const { return static_cast<int>(sheets_.size()); }
  // Sheets with a tab, in page order.
  std::vector<TParamPageSheet*> ShownSheets() const;
  int TabCount() const { return static_cast<int>(ShownSheets().size()); }
  // The next (or previous) sheet with a tab becomes active, wrapping around.
  void SelectNextPage(bool forward);

 signals:
  void changed();

 protected:
  explicit TPageControlBase(QWidget* parent);

  // Only a sheet of this control, or none, is taken.
  void Activate(TParamPageSheet* sheet);
  TParamPageSheet* active() const { return active_; }
  TParamPageSheet* sheet(int i) const { return sheets_[static_cast<size_t>(i)]; }
  QStackedWidget* stack() const { return stack_; }

  // What the look does: redraw its tabs after pages came, went, moved or were
  // renamed; show a new active sheet; word an index out of range.
  virtual void TabsChanged() = 0;
  virtual void ActiveChanged(TParamPageSheet* old) = 0;
  virtual std::string PageIndexError(int i) const = 0;

 private:
  friend class TParamPageSheet;
  void InsertSheet(TParamPageSheet* s);
  void RemoveSheet(TParamPageSheet* s);
  void MoveSheet(TParamPageSheet* s, int index);

  std::vector<TParamPageSheet*> sheets_;
  TParamPageSheet* active_ = nullptr;
  QStackedWidget* stack_;
};

// Ctrl+Tab selects the next page and Ctrl+Shift+Tab the previous one while the
// control or one of its children has the focus.
void AddPageCycleKeys(QWidget* pageControl, std::function<void(bool forward)> selectNextPage);

}  // namespace nuv
