// The run progress window: start and stop labels, the bar, and Cancel.
#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace nuv {

class UiDialogs;

inline constexpr const char* kAbortRun = "Do you want to abort this run?";

class TFmProgress : public QWidget {
  Q_OBJECT
 public:
  explicit TFmProgress(UiDialogs& dialogs, QWidget* owner = nullptr);

  // Caption, labels and bar at 0, shown without blocking, centred on the owner.
  void Start(const QString& caption, const QString& startLabel, const QString& stopLabel);
  void SetPosition(int percent);
  // The multi-species program's window: Cancel hidden and disabled, so a run
  // cannot be aborted from it.
  void RemoveCancel();
  void BtnCancelClick();

  // Set at creation to the main window's abort routine.
  std::function<void()> abort;

  QLabel *LblStart, *LblStop;
  QProgressBar* bar;
  QPushButton* BtnCancel;

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  UiDialogs& d_;
  QWidget* owner_;
};

}  // namespace nuv
