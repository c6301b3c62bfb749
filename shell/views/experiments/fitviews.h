// The results of a fit in the windows: the table the command line prints, the
// profile of each free parameter (fit --profile), and the posterior's marginal
// densities and pairs of draws (fit --method mcmc). They come from the panel's
// "Fit..." or from the files the command line wrote (the report, the samples),
// and show the command line's own figures, each exportable as a picture and as
// CSV.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "figure.h"
#include "fitfiles.h"
#include "resultviews.h"

class QPlainTextEdit;
class QTabWidget;

namespace nuv {

// One figure of a set, chosen by name.
class TFigureView : public TResultView {
  Q_OBJECT
 public:
  TFigureView(UiDialogs& d, const char* fileStem, const char* chooser, QWidget* parent = nullptr);
  void SetFigures(std::vector<PlotFigure> figures, const std::vector<std::string>& names, const std::string& folder,
                  const std::string& note);
  // The chosen figure's first series (the profile, the density, the draws):
  // its x and y under the axes' titles.
  std::string Csv() const override;
  const PlotFigure* Current() const;
  void Draw();
  QComboBox* Choice;

 private:
  std::vector<PlotFigure> figures_;
};

class TFmFitResults : public QWidget {
  Q_OBJECT
 public:
  explicit TFmFitResults(UiDialogs& d, QWidget* parent = nullptr);

  // A least-squares fit and its profiles (none: the tab says how to get them).
  // `source` says where they come from; exports go to `folder` first.
  void ShowFit(const fit::FitResult& r, const fit::ProfileResult& p, const std::string& source,
               const std::string& folder = "");
  void ShowPosterior(const fit::McmcResult& m, const std::vector<fit::FreeParameter>& free, const std::string& source,
                     const std::string& folder = "");
  // Opens a fit's file by what it holds: a report, or a posterior's report or
  // samples (the other of the two asked for). False after a message.
  bool OpenFile(const std::string& file);

  QLabel* LblSource;
  QTabWidget* Tabs;
  QPlainTextEdit* Text;
  TFigureView *Profiles, *Marginals, *Pairs;

 private:
  UiDialogs& d_;
};

}  // namespace nuv
