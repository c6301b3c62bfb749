// The output display's table: the grid's model over the table the display
// holds. Part of the display (display.h); not for use elsewhere.
#pragma once

#include <QAbstractTableModel>
#include <QString>

#include "displaycalc.h"
#include "numfmt.h"

namespace nuv {

// The grid's model: the header rows (column numbers and names) are the fixed
// header, the units the first row, then one row per output row. Cell texts are
// made only for the cells on screen.
class OutputTableModel : public QAbstractTableModel {
 public:
  // `fourDigits`: every cell in general format with 4 significant digits.
  OutputTableModel(const OutputTable& t, bool fourDigits, QObject* parent)
      : QAbstractTableModel(parent), t_(t), fourDigits_(fourDigits) {}
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : (t_.cols() > 0 ? t_.rows() + 1 : 0);
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : t_.cols();
  }
  QVariant data(const QModelIndex& i, int role) const override {
    if (role != Qt::DisplayRole || !i.isValid()) return {};
    if (i.row() == 0) return QString::fromStdString(t_.units(i.column()));
    return CellText(i.column(), t_.at(i.column(), i.row() - 1));
  }
  // Significant digits of a column's cells.
  int Digits(int col) const { return fourDigits_ ? 4 : (col == 0 ? 15 : 6); }
  QString CellText(int col, double v) const { return QString::fromStdString(FloatToStr(v, Digits(col))); }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (role != Qt::DisplayRole) return {};
    if (o == Qt::Vertical) return section;
    return QString("%1\n%2").arg(section).arg(QString::fromStdString(t_.name(section)));
  }
  Qt::ItemFlags flags(const QModelIndex&) const override {
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  }
  void Begin() { beginResetModel(); }
  void End() { endResetModel(); }

 private:
  const OutputTable& t_;
  bool fourDigits_;
};

}  // namespace nuv
