// The output display's printing and export: the chart to the printer or to a
// picture file, the plotted series to a CSV file.
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <qcustomplot.h>

#include "display.h"
#include "numfmt.h"
#include "outputfile.h"
#include "plotfile.h"
#include "windowsession.h"
#include "uidialogs.h"
#include "viewutil.h"

namespace nuv {

namespace {

// A comma-separated field, quoted when it holds a comma, a quote or a line break.
std::string CsvField(const std::string& t) {
  if (t.find_first_of(",\"\n") == std::string::npos) return t;
  std::string q = "\"";
  for (char c : t) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

// Writes a file through `write`, replacing an existing file only when the
// whole new one was written.
template <class F>
void WriteWhole(const std::string& file, F&& write) {
  QSaveFile out(QString::fromStdString(file));
  if (!out.open(QIODevice::WriteOnly))
    throw std::runtime_error("Cannot write " + file + ": " + out.errorString().toStdString());
  if (!write(out) || !out.commit())
    throw std::runtime_error("Cannot write " + file + ": " + out.errorString().toStdString());
}

}  // namespace

void TDataForm::PaintChart(QCPPainter& painter, const QRectF& target) {
  // The chart is laid out at its size on screen and scaled as a whole, so its
  // text keeps its size relative to the chart and its proportions stay.
  const int w = std::max(chart_->width(), 800), h = std::max(chart_->height(), 500);
  const double scale = std::min(target.width() / w, target.height() / h);
  painter.setMode(QCPPainter::pmVectorized);
  painter.setMode(QCPPainter::pmNoCaching);
  painter.save();
  painter.translate(target.left() + (target.width() - w * scale) / 2, target.top());
  painter.scale(scale, scale);
  chart_->toPainter(&painter, w, h);
  painter.restore();
}

void TDataForm::PrintChart() {
  // The print dialog names the printer (the default one chosen) and is the
  // one question asked.
  QPrinter printer(QPrinter::ScreenResolution);
  printer.setPageOrientation(QPageLayout::Landscape);
  const bool go = setupPrinter ? setupPrinter(printer) : QPrintDialog(&printer, this).exec() == QDialog::Accepted;
  if (go) {
    QCPPainter painter;
    if (!painter.begin(&printer)) {
      dlg_.Error("The printer could not be started.");
    } else {
      const QRectF page = printer.pageRect(QPrinter::DevicePixel);
      // The multi-species program prints into the page less 100 pixels each
      // way, 5 pixels from the top left.
      const QRectF target = s_.variant.printLayout == PrintLayout::Landscape
                                ? QRectF(5, 5, std::max(1.0, page.width() - 100), std::max(1.0, page.height() - 100))
                                : QRectF(0, 0, page.width(), page.height());
      PaintChart(painter, target);
      painter.end();
    }
  }
  // The multi-species program leaves its printer in portrait after printing.
  if (s_.variant.printLayout == PrintLayout::Landscape) printer.setPageOrientation(QPageLayout::Portrait);
}

void TDataForm::ExportChart(const std::string& file, int w, int h) {
  WriteChartPicture(*chart_, file, w, h, windowTitle().toStdString());
}

void TDataForm::ExportSeriesCsv(const std::string& file) const {
  std::vector<int> cols{table_.Lookup(xName_)};
  for (int i = 0; i < plot_.count(); ++i) cols.push_back(table_.Lookup(plot_[i]));
  for (size_t k = 0; k < cols.size(); ++k)
    if (cols[k] < 0)
      throw std::runtime_error("Cannot export series " + (k == 0 ? xName_ : plot_[static_cast<int>(k) - 1]) +
                               ": no such column in " + DisplayFile);
  std::string text;
  for (size_t k = 0; k < cols.size(); ++k) text += (k ? "," : "") + CsvField(table_.name(cols[k]));
  text += '\n';
  // The table keeps its values rounded for the screen; the export reads the
  // file again so that every number reads back as the file's own value, with
  // a point whatever the locale, on the rows the table shows.
  const bool thinned = s_.variant.displayThinning;
  const double start = s_.times.StartTime, step = DisplayStep;
  const size_t width = static_cast<size_t>(table_.cols());
  ReadOutputRows(DisplayFile, table_.cols(), nullptr, [&](double* values, size_t rows) {
    for (size_t r = 0; r < rows; ++r) {
      const double* row = values + r * width;
      if (thinned && !ShownAtDisplayStep(row[0], start, step)) continue;
      for (size_t k = 0; k < cols.size(); ++k)
        text += (k ? "," : "") + FloatToStr(row[static_cast<size_t>(cols[k])], 15);
      text += '\n';
    }
  });
  WriteWhole(file, [&](QSaveFile& out) {
    return out.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
  });
}

void TDataForm::ExportChartClick() {
  auto* ui = dynamic_cast<UiDialogs*>(&dlg_);
  if (!ui) return;
  std::string name = std::filesystem::path(DisplayFile).replace_extension(".png").string();
  FileDialogSetup setup{"Export Chart",
                        "PNG picture (*.png)|*.png|SVG drawing (*.svg)|*.svg|PDF document (*.pdf)|*.pdf",
                        "png", false, false, true};
  if (!ui->SaveFile(setup, name)) return;
  std::string size = std::to_string(std::max(chart_->width(), 800)) + " x " +
                     std::to_string(std::max(chart_->height(), 500));
  if (!ui->InputQuery("Export Chart", "Size in pixels (width x height):", size)) return;
  int w = 0, h = 0;
  char x = 0;
  std::istringstream in(size);
  if (!(in >> w >> x >> h) || (x != 'x' && x != 'X')) {
    dlg_.Error("'" + size + "' is not a size such as 1200 x 800.");
    return;
  }
  Guarded(dlg_, [&] { ExportChart(name, w, h); });
}

void TDataForm::ExportSeriesClick() {
  auto* ui = dynamic_cast<UiDialogs*>(&dlg_);
  if (!ui) return;
  RebuildPlotListFromSelection();
  if (plot_.count() == 0) {
    dlg_.Message("Choose up to 10 series to plot", MsgType::Information, MsgButtons::Ok);
    return;
  }
  std::string name = std::filesystem::path(DisplayFile).replace_extension(".csv").string();
  FileDialogSetup setup{"Export Series", "Comma-separated values (*.csv)|*.csv|All files (*.*)|*.*",
                        "csv", false, false, true};
  if (!ui->SaveFile(setup, name)) return;
  Guarded(dlg_, [&] { ExportSeriesCsv(name); });
}

}  // namespace nuv
