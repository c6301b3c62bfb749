// The output display's table: loading the output file into it, the grid's
// column widths, its cells, and copying a block of it.
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>
#include <QTableView>
#include <filesystem>
#include <mutex>
#include <unordered_map>

#include "display.h"
#include "displaytable.h"
#include "outputfile.h"
#include "windowsession.h"

namespace nuv {

// ---------------------------------------------------------------------------
// Loading

void TDataForm::LoadOutputFile() {
  gridModel_->Begin();
  table_.ClearRows();
  ReloadPending = true;
  setWindowTitle(QString::fromStdString("Model Output - File: " + DisplayFile));
  const int n = table_.cols();
  std::vector<int> digits(static_cast<size_t>(n));
  for (int c = 0; c < n; ++c) digits[static_cast<size_t>(c)] = gridModel_->Digits(c);
  WidestTexts widest(digits);
  try {
    std::error_code ec;
    const auto size = std::filesystem::file_size(DisplayFile, ec);
    if (!ec && n > 0) table_.Reserve(static_cast<size_t>(size / (26u * static_cast<unsigned>(n)) + 1));
    // The file is parsed in blocks on the worker threads and rounded as the
    // table keeps its values while read; the workers also find each block's
    // widest cell texts. Rows and texts come back here in file order. A
    // block's values stay where they are until it is taken, so their address
    // names the block.
    const bool thinned = s_.variant.displayThinning;
    const double start = s_.times.StartTime;
    const double step = DisplayStep;
    const size_t width = static_cast<size_t>(n);
    auto shown = [&](const double* row) { return !thinned || ShownAtDisplayStep(row[0], start, step); };
    std::mutex blocksLock;
    std::unordered_map<const double*, WidestTexts> blockWidest;
    ReadOutputRows(
        DisplayFile, n,
        [&](double* values, size_t rows) {
          WidestTexts w(digits);
          for (size_t r = 0; r < rows; ++r)
            if (shown(values + r * width)) w.Note(values + r * width);
          const std::lock_guard<std::mutex> lock(blocksLock);
          blockWidest.emplace(values, std::move(w));
        },
        [&](double* values, size_t rows) {
          {
            const std::lock_guard<std::mutex> lock(blocksLock);
            const auto found = blockWidest.find(values);
            if (found != blockWidest.end()) {
              widest.Merge(found->second);
              blockWidest.erase(found);
            }
          }
          if (!thinned) {
            table_.AppendRoundedRows(values, rows);
            return;
          }
          // Only the rows on multiples of the display step, from the start time on.
          for (size_t r = 0; r < rows; ++r)
            if (shown(values + r * width)) table_.AppendRoundedRows(values + r * width, 1);
        },
        OutputReadOptions{0, OutputTable::kDigits});
  } catch (...) {
    gridModel_->End();
    SizeGridColumns(widest);
    throw;
  }
  gridModel_->End();
  SizeGridColumns(widest);
}

void TDataForm::SizeGridColumns(const WidestTexts& widest) {
  // Each column as wide as its widest text: the header's two lines, the units
  // and the values (the longest by characters stands for its column).
  const QFontMetrics body = grid_->fontMetrics();
  const QFontMetrics head = grid_->horizontalHeader()->fontMetrics();
  const int pad = 2 * grid_->style()->pixelMetric(QStyle::PM_HeaderMargin) + 8;
  for (int c = 0; c < gridModel_->columnCount(); ++c) {
    int w = 0;
    for (const QString& line : gridModel_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().split('\n'))
      w = std::max(w, head.horizontalAdvance(line));
    QString longest = QString::fromStdString(table_.units(c));
    if (c < widest.cols() && widest.length(c) > longest.size()) longest = gridModel_->CellText(c, widest.value(c));
    w = std::max(w, body.horizontalAdvance(longest));
    grid_->setColumnWidth(c, w + pad);
  }
}

bool TDataForm::LoadOutputFileShowingErrors() {
  try {
    LoadOutputFile();
    return true;
  } catch (const std::exception& e) {
    dlg_.Error(e.what());
    return false;
  }
}

std::string TDataForm::Cell(int col, int row) const {
  if (col < 0 || col >= table_.cols()) return {};
  if (row == 0) return std::to_string(col);
  if (row == 1) return table_.name(col);
  if (row == 2) return table_.units(col);
  if (row - 3 >= table_.rows()) return {};
  if (s_.variant.olderDisplay) return SpeciesCellText(table_.at(col, row - 3));
  return table_.text(col, row - 3);
}

std::string TDataForm::SelectedBlockText() const {
  const QModelIndexList sel = grid_->selectionModel() ? grid_->selectionModel()->selectedIndexes()
                                                      : QModelIndexList();
  if (sel.isEmpty()) return {};
  int r0 = sel[0].row(), r1 = r0, c0 = sel[0].column(), c1 = c0;
  for (const QModelIndex& i : sel) {
    r0 = std::min(r0, i.row());
    r1 = std::max(r1, i.row());
    c0 = std::min(c0, i.column());
    c1 = std::max(c1, i.column());
  }
  std::string text;
  for (int c = c0; c <= c1; ++c) text += (c > c0 ? "\t" : "") + table_.name(c);
  text += '\n';
  for (int r = r0; r <= r1; ++r) {
    for (int c = c0; c <= c1; ++c)
      text += (c > c0 ? "\t" : "") + gridModel_->data(gridModel_->index(r, c), Qt::DisplayRole).toString().toStdString();
    text += '\n';
  }
  return text;
}

bool TDataForm::eventFilter(QObject* o, QEvent* e) {
  if (o == grid_ && e->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(e)->matches(QKeySequence::Copy)) {
    QApplication::clipboard()->setText(QString::fromStdString(SelectedBlockText()));
    return true;
  }
  return QDialog::eventFilter(o, e);
}

}  // namespace nuv
