// The reload dialog: reads the parameter file again and replaces the
// parameters, the state variables, both or neither.
#pragma once

#include <QDialog>
#include <functional>

class QCheckBox;
class QPushButton;

namespace nuv {

struct WindowSession;
class UiDialogs;

class TDlgReload : public QDialog {
  Q_OBJECT
 public:
  TDlgReload(WindowSession& s, UiDialogs& dialogs, QWidget* parent = nullptr);

  // The reload itself (also run by the calibration panel's Run).
  void Reload();
  void OKBtnClick();

  QCheckBox *CbParameters, *CbStates;
  QPushButton *OKBtn, *CancelBtn;

  // The calibration panel's pair of boxes follows these two.
  std::function<void(bool)> parametersClicked;
  std::function<void(bool)> statesClicked;

 private:
  void ReloadSpecies();  // the multi-species program's reload

  WindowSession& s_;
  UiDialogs& d_;
};

}  // namespace nuv
