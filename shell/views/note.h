// The driver editor: the driver file as text in its own layout, edited freely
// and saved under a name chosen in the save dialog.
#pragma once

#include <QDialog>
#include <functional>

class QPlainTextEdit;
class QPushButton;

namespace nuv {

struct WindowSession;
class UiDialogs;

inline constexpr const char* kDriversAboutToBeLost =
    "The changes you made to the drivers are about to be lost. Do you want to save the driver "
    "file before proceeding?";

class TFmNote : public QDialog {
  Q_OBJECT
 public:
  TFmNote(WindowSession& s, UiDialogs& dialogs, QWidget* parent = nullptr);

  // Fills the memo and shows the editor modally.
  int Execute();
  // Lists the current driver file (or only the header lines without one).
  void FillMemo();

  void BtnChooseClick();
  void BtnSaveClick();
  void BtnCloseClick();

  // The main window's driver file choice through its open dialog.
  std::function<void()> chooseDriverFile;

  QPlainTextEdit* memo;
  QPushButton *BtnChoose, *BtnSave, *BtnClose;

 protected:
  void reject() override;  // the title bar: Cancel, without the question
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void SaveDriverFile();

  WindowSession& s_;
  UiDialogs& d_;
};

}  // namespace nuv
