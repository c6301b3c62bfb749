#include "plotfile.h"

#include <QApplication>
#include <QFileInfo>
#include <QPainter>
#include <QSvgGenerator>
#include <algorithm>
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

// The corner of the chart the legend covers least data in: of the four, the
// one with the fewest points (and band edges) in its third of either axis;
// top right when they tie.
Qt::Alignment LegendCorner(const PlotFigure& figure, const QCPRange& xr, const QCPRange& yr) {
  const Qt::Alignment corners[] = {Qt::AlignTop | Qt::AlignRight, Qt::AlignTop | Qt::AlignLeft,
                                   Qt::AlignBottom | Qt::AlignRight, Qt::AlignBottom | Qt::AlignLeft};
  size_t count[4] = {0, 0, 0, 0};
  auto add = [&](double px, double py) {
    if (!(xr.size() > 0) || !(yr.size() > 0) || std::isnan(px) || std::isnan(py)) return;
    const double u = (px - xr.lower) / xr.size(), v = (py - yr.lower) / yr.size();
    const bool right = u > 0.6, left = u < 0.4, top = v > 0.6, bottom = v < 0.4;
    count[0] += top && right;
    count[1] += top && left;
    count[2] += bottom && right;
    count[3] += bottom && left;
  };
  for (const PlotSeries& s : figure.series) {
    for (size_t i = 0; i < s.x.size(); ++i) {
      if (i < s.y.size()) add(s.x[i], s.y[i]);
      if (i < s.low.size()) add(s.x[i], s.low[i]);
      if (i < s.high.size()) add(s.x[i], s.high[i]);
    }
  }
  return corners[std::min_element(count, count + 4) - count];
}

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
    QColor colour = s.colour >= 0 ? kColours[static_cast<size_t>(s.colour) % std::size(kColours)]
                                  : kColours[n++ % std::size(kColours)];
    QCPAbstractPlottable* drawn;
    if (s.style == PlotSeries::Style::Band) {
      // The lower edge carries no fill; the upper edge fills down to it.
      QCPGraph* lower = plot.addGraph(x, y);
      lower->setData(V(s.x), V(s.low));
      lower->setPen(Qt::NoPen);
      lower->removeFromLegend();
      QCPGraph* upper = plot.addGraph(x, y);
      upper->setData(V(s.x), V(s.high));
      upper->setPen(Qt::NoPen);
      colour.setAlpha(std::clamp(s.opacity, 0, 255));
      upper->setBrush(colour);
      upper->setChannelFillGraph(lower);
      upper->setName(Q(s.name));
      if (s.name.empty()) upper->removeFromLegend();
      continue;
    }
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
    if (s.name.empty()) drawn->removeFromLegend();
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
    // A margin, so that no point sits on the frame: above and below always,
    // left and right only for scatters (a series over time fills its span).
    const bool scatter = std::all_of(figure.series.begin(), figure.series.end(), [](const PlotSeries& s) {
      return s.style == PlotSeries::Style::Points;
    });
    for (QCPAxis* axis : scatter ? std::vector<QCPAxis*>{x, y} : std::vector<QCPAxis*>{y}) {
      const QCPRange r = axis->range();
      const double pad = 0.04 * (r.upper - r.lower);
      if (pad > 0) axis->setRange(r.lower - pad, r.upper + pad);
    }
  }
  if (plot.legend->itemCount() > 1) {
    plot.legend->setVisible(true);
    plot.axisRect()->insetLayout()->setInsetAlignment(0, LegendCorner(figure, x->range(), y->range()));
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
