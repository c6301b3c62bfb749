/*
 * Shows the outcome of a fit as text and as sets of figures picked by name, and opens the files a
 * fit leaves behind. OpenFile judges the kind of a file, reads it and passes the result to ShowFit
 * or ShowPosterior, which a caller holding a result in memory can also call directly. Both fill
 * the text, hand the figure views their figures with names to match, and then show the tabs that
 * suit that kind of fit. A figure view keeps its set and redraws when the choice changes, and its
 * CSV follows the same choice.
 */
#include "fitviews.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>
#include <filesystem>
#include <qcustomplot.h>

#include "experiments/csv.h"
#include "fitcommand.h"
#include "fitreport.h"
#include "plotfile.h"
#include "uidialogs.h"
#include "viewutil.h"

namespace nuv {

namespace fs = std::filesystem;

TFigureView::TFigureView(UiDialogs& d, const char* fileStem, const char* chooser, QWidget* parent)
    : TResultView(d, fileStem, parent) {
  Choice = AddChooser(chooser);
  MakePlot();
  connect(Choice, &QComboBox::currentIndexChanged, this, [this] { Draw(); });
}

// Figures and names are paired by position, and the shorter list sets how many can be chosen. The
// name chosen before stays chosen if the new set has it too; otherwise the first entry becomes
// current.
void TFigureView::SetFigures(std::vector<PlotFigure> figures, const std::vector<std::string>& names,
                             const std::string& folder, const std::string& note) {
  folder_ = folder;
  figures_ = std::move(figures);
  const QString was = Choice->currentText();
  {
    // Clearing and filling the box would otherwise fire currentIndexChanged and draw in between;
    // the single Draw at the end does the work once.
    QSignalBlocker block(Choice);
    Choice->clear();
    for (size_t i = 0; i < figures_.size() && i < names.size(); ++i) Choice->addItem(Q(names[i]));
    if (Choice->findText(was) >= 0) Choice->setCurrentText(was);
  }
  Note->setText(Q(note));
  Draw();
}

// The pointer leads into figures_, so it holds only until the next SetFigures. An empty chooser
// has index -1, which gives null.
const PlotFigure* TFigureView::Current() const {
  const int i = Choice->currentIndex();
  return i >= 0 && static_cast<size_t>(i) < figures_.size() ? &figures_[static_cast<size_t>(i)] : nullptr;
}

void TFigureView::Draw() {
  const PlotFigure* f = Current();
  DrawFigure(*plot_, f ? *f : PlotFigure{});
  plot_->replot();
}

std::string TFigureView::Csv() const {
  const PlotFigure* f = Current();
  if (!f) return "";
  std::string text = exp::JoinCsv({f->xLabel, f->yLabel}) + "\n";
  // Rows stop at the shorter of x and y; a figure without series gives the header line alone.
  if (!f->series.empty())
    for (size_t i = 0; i < f->series[0].x.size() && i < f->series[0].y.size(); ++i)
      text += exp::JoinCsv({exp::NumberText(f->series[0].x[i]), exp::NumberText(f->series[0].y[i])}) + "\n";
  return text;
}

TFmFitResults::TFmFitResults(UiDialogs& d, QWidget* parent) : QWidget(parent, Qt::Window), d_(d) {
  setWindowTitle("Fit Results");
  auto* outer = new QVBoxLayout(this);
  LblSource = new QLabel;
  LblSource->setWordWrap(true);
  LblSource->setTextInteractionFlags(Qt::TextSelectableByMouse);
  outer->addWidget(LblSource);
  Tabs = new QTabWidget;
  Text = new QPlainTextEdit;
  Text->setReadOnly(true);
  Text->setLineWrapMode(QPlainTextEdit::NoWrap);
  Text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  Profiles = new TFigureView(d_, "profile", "&Parameter:");
  Marginals = new TFigureView(d_, "posterior", "&Parameter:");
  Pairs = new TFigureView(d_, "pairs", "&Pair:");
  Tabs->addTab(Text, "&Table");
  Tabs->addTab(Profiles, "P&rofiles");
  Tabs->addTab(Marginals, "&Marginals");
  Tabs->addTab(Pairs, "P&airs");
  outer->addWidget(Tabs, 1);
  resize(1000, 700);
}

void TFmFitResults::ShowFit(const fit::FitResult& r, const fit::ProfileResult& p, const std::string& source,
                            const std::string& folder) {
  setWindowTitle("Fit Results: least squares");
  LblSource->setText(Q(source));
  Text->setPlainText(Q(fit::ResultText(r, p.profiles.empty() ? nullptr : &p)));
  std::vector<std::string> names;
  // q.param indexes r.estimates, so the profiles must belong to this very fit. The names follow
  // the order of p.profiles because SetFigures pairs them with the plots by position.
  for (const fit::Profile& q : p.profiles) names.push_back(r.estimates[q.param].par.symbol);
  Profiles->SetFigures(fit::MakeProfilePlots(p, r), names, folder,
                       p.profiles.empty() ? "No profiles: fit with --profile (or Profiles... after Fit...) to make them."
                                          : "The cost with the parameter held at each value and the others fitted "
                                            "again; the 95 % interval lies where it crosses the threshold.");
  // The empty sets drop the figures of a posterior shown earlier in the same window.
  Marginals->SetFigures({}, {}, folder, "A least-squares fit has no posterior: fit with --method mcmc.");
  Pairs->SetFigures({}, {}, folder, "A least-squares fit has no posterior: fit with --method mcmc.");
  Tabs->setTabVisible(Tabs->indexOf(Profiles), true);
  Tabs->setTabVisible(Tabs->indexOf(Marginals), false);
  Tabs->setTabVisible(Tabs->indexOf(Pairs), false);
  Tabs->setCurrentWidget(p.profiles.empty() ? static_cast<QWidget*>(Text) : Profiles);
}

void TFmFitResults::ShowPosterior(const fit::McmcResult& m, const std::vector<fit::FreeParameter>& free,
                                  const std::string& source, const std::string& folder) {
  setWindowTitle("Fit Results: posterior");
  LblSource->setText(Q(source));
  Text->setPlainText(Q(fit::McmcText(m, free)));
  std::vector<PlotFigure> all = fit::MakePosteriorPlots(m, free);
  // The plots come in one list, marginals first, one per free parameter, then the pairs. With 3
  // parameters and 6 plots, the first 3 go to the marginals and the other 3 to the pairs; min
  // keeps the split inside a shorter list.
  std::vector<PlotFigure> marginals(all.begin(), all.begin() + static_cast<long>(std::min(all.size(), free.size())));
  std::vector<PlotFigure> pairs(all.begin() + static_cast<long>(marginals.size()), all.end());
  std::vector<std::string> names, pairNames;
  for (size_t a = 0; a < free.size(); ++a) {
    names.push_back(free[a].symbol);
    // Parameters a, b and c give "a and b", "a and c", "b and c". This order has to match that of
    // the pair plots, as the names are attached by position.
    for (size_t b = a + 1; b < free.size(); ++b) pairNames.push_back(free[a].symbol + " and " + free[b].symbol);
  }
  Marginals->SetFigures(std::move(marginals), names, folder,
                        "The posterior's density (a Gaussian kernel estimate over the kept draws) with its mean and "
                        "95 % interval.");
  Pairs->SetFigures(std::move(pairs), pairNames, folder,
                    pairNames.empty() ? "One free parameter: no pairs." : "The kept draws of two parameters.");
  Profiles->SetFigures({}, {}, folder, "");
  Tabs->setTabVisible(Tabs->indexOf(Profiles), false);
  Tabs->setTabVisible(Tabs->indexOf(Marginals), true);
  Tabs->setTabVisible(Tabs->indexOf(Pairs), true);
  Tabs->setCurrentWidget(Marginals);
}

// A posterior is spread over two files, so opening either one asks for the other. Exceptions from
// reading or showing become a message and false.
bool TFmFitResults::OpenFile(const std::string& file) {
  const FileDialogSetup csv{"", "CSV files (*.csv)|*.csv|All files (*.*)|*.*", "csv", true, false, false};
  try {
    switch (fit::FitFileKindOf(file)) {
      case fit::FitFileKind::Report: {
        const fit::FitReport r = fit::ReadFitReport(file);
        ShowFit(r.fit, r.profiles, "Report " + file, fs::path(file).parent_path().string());
        return true;
      }
      case fit::FitFileKind::PosteriorReport: {
        // Joining an empty name leaves the folder with a trailing separator, so the dialog is
        // handed the folder and no file name.
        std::string samples = (fs::path(file).parent_path() / "").string();
        FileDialogSetup ask = csv;
        ask.title = "Open the Posterior's Samples (fit --samples)";
        // The report alone is not enough to show a posterior, so cancelling here gives up without
        // a message.
        if (!d_.OpenFile(ask, samples)) return false;
        const fit::Posterior p = fit::ReadPosterior(samples, file);
        ShowPosterior(p.result, p.free, "Samples " + samples + ", report " + file, fs::path(file).parent_path().string());
        return true;
      }
      case fit::FitFileKind::Samples: {
        std::string report = (fs::path(file).parent_path() / "").string();
        FileDialogSetup ask = csv;
        ask.title = "Open the Posterior's Report (fit --report), or Cancel for the samples alone";
        const bool withReport = d_.OpenFile(ask, report);
        // Cancel does not stop the opening here: an empty report name makes ReadPosterior work
        // from the samples alone, and the source line says so.
        const fit::Posterior p = fit::ReadPosterior(file, withReport ? report : "");
        ShowPosterior(p.result, p.free,
                      "Samples " + file +
                          (withReport ? ", report " + report
                                      : " (without the report: the summaries are computed from the draws, and the "
                                        "densities are not cut at the bounds)"),
                      fs::path(file).parent_path().string());
        return true;
      }
      case fit::FitFileKind::Unknown:
        d_.Error(file + " is none of the fit's files: a report (fit --report) or samples (fit --samples).");
        return false;
    }
  } catch (const std::exception& e) {
    d_.Error(e.what());
  }
  return false;
}

}  // namespace nuv
