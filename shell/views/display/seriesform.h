// The series chooser: picks the independent series (one) or the dependent
// series (several) of the display's chart, for the axis of its axis mark.
#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;

namespace nuv {

class TDataForm;

class TFmSeries : public QDialog {
  Q_OBJECT

 public:
  explicit TFmSeries(TDataForm& display);

  // Fills and selects the list for the display's axis mark (the showing step).
  void Prepare();
  // "Clear Selection": unselects every item and drops its name from the plot list.
  void ClearClick();
  // "OK": the X series, or the display's series list selection.
  void OkClick();

  QListWidget* List() const { return lbx_; }
  QPushButton* ClearButton() const { return btnClear_; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  TDataForm& display_;
  QListWidget* lbx_ = nullptr;
  QPushButton* btnClear_ = nullptr;
  QPushButton* btnOk_ = nullptr;
  QPushButton* btnCancel_ = nullptr;
};

}  // namespace nuv
