// The result views of an experiment, each on a tab of the experiment window
// and each exportable as a picture (PNG, SVG, PDF) and as CSV: the summary
// table with failed runs marked, the Morris mu*-sigma chart, the Sobol' indices
// with their intervals, a scatter of an output against a parameter and the
// prediction bands of a column over time.
#pragma once

#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "experimentplan.h"
#include "experiments/analyse.h"

class QComboBox;
class QCustomPlot;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace nuv {

class UiDialogs;

// Everything the views show, read from an experiment's folder.
struct ExperimentResults {
  std::string folder;
  exp::Design design;
  std::optional<ExperimentPlan> plan;    // from experiment.csv, when the window made it
  std::optional<exp::Method> indices;    // Morris or Sobol', from the plan or the design's shape
  std::optional<SummaryTable> summary;   // none before the first run is recorded
  std::vector<exp::MorrisIndex> morris;
  std::vector<exp::SobolIndex> sobol;
  std::string indicesError;  // why the indices cannot be shown
  std::string SummaryFile() const;
};

// Reads the design (Exception when it cannot), the summary and plan where
// they are, and computes the indices and bands the summary allows.
ExperimentResults LoadResults(const std::string& folder);

class TResultView : public QWidget {
  Q_OBJECT
 public:
  TResultView(UiDialogs& d, const char* fileStem, QWidget* parent = nullptr);
  // Shows an experiment's results (views of other results leave this be).
  virtual void Show(const ExperimentResults&) {}
  // What the CSV export writes.
  virtual std::string Csv() const = 0;
  // Writes the picture (by the extension: .png, .svg or .pdf) or the CSV,
  // whole or not at all. Exception naming the file.
  void ExportPicture(const std::string& file, int width, int height);
  void ExportCsv(const std::string& file) const;
  void ExportPictureClick();
  void ExportCsvClick();

  QLabel* Note;  // why the view is empty, or what it shows
  QPushButton *BtnPicture, *BtnCsv;

 protected:
  // The control row (choosers) above the view and the view itself.
  QWidget* controls_;
  QWidget* view_ = nullptr;
  QCustomPlot* plot_ = nullptr;
  void SetView(QWidget* view);
  QCustomPlot* MakePlot();
  QComboBox* AddChooser(const char* label);
  UiDialogs& d_;
  std::string folder_, stem_;
};

class TSummaryView : public TResultView {
  Q_OBJECT
 public:
  explicit TSummaryView(UiDialogs& d, QWidget* parent = nullptr);
  void Show(const ExperimentResults& r) override;
  std::string Csv() const override;
  QTableWidget* Table;

 private:
  std::optional<SummaryTable> t_;
};

class TMorrisView : public TResultView {
  Q_OBJECT
 public:
  explicit TMorrisView(UiDialogs& d, QWidget* parent = nullptr);
  void Show(const ExperimentResults& r) override;
  std::string Csv() const override;  // the indices of every output, as `analyse --out` writes them
  QComboBox* Output;
  void Draw();

 private:
  std::vector<exp::MorrisIndex> v_;
};

class TSobolView : public TResultView {
  Q_OBJECT
 public:
  explicit TSobolView(UiDialogs& d, QWidget* parent = nullptr);
  void Show(const ExperimentResults& r) override;
  std::string Csv() const override;
  QComboBox* Output;
  void Draw();

 private:
  std::vector<exp::SobolIndex> v_;
  std::vector<std::string> parameters_;
};

class TScatterView : public TResultView {
  Q_OBJECT
 public:
  explicit TScatterView(UiDialogs& d, QWidget* parent = nullptr);
  void Show(const ExperimentResults& r) override;
  std::string Csv() const override;  // run, the parameter, the output of the points shown
  QComboBox *Output, *Parameter;
  void Draw();

 private:
  std::optional<SummaryTable> t_;
  std::vector<double> x_, y_;
  std::vector<std::string> runs_;
};

// The median and quantile bands of a chosen column over the recorded times,
// computed as `analyse --method bands` computes them.
class TBandsView : public TResultView {
  Q_OBJECT
 public:
  explicit TBandsView(UiDialogs& d, QWidget* parent = nullptr);
  void Show(const ExperimentResults& r) override;
  std::string Csv() const override;  // every column's bands, as `analyse --method bands --out` writes them
  QComboBox* Column;
  QLineEdit* Quantiles;  // percents, comma-separated
  // Reads the bands again with the quantiles typed (a note says what is wrong).
  void Compute();
  void Draw();
  const std::optional<exp::Bands>& bands() const { return b_; }

 private:
  std::string summaryFile_;
  std::optional<exp::Bands> b_;
};

}  // namespace nuv
