// What the two page controls of the parameter editors have in common: a tab
// sheet that comes with one parameter-editor page already laid out, and the
// keys that cycle a control's pages.
#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QTableWidget;

namespace nuv {

// A sheet holding one parameter-editor page: a top panel with three labels,
// and under it a four-column grid without row headers. The column widths are
// the page control's to set.
class TParamPageSheet : public QWidget {
 public:
  explicit TParamPageSheet(QWidget* parent = nullptr);

  QWidget* topPanel;
  QLabel *label1, *label2, *label3;
  QTableWidget* grid;
};

// Ctrl+Tab selects the next page and Ctrl+Shift+Tab the previous one while the
// control or one of its children has the focus.
void AddPageCycleKeys(QWidget* pageControl, std::function<void(bool forward)> selectNextPage);

}  // namespace nuv
