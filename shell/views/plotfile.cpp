#include "plotfile.h"

#include <QApplication>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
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
// one with the fewest points (band edges, and the course of lines between
// their points) in its third of either axis; top right when they tie. `held`
// is how many the corner chosen holds.
Qt::Alignment LegendCorner(const PlotFigure& figure, const QCPRange& xr, const QCPRange& yr, size_t& held) {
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
      // A line crosses the corners between its points: a long straight
      // stretch (an interval's end, a threshold) counts where it passes.
      if (s.style == PlotSeries::Style::Line && i + 1 < s.x.size() && i + 1 < s.y.size())
        for (int k = 1; k < 8; ++k) {
          const double f = k / 8.0;
          add(s.x[i] + f * (s.x[i + 1] - s.x[i]), s.y[i] + f * (s.y[i + 1] - s.y[i]));
        }
    }
  }
  const size_t best = static_cast<size_t>(std::min_element(count, count + 4) - count);
  held = count[best];
  return corners[best];
}

// The legend's column beside the chart, used when every corner holds data.
constexpr const char* kLegendColumn = "legend beside the chart";

}  // namespace

void DrawFigure(QCustomPlot& plot, const PlotFigure& figure) {
  plot.setBackground(Qt::white);
  // What an earlier figure left: its plottables, its title row, its ticks.
  plot.clearPlottables();
  plot.clearItems();
  auto* title = plot.plotLayout()->rowCount() > 1 ? qobject_cast<QCPTextElement*>(plot.plotLayout()->element(0, 0))
                                                  : nullptr;
  if (figure.title.empty() && title) {
    plot.plotLayout()->remove(title);
    plot.plotLayout()->simplify();
  } else if (title) {
    title->setText(Q(figure.title));
  } else if (!figure.title.empty()) {
    plot.plotLayout()->insertRow(0);
    plot.plotLayout()->addElement(0, 0, new QCPTextElement(&plot, Q(figure.title), QFont("sans", 11, QFont::Bold)));
  }
  // The legend back inside the chart, where an earlier figure may have taken it from.
  for (int i = 0; i < plot.plotLayout()->elementCount(); ++i)
    if (QCPLayoutElement* e = plot.plotLayout()->elementAt(i); e && e->objectName() == kLegendColumn) {
      plot.axisRect()->insetLayout()->addElement(plot.legend, Qt::AlignTop | Qt::AlignRight);
      plot.plotLayout()->remove(e);
      plot.plotLayout()->simplify();
      break;
    }
  QCPAxis* x = plot.xAxis;
  QCPAxis* y = plot.yAxis;
  x->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
  x->setTickLabelRotation(0);
  plot.legend->setVisible(false);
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
    // left and right where points are marked (lines and bands alone fill
    // their span, as a series over time does).
    const bool marked = std::any_of(figure.series.begin(), figure.series.end(), [](const PlotSeries& s) {
      return s.style == PlotSeries::Style::Points;
    });
    for (QCPAxis* axis : marked ? std::vector<QCPAxis*>{x, y} : std::vector<QCPAxis*>{y}) {
      const QCPRange r = axis->range();
      const double pad = 0.04 * (r.upper - r.lower);
      if (pad > 0) axis->setRange(r.lower - pad, r.upper + pad);
    }
  }
  if (plot.legend->itemCount() > 1) {
    plot.legend->setVisible(true);
    size_t held = 0;
    const Qt::Alignment corner = LegendCorner(figure, x->range(), y->range(), held);
    if (held == 0) {
      plot.axisRect()->insetLayout()->setInsetAlignment(0, corner);
    } else {
      // Every corner holds data: the legend goes beside the chart, at its top.
      auto* column = new QCPLayoutGrid;
      column->setObjectName(kLegendColumn);
      int row = 0;
      for (int r = 0; r < plot.plotLayout()->rowCount(); ++r)
        if (plot.plotLayout()->element(r, 0) == plot.axisRect()) row = r;
      plot.plotLayout()->addElement(row, 1, column);
      plot.plotLayout()->setColumnStretchFactor(1, 0.001);
      column->addElement(0, 0, plot.legend);
      column->addElement(1, 0, new QCPLayoutElement(&plot));
      column->setRowStretchFactor(0, 0.001);
      column->setMargins(QMargins(0, 0, 6, 0));
    }
  }
}

void WritePicture(const std::string& file, int w, int h, const std::string& title,
                  const std::function<QPixmap()>& pixmap, const std::function<void(QCPPainter&)>& paint) {
  if (w < 1 || h < 1 || w > 20000 || h > 20000) throw Exception("A picture must be 1 to 20000 pixels each way.");
  const QString suffix = QFileInfo(Q(file)).suffix().toLower();
  if (suffix != "png" && suffix != "svg" && suffix != "pdf")
    throw Exception("Cannot write " + file + ": name a .png, .svg or .pdf file.");
  QSaveFile out(Q(file));
  auto write = [&] {
    if (suffix == "png") return pixmap().save(&out, "PNG");
    QCPPainter painter;
    if (suffix == "svg") {
      QSvgGenerator svg;
      svg.setOutputDevice(&out);
      svg.setSize(QSize(w, h));
      svg.setViewBox(QRect(0, 0, w, h));
      svg.setTitle(Q(title));
      if (!painter.begin(&svg)) return false;
      paint(painter);
      return painter.end();
    }
    QPdfWriter pdf(&out);
    pdf.setResolution(96);
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setPageSize(QPageSize(QSizeF(w * 72.0 / 96, h * 72.0 / 96), QPageSize::Point));
    pdf.setTitle(Q(title));
    if (!painter.begin(&pdf)) return false;
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    paint(painter);
    return painter.end();
  };
  if (!out.open(QIODevice::WriteOnly) || !write() || !out.commit())
    throw Exception("Cannot write " + file + (out.errorString().isEmpty() ? "" : ": " + out.errorString().toStdString()));
}

void WriteChartPicture(QCustomPlot& plot, const std::string& file, int w, int h, const std::string& title) {
  plot.replot(QCustomPlot::rpImmediateRefresh);
  WritePicture(
      file, w, h, title, [&] { return plot.toPixmap(w, h); }, [&](QCPPainter& p) { plot.toPainter(&p, w, h); });
}

void WritePlotFile(const PlotFigure& figure, const std::string& file) {
  EnsureApplication();
  QCustomPlot plot;
  plot.resize(figure.width, figure.height);
  DrawFigure(plot, figure);
  WriteChartPicture(plot, file, figure.width, figure.height, figure.title);
}

}  // namespace nuv
