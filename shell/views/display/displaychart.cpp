// The output display's chart: its building, the chart update from the table,
// the axes and their ranges, navigation, the tooltip and the previous run's
// overlay.
#include <QAction>
#include <QListWidget>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <qcustomplot.h>

#include "calibration.h"
#include "display.h"
#include "windowsession.h"

namespace nuv {

namespace {

// Axis value labels in the chart's formats, with a desired increment.
class FormatTicker : public QCPAxisTicker {
 public:
  std::string pattern;
  double increment = 0;

 protected:
  double getTickStep(const QCPRange& range) override {
    // A desired increment that would crowd the axis with ticks is left to the chart.
    if (increment > 0 && range.size() / increment <= 200) return increment;
    return QCPAxisTicker::getTickStep(range);
  }
  QString getTickLabel(double tick, const QLocale&, QChar, int) override {
    return QString::fromStdString(FormatAxisValue(tick, pattern));
  }
};

class FormatLogTicker : public QCPAxisTickerLog {
 public:
  std::string pattern;

 protected:
  QString getTickLabel(double tick, const QLocale&, QChar, int) override {
    return QString::fromStdString(FormatAxisValue(tick, pattern));
  }
};

struct SeriesLook {
  QCPScatterStyle::ScatterShape shape;
  QColor fill, outline;
};

// The ten point series, in order.
const SeriesLook kLooks[PlotList::kMax] = {
    {QCPScatterStyle::ssSquare, QColor(255, 0, 0), QColor(255, 0, 0)},
    {QCPScatterStyle::ssCircle, QColor(0, 255, 255), QColor(0, 255, 255)},
    {QCPScatterStyle::ssTriangle, QColor(0, 128, 192), QColor(0, 128, 192)},
    {QCPScatterStyle::ssCross, QColor(0, 0, 255), QColor(0, 0, 255)},
    {QCPScatterStyle::ssTriangleInverted, QColor(128, 0, 64), QColor(128, 0, 64)},
    {QCPScatterStyle::ssTriangle, QColor(128, 255, 128), QColor(128, 255, 128)},
    {QCPScatterStyle::ssCircle, QColor(0, 128, 0), QColor(0, 128, 0)},
    {QCPScatterStyle::ssDiamond, QColor(128, 128, 0), QColor(128, 0, 64)},
    {QCPScatterStyle::ssSquare, QColor(255, 128, 0), QColor(255, 128, 0)},
    {QCPScatterStyle::ssTriangleInverted, QColor(128, 0, 64), QColor(64, 128, 128)},
};

// A point of 2 x 2 pixels either side of its centre.
constexpr double kPointSize = 5;

// A point series whose points at the edge of the plotting area are drawn
// whole: the clipping reaches half a point beyond the axes.
class PointGraph : public QCPGraph {
 public:
  using QCPGraph::QCPGraph;

