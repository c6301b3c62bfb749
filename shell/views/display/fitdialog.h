// "Fit..." of the calibration panel: fits the pinned parameters to observed
// series (the driver file's own observed series, or a CSV file), in the
// background with a progress window and Cancel, shows the estimates and offers
// to take them into the panel's slots and the parameter table.
#pragma once

#include <QDialog>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fit.h"
#include "mcmc.h"
#include "profile.h"
#include "fitsetup.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace nuv {

class Dialogs;
struct Session;
class TCalibrationPanel;
class TDataForm;

// The runs of a search started from the calibration panel.
inline constexpr int kPanelFitRuns = 500;

// Bounds per pinned parameter (remembered per parameter for the next fit) and
// where the observations come from.
class TDlgFit : public QDialog {
  Q_OBJECT
 public:
  TDlgFit(Session& s, Dialogs& d, QWidget* parent = nullptr);

  // The table lists these parameters with their present values and bounds.
  void Prepare(const std::vector<std::string>& symbols);
  // The request from the controls; false after a warning when a bound is not a
  // number, a low bound is not below its high bound or no observation is chosen.
  // Remembers the bounds.
  bool Collect(fit::FitRequest& r);
  void BrowseClick();
  // OK closes the dialog only with a request that can be fitted; otherwise the
  // warning says what is wrong and the dialog stays open.
  void accept() override;
  const fit::FitRequest& Request() const { return request_; }

  QTableWidget* Bounds;
  QRadioButton *RbDriverSeries, *RbCsv;
  std::vector<std::pair<std::string, QComboBox*>> PairBoxes;  // observed driver symbol, output column
  QLineEdit* EdCsv;
  QPushButton* BtnBrowse;
  QComboBox* CbMethod;

 private:
  Session& s_;
  Dialogs& d_;
  std::map<std::string, std::pair<double, double>> remembered_;
  fit::FitRequest request_;
};

// The table of estimates with "Take Values" and "Close"; "Profiles..." and
// "Posterior..." go on from the fit where the window can show them.
class TDlgFitResult : public QDialog {
  Q_OBJECT
 public:
  TDlgFitResult(const fit::FitResult& r, QWidget* parent = nullptr);
  QTableWidget* Table;
  QLabel* Summary;
  QPushButton *BtnTake, *BtnClose, *BtnProfiles, *BtnPosterior;
};

// The whole "Fit..." action of a panel.
class TFitAction {
 public:
  TFitAction(TDataForm& display, TCalibrationPanel& panel);
  ~TFitAction();

  // The pinned parameters (none: a warning), the dialog, the fit, the offer.
  void Run();

  // Steps a test may replace: asking for the request (the dialog by default)
  // and offering the result (true takes the values).
  std::function<bool(TDlgFit&, fit::FitRequest&)> ask;
  std::function<bool(const fit::FitResult&)> offer;
  // The last fit's outcome, for tests.
  bool lastCancelled = false;

  // Where the profiles and the posterior of a fit are shown (the fit results
  // window); without them the result offers neither.
  std::function<void(const fit::FitResult&, const fit::ProfileResult&)> showProfiles;
  std::function<void(const fit::McmcResult&, const std::vector<fit::FreeParameter>&)> showPosterior;
  // The last fit's profiles, or its posterior sampled from its estimate (four
  // chains, 1000 iterations of burn-in, 2000 kept), in the background with
  // Cancel, handed to the hooks above. False when it failed (message shown) or
  // was cancelled.
  bool Profiles(const fit::FitResult& r);
  bool Posterior(const fit::FitResult& r);
  fit::McmcSettings posteriorSettings;
  // The fit of `req` as it starts from the panel: from the parameter table as
  // it stands and, with "States" checked, from the parameter file's initial
  // states; made by the same set-up as the command line's fit.
  fit::FitSetup SetUp(const fit::FitRequest& req);

 private:
  // Runs the fit on a worker thread while a progress window with Cancel shows
  // the runs done and the best cost. False when it failed (message shown) or was cancelled.
  bool FitInBackground(const fit::FitRequest& req, fit::FitResult& result);

  // Runs `work` on a worker thread with a progress window counting the runs
  // and Cancel; false after a message when it threw, or when cancelled.
  bool InBackground(const std::string& what, const std::function<void(fit::FitSettings&)>& work);

  TDataForm& display_;
  TCalibrationPanel& panel_;
  TDlgFit* dialog_;
  // What the last fit fitted, for its profiles and posterior.
  fit::SessionFactory lastMake_;
  std::vector<fit::FreeParameter> lastFree_;
  fit::Observations lastObs_;
  fit::Method lastMethod_ = fit::Method::Bobyqa;
};

}  // namespace nuv
