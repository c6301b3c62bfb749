// "New Experiment...": the parameters to vary (a tick each, with low, high and
// scale, remembered per parameter), the design method, its size and seed, the
// runs' seed and replicates where the model takes a seed, the outputs and
// times to record, the workers and the experiment's folder.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "experimentplan.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QTableWidget;

namespace nuv {

struct Session;
class UiDialogs;

class TDlgExperimentSetup : public QDialog {
  Q_OBJECT
 public:
  TDlgExperimentSetup(Session& s, UiDialogs& d, QWidget* parent = nullptr);

  // Fills the controls from the main window's session: its parameters with
  // their values, its output columns, a folder beside the parameter file.
  void Prepare();
  // The plan and folder from the controls; false after a message naming what
  // is wrong. Remembers the ranges of the ticked parameters.
  bool Collect(ExperimentPlan& plan, std::string& outdir);
  // Ticks parameter `symbol` (first match) and sets its range; for tests and
  // the folder's own ranges.
  bool SetRange(const std::string& symbol, double low, double high, bool log);
  void BrowseClick();
  // The number of runs the chosen design makes, or a reason it cannot be made.
  std::string RunsText() const;

  // Columns of the parameter table.
  enum Column { ColParameter, ColName, ColValue, ColLow, ColHigh, ColScale, ColCount };
  QTableWidget* Params;
  QComboBox* CbMethod;
  QSpinBox *SpN, *SpReplicates, *SpJobs;
  QLineEdit *EdDesignSeed, *EdSeed, *EdAt, *EdFolder;
  QLabel *LblN, *LblRuns, *LblSeed, *LblReplicates, *LblRunOptions;
  QListWidget* Columns;
  QCheckBox* CbEveryState;

 private:
  // Fills low, high and scale of a row just ticked: remembered, else ±20 %.
  void FillRange(int row);
  void MethodChanged();
  std::vector<exp::Range> Ranges(std::string& error) const;

  Session& s_;
  UiDialogs& d_;
  bool seeds_ = false;  // the model takes a seed
  bool filling_ = false;
};

}  // namespace nuv
