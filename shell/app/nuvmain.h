// The main window of the NUVIV programs and nuv2005d: the shared base with the
// Options menu and its options dialog, the Output menu with AutoChart, and
// start and stop boxes that commit when left.
#pragma once

#include "frontend.h"

namespace nuv {

class TFmOptions;
class TFmAbout;

class TFmNuvMain : public TFmShellMain {
  Q_OBJECT
 public:
  TFmNuvMain(WindowSession& s, UiDialogs& dialogs, QWidget* parent = nullptr);

  void EdStartTimeExit();
  void EdStopTimeExit();
  void MITimeStepsClick();
  void MINormalRunClick();
  void MISpecialRunClick();
  void MIOutputOptionsClick();
  void MIAutoChartClick();
  void MIAboutClick() override;

  QAction *MITimeSteps, *MINormalRun, *MISpecialRun, *MIOutputOptions, *MIAutoChart;
  TFmOptions* FmOptions;
  TFmAbout* FmAbout;

 protected:
  std::string ReadExistingParamFile(const std::string& name, const std::string& old) override;
  void RunStarting() override;
  void UpdateFace() override;

 private:
  void BuildMenu();
  void TimeBoxExit(QLineEdit* box, double& time);
};

}  // namespace nuv
