// The error window after a failed run, and the about box.
#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace nuv {

struct ModelData;
class UiDialogs;

inline constexpr const char* kTakeABreak = "Take a break, go get a snack.";
inline constexpr const char* kTakeABreakOlder = "Take a break, go get a beer.";

class TFmTrouble : public QDialog {
  Q_OBJECT
 public:
  // `topmost`: the window stays above the others. `older`:
  // the multi-species program's window, with a larger picture and its own
  // answer to a click on it.
  TFmTrouble(UiDialogs& dialogs, bool topmost, QWidget* parent = nullptr, bool older = false);

  // Clears the error memo, adds the message as its only line, shows modally.
  int ShowError(const QString& message);
  void ImageClick();

  QLabel* image;
  QPlainTextEdit* errorMemo;
  QPushButton* BtnOK;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  UiDialogs& d_;
  bool older_;
};

class TFmAbout : public QDialog {
  Q_OBJECT
 public:
  explicit TFmAbout(QWidget* parent = nullptr);

  // Caption, model name and version; the contact lines only the first time.
  void Fill(const ModelData& md);

  QLabel *LblModelName, *LblVersion;
  QPlainTextEdit* contactMemo;

 private:
  bool filled_ = false;
};

}  // namespace nuv
