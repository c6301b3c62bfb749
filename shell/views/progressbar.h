// The run progress window: start and stop labels, the bar, the time the run
// has taken and an estimate of the time it still needs, and Cancel.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace nuv {

class UiDialogs;

inline constexpr const char* kAbortRun = "Do you want to abort this run?";

// A duration as "m:ss", or "h:mm:ss" from an hour on.
QString DurationText(qint64 ms);
// The time left once `percent` of the run took `elapsedMs`, assuming the rest
// goes at the same pace; negative while nothing is done yet to judge by.
qint64 RemainingMs(qint64 elapsedMs, int percent);

class TFmProgress : public QWidget {
  Q_OBJECT
 public:
  explicit TFmProgress(UiDialogs& dialogs, QWidget* owner = nullptr);

  // Caption, labels and bar at 0, the clock started, shown without blocking,
  // centred on the owner.
  void Start(const QString& caption, const QString& startLabel, const QString& stopLabel);
  void SetPosition(int percent);
  // The elapsed and remaining time for a run that has taken `elapsedMs` so far
  // (the window's clock calls it; tests give their own times).
  void ShowTimes(qint64 elapsedMs);
  // The multi-species program's window: Cancel hidden and disabled, so a run
  // cannot be aborted from it.
  void RemoveCancel();
  void BtnCancelClick();

  // Set at creation to the main window's abort routine.
  std::function<void()> abort;

  QLabel *LblStart, *LblStop;
  QProgressBar* bar;
  QLabel *LblElapsed, *LblLeft;
  QPushButton* BtnCancel;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  UiDialogs& d_;
  QWidget* owner_;
  QElapsedTimer clock_;
  QTimer* ticker_;  // keeps the elapsed time going between progress steps
};

}  // namespace nuv