 protected:
  QRect clipRect() const override {
    const int m = static_cast<int>(std::ceil(kPointSize / 2)) + 1;
    return QCPGraph::clipRect().adjusted(-m, -m, m, m);
  }
};

// Up to this many points a series has its points marked on its line.
constexpr size_t kSparsePoints = 60;

// A series along its independent axis is a line (a daily series has too many
// points to tell apart); its points are marked where they are few, where the
// user asks, and always when the independent series is not in order, where a
// line would zigzag.
void StyleSeries(QCPGraph* g, int i, const ChartSeries& s, bool markersAlways) {
  const bool sorted = std::is_sorted(s.x.begin(), s.x.end());
  const bool markers = markersAlways || !sorted || s.x.size() <= kSparsePoints;
  g->setLineStyle(sorted ? QCPGraph::lsLine : QCPGraph::lsNone);
  g->setScatterStyle(markers ? QCPScatterStyle(kLooks[i].shape, kLooks[i].outline, kLooks[i].fill, kPointSize)
                             : QCPScatterStyle(QCPScatterStyle::ssNone));
}

// The faint lines of the previous run, drawn behind the points.
constexpr int kOverlayAlpha = 70;

// How far (in pixels) the pointer may be from a point for its tooltip.
constexpr double kTipDistance = 8;

const char* const kBottomFormat = "#,##0.0";
const char* const kLeftFormat = "####0.#####";

}  // namespace

void TDataForm::BuildChart() {
  chart_->plotLayout()->insertRow(0);
  chart_->plotLayout()->addElement(0, 0, new QCPTextElement(chart_, "", QFont(font().family(), 11, QFont::Bold)));
  // The legend sits beside the plotting area, not over the data.
  // Its column holds the legend at the top over an empty stretch.
  chart_->axisRect()->insetLayout()->take(chart_->legend);
  auto* legendColumn = new QCPLayoutGrid;
  chart_->plotLayout()->addElement(1, 1, legendColumn);
  legendColumn->addElement(0, 0, chart_->legend);
  legendColumn->addElement(1, 0, new QCPLayoutElement(chart_));
  legendColumn->setRowStretchFactor(0, 0.001);
  legendColumn->setMargins(QMargins(4, 0, 8, 0));
  chart_->plotLayout()->setColumnStretchFactor(1, 0.001);
  // The title's row (its second cell empty) stays as tall as the title.
  chart_->plotLayout()->setRowStretchFactor(0, 0.001);
  chart_->legend->setVisible(false);
  chart_->xAxis->setLabel("Time");
  chart_->addLayer("previous", chart_->layer("main"), QCustomPlot::limBelow);
  for (int i = 0; i < PlotList::kMax; ++i) {
    QCPGraph* g = new PointGraph(chart_->xAxis, chart_->yAxis);
    g->setLineStyle(QCPGraph::lsLine);
    g->setScatterStyle(QCPScatterStyle(kLooks[i].shape, kLooks[i].outline, kLooks[i].fill, kPointSize));
    g->setPen(QPen(kLooks[i].outline, 1.5));
    g->setVisible(false);
    g->removeFromLegend();
  }
  for (int i = 0; i < PlotList::kMax; ++i) {
    QCPGraph* g = chart_->addGraph();
    QColor c = kLooks[i].outline;
    c.setAlpha(kOverlayAlpha);
    g->setPen(QPen(c, 1.5));
    g->setLineStyle(QCPGraph::lsLine);
    g->setLayer("previous");
    g->setVisible(false);
    g->removeFromLegend();
  }
  emptyHint_ = new QCPItemText(chart_);
  emptyHint_->position->setType(QCPItemPosition::ptAxisRectRatio);
  emptyHint_->position->setCoords(0.5, 0.5);
  emptyHint_->setText("Choose up to 10 series to plot");
  emptyHint_->setColor(QColor(90, 90, 90));

  // Navigation: the wheel zooms and a drag pans both axes; a double click
  // returns to the whole chart; the pointer's point shows in a tooltip.
  chart_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
  chart_->axisRect()->setRangeDrag(Qt::Horizontal | Qt::Vertical);
  chart_->axisRect()->setRangeZoom(Qt::Horizontal | Qt::Vertical);
  connect(chart_, &QCustomPlot::mouseDoubleClick, this, [this] { ResetView(); });
  connect(chart_, &QCustomPlot::mouseMove, this, [this](QMouseEvent* e) {
    const std::string tip = PointTip(e->pos());
    if (tip.empty())
      QToolTip::hideText();
    else
      QToolTip::showText(e->globalPosition().toPoint(), QString::fromStdString(tip), chart_);
  });
  connect(chart_->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
          [this] { AxisDragged(AxisMark::X); });
  connect(chart_->yAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
          [this] { AxisDragged(AxisMark::Y); });
}

void TDataForm::RebuildPlotListFromSelection() {
  plot_.Clear();
  for (int i = 0; i < lbxSeries_->count(); ++i) {
    QListWidgetItem* it = lbxSeries_->item(i);
    if (!it->isSelected()) continue;
    if (!plot_.Add(it->text().toStdString())) dlg_.Error(kTooManySeries);
  }
}

void TDataForm::ClearSelection() {
  for (int i = 0; i < lbxSeries_->count(); ++i) {
    QListWidgetItem* it = lbxSeries_->item(i);
    if (!it->isSelected()) continue;
    it->setSelected(false);
    plot_.Remove(it->text().toStdString());
  }
}

void TDataForm::UpdateChart() {
  RebuildPlotListFromSelection();
  const ChartScaling scaling = s_.variant.chartScaling;
  const ChartResult r =
      scaling == ChartScaling::None
          ? ComputeSpeciesChart(table_, plot_, xName_, PlotAs())
          : ComputeChart(table_, plot_, xName_, PlotAs(), scaling == ChartScaling::DecimalExceptRelative);
  ApplyChart(r);
  if (r.failed) dlg_.Message(kInvalidSeries, MsgType::Information, MsgButtons::Ok);
  if (panel_) panel_->RefreshMeParCalibrate();
}

void TDataForm::RedrawChart() {
  // Quietly: series the new file lacks are simply not drawn.
  RebuildPlotListFromSelection();
  const ChartResult r = s_.variant.chartScaling == ChartScaling::None
                            ? ComputeSpeciesChart(table_, plot_, xName_, PlotAs())
                            : ComputeChart(table_, plot_, xName_, PlotAs(),
                                           s_.variant.chartScaling == ChartScaling::DecimalExceptRelative);
  ApplyChart(r);
  if (panel_) panel_->RefreshMeParCalibrate();
}

void TDataForm::ApplyChart(const ChartResult& r) {
  last_ = r;
  xAxis_.title = r.bottomTitle;
  for (int i = 0; i < PlotList::kMax; ++i) {
    QCPGraph* g = chart_->graph(i);
    const ChartSeries& s = r.series[static_cast<size_t>(i)];
    const QVector<double> x(s.x.begin(), s.x.end()), y(s.y.begin(), s.y.end());
    g->setData(x, y, std::is_sorted(s.x.begin(), s.x.end()));
    StyleSeries(g, i, s, markersAlways_);
    g->setName(QString::fromStdString(s.title));
    g->setVisible(s.active);
    if (s.active)
      g->addToLegend();
    else
      g->removeFromLegend();
  }
  UpdateEmptyHint();
  yAxis_.title = r.leftTitle;
  if (r.leftManual) {
    yAxis_.automatic = false;
    yAxis_.min = r.ymin;
    yAxis_.max = r.ymax;
    yAxis_.increment = 0;
  } else {
    yAxis_.automatic = true;
  }
  xAxis_.automatic = true;
  ApplyAxes();
  RememberFullView();
}

void TDataForm::SetMarkersAlways(bool on) {
  markersAlways_ = on;
  if (miMarkers_ && miMarkers_->isChecked() != on) miMarkers_->setChecked(on);
  for (int i = 0; i < PlotList::kMax; ++i) StyleSeries(chart_->graph(i), i, last_.series[static_cast<size_t>(i)], on);
  chart_->replot(QCustomPlot::rpQueuedReplot);
}

void TDataForm::UpdateEmptyHint() {
  // With nothing plotted the chart says what to do instead of showing an
  // empty legend.
  bool any = false;
  for (int i = 0; i < PlotList::kMax; ++i) any = any || chart_->graph(i)->visible();
  chart_->legend->setVisible(any);
  emptyHint_->setVisible(!any);
  chart_->replot(QCustomPlot::rpQueuedReplot);
}

void TDataForm::RememberFullView() {
  fullX_ = xAxis_;
  fullY_ = yAxis_;
}

void TDataForm::ResetView() {
  xAxis_ = fullX_;
  yAxis_ = fullY_;
  ApplyAxes();
}

void TDataForm::AxisDragged(AxisMark a) {
  // A zoom or a pan makes the range the user looks at the axis's manual range,
  // so the scale dialog shows it; the full view stays as it was.
  if (applyingAxes_) return;
  AxisState& st = a == AxisMark::X ? xAxis_ : yAxis_;
  const QCPRange r = (a == AxisMark::X ? chart_->xAxis : chart_->yAxis)->range();
  st.automatic = false;
  st.min = r.lower;
  st.max = r.upper;
}

void TDataForm::RecomputeAutoRange(AxisMark a) {
  AxisState& ax = a == AxisMark::X ? xAxis_ : yAxis_;
  if (!ax.automatic) return;
  bool any = false;
  double lo = 0, hi = 0;
  for (const ChartSeries& s : last_.series) {
    if (!s.active) continue;
    const std::vector<double>& v = a == AxisMark::X ? s.x : s.y;
    for (double d : v) {
      if (!std::isfinite(d)) continue;
      if (!any || d < lo) lo = d;
      if (!any || d > hi) hi = d;
      any = true;
    }
  }
  if (!any) return;
  if (a == AxisMark::Y) lo = std::min(0.0, lo);
  if (hi == lo) {
    // A flat series still gets an axis of some height around its value.
    const double pad = hi == 0 ? 1 : std::fabs(hi) / 10;
    lo -= pad;
    hi += pad;
  }
  ax.min = lo;
  ax.max = hi;
}

void TDataForm::ApplyAxes() {
  for (AxisMark a : {AxisMark::X, AxisMark::Y}) {
    AxisState& st = a == AxisMark::X ? xAxis_ : yAxis_;
    QCPAxis* axis = a == AxisMark::X ? chart_->xAxis : chart_->yAxis;
    const std::string pattern = a == AxisMark::X ? kBottomFormat : kLeftFormat;
    RecomputeAutoRange(a);
    if (st.log) {
      auto t = QSharedPointer<FormatLogTicker>::create();
      t->pattern = pattern;
      axis->setTicker(t);
      axis->setScaleType(QCPAxis::stLogarithmic);
    } else {
      auto t = QSharedPointer<FormatTicker>::create();
      t->pattern = pattern;
      t->increment = st.increment;
      axis->setTicker(t);
      axis->setScaleType(QCPAxis::stLinear);
    }
    applyingAxes_ = true;
    axis->setRange(st.min, st.max);
    applyingAxes_ = false;
    axis->setLabel(QString::fromStdString(st.title));
  }
  chart_->replot(QCustomPlot::rpQueuedReplot);
}

void TDataForm::SetAxisLog(AxisMark a, bool log) {
  (a == AxisMark::X ? xAxis_ : yAxis_).log = log;
  (a == AxisMark::X ? fullX_ : fullY_).log = log;
  ApplyAxes();
}

void TDataForm::SetAxisAuto(AxisMark a) {
  (a == AxisMark::X ? xAxis_ : yAxis_).automatic = true;
  ApplyAxes();
  (a == AxisMark::X ? fullX_ : fullY_) = a == AxisMark::X ? xAxis_ : yAxis_;
}

void TDataForm::SetAxisManual(AxisMark a, double min, double max, double increment) {
  AxisState& st = a == AxisMark::X ? xAxis_ : yAxis_;
  st.automatic = false;
  st.min = min;
  st.max = max;
  st.increment = increment;
  ApplyAxes();
  (a == AxisMark::X ? fullX_ : fullY_) = st;
}

std::string TDataForm::PointTip(const QPoint& pos) const {
  // The nearest shown point within a few pixels; its row gives the exact
  // values as the output file holds them.
  double best = kTipDistance * kTipDistance;
  int bestSeries = -1, bestRow = -1;
  for (int i = 0; i < PlotList::kMax; ++i) {
    const ChartSeries& s = last_.series[static_cast<size_t>(i)];
    if (!s.active || !chart_->graph(i)->visible()) continue;
    for (size_t r = 0; r < s.x.size() && r < s.y.size(); ++r) {
      const double px = chart_->xAxis->coordToPixel(s.x[r]) - pos.x();
      const double py = chart_->yAxis->coordToPixel(s.y[r]) - pos.y();
      if (px * px + py * py <= best) {
        best = px * px + py * py;
        bestSeries = i;
        bestRow = static_cast<int>(r);
      }
    }
  }
  if (bestSeries < 0) return {};
  const int xc = table_.Lookup(xName_);
  const int yc = table_.Lookup(last_.series[static_cast<size_t>(bestSeries)].title);
  if (xc < 0 || yc < 0 || bestRow >= table_.rows()) return {};
  return table_.name(xc) + " = " + table_.text(xc, bestRow) + "\n" + table_.name(yc) + " = " +
         table_.text(yc, bestRow);
}

void TDataForm::KeepOverlay() {
  for (int i = 0; i < PlotList::kMax; ++i) {
    QCPGraph* shown = chart_->graph(i);
    QCPGraph* faint = chart_->graph(PlotList::kMax + i);
    faint->data()->set(*shown->data());
    faint->setVisible(shown->visible());
  }
  chart_->replot(QCustomPlot::rpQueuedReplot);
}

void TDataForm::ClearOverlay() {
  for (int i = 0; i < PlotList::kMax; ++i) {
    QCPGraph* faint = chart_->graph(PlotList::kMax + i);
    faint->data()->clear();
    faint->setVisible(false);
  }
  chart_->replot(QCustomPlot::rpQueuedReplot);
}

int TDataForm::OverlayCount() const {
  int n = 0;
  for (int i = 0; i < PlotList::kMax; ++i)
    if (chart_->graph(PlotList::kMax + i)->visible()) ++n;
  return n;
}

}  // namespace nuv
