#include "plotfile.h"

#include <QApplication>
#include <QFileInfo>
#include <QPainter>
#include <QSvgGenerator>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <qcustomplot.h>

#include "stypes.h"

namespace nuv {

namespace {

// Ten colours that stay apart on screen and in print.
const QColor kColours[] = {QColor(31, 119, 180), QColor(255, 127, 14), QColor(44, 160, 44),
                           QColor(214, 39, 40),  QColor(148, 103, 189), QColor(140, 86, 75),
                           QColor(227, 119, 194), QColor(127, 127, 127), QColor(188, 189, 34),
                           QColor(23, 190, 207)};

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A command-line run has no application object: make an offscreen one that
// lives until the program ends.
void EnsureApplication() {
  if (QApplication::instance()) return;
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "plot";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
}

QVector<double> V(const std::vector<double>& v) { return QVector<double>(v.begin(), v.end()); }

void Draw(QCustomPlot& plot, const PlotFigure& figure) {
  plot.setBackground(Qt::white);
  if (!figure.title.empty()) {
    plot.plotLayout()->insertRow(0);
    plot.plotLayout()->addElement(0, 0, new QCPTextElement(&plot, Q(figure.title), QFont("sans", 11, QFont::Bold)));
  }
  QCPAxis* x = plot.xAxis;
  QCPAxis* y = plot.yAxis;
  x->setLabel(Q(figure.xLabel));
  y->setLabel(Q(figure.yLabel));
  // Bars of several series side by side within each category.
  QCPBarsGroup* group = nullptr;
  size_t barSeries = 0;
  for (const PlotSeries& s : figure.series) barSeries += s.style == PlotSeries::Style::Bars;
  if (barSeries > 1) group = new QCPBarsGroup(&plot);
  const double barWidth = barSeries > 0 ? 0.8 / static_cast<double>(barSeries) : 0.8;
  size_t n = 0;
  for (const PlotSeries& s : figure.series) {
    const QColor colour = kColours[n++ % std::size(kColours)];
    QCPAbstractPlottable* drawn;
    if (s.style == PlotSeries::Style::Bars) {
      auto* bars = new QCPBars(x, y);
      bars->setWidth(barWidth);
      bars->setData(V(s.x), V(s.y));
      bars->setPen(QPen(colour.darker(130)));
      bars->setBrush(colour);
      if (group) bars->setBarsGroup(group);
      drawn = bars;
    } else {
      QCPGraph* g = plot.addGraph(x, y);
      g->setData(V(s.x), V(s.y));
      g->setPen(QPen(colour, 1.5));
      if (s.style == PlotSeries::Style::Points) {
        g->setLineStyle(QCPGraph::lsNone);
        g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, colour, 5));
      }
      drawn = g;
    }
    drawn->setName(Q(s.name));
    if (s.low.size() == s.y.size() && s.high.size() == s.y.size() && !s.y.empty()) {
      auto* bars = new QCPErrorBars(x, y);
      bars->setDataPlottable(drawn);
      QVector<double> minus, plus;
      for (size_t i = 0; i < s.y.size(); ++i) {
        minus << (std::isnan(s.low[i]) ? 0 : std::max(0.0, s.y[i] - s.low[i]));
        plus << (std::isnan(s.high[i]) ? 0 : std::max(0.0, s.high[i] - s.y[i]));
      }
      bars->setData(minus, plus);
      bars->setPen(QPen(Qt::black));
      bars->removeFromLegend();
    }
  }
  if (!figure.categories.empty()) {
    QSharedPointer<QCPAxisTickerText> ticker(new QCPAxisTickerText);
    for (size_t i = 0; i < figure.categories.size(); ++i) ticker->addTick(static_cast<double>(i + 1), Q(figure.categories[i]));
    x->setTicker(ticker);
    x->setTickLabelRotation(figure.categories.size() > 8 ? 60 : 0);
    x->setRange(0.4, static_cast<double>(figure.categories.size()) + 0.6);
    plot.rescaleAxes(false);
    x->setRange(0.4, static_cast<double>(figure.categories.size()) + 0.6);
    // Bars stand on zero.
    const QCPRange r = y->range();
    y->setRange(std::min(0.0, r.lower), std::max(0.0, r.upper) + 0.05 * (r.upper - r.lower + 1e-12));
  } else {
    plot.rescaleAxes();
  }
  if (figure.series.size() > 1) {
    plot.legend->setVisible(true);
    plot.axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignRight);
  }
}

}  // namespace

void WritePlotFile(const PlotFigure& figure, const std::string& file) {
  EnsureApplication();
  QCustomPlot plot;
  plot.resize(figure.width, figure.height);
  Draw(plot, figure);
  plot.replot(QCustomPlot::rpImmediateRefresh);
  const QString name = Q(file);
  const QString ext = QFileInfo(name).suffix().toLower();
  bool ok = false;
  if (ext == "png") {
    ok = plot.savePng(name, figure.width, figure.height);
  } else if (ext == "pdf") {
    ok = plot.savePdf(name, figure.width, figure.height);
  } else if (ext == "svg") {
    QSvgGenerator svg;
    svg.setFileName(name);
    svg.setSize(QSize(figure.width, figure.height));
    svg.setViewBox(QRect(0, 0, figure.width, figure.height));
    svg.setTitle(Q(figure.title));
    QCPPainter painter;
    ok = painter.begin(&svg);
    if (ok) {
      plot.toPainter(&painter, figure.width, figure.height);
      ok = painter.end();
    }
  } else {
    throw Exception(file + ": a plot is written as .png, .svg or .pdf");
  }
  if (!ok || !QFileInfo(name).exists()) throw Exception("Cannot write the plot " + file);
}

}  // namespace nuv
