#include "pagesheet.h"

#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

namespace nuv {

TParamPageSheet::TParamPageSheet(QWidget* parent) : QWidget(parent) {
  topPanel = new QWidget(this);
  topPanel->setFixedHeight(44);
  label1 = new QLabel(topPanel);
  label2 = new QLabel(topPanel);
  label3 = new QLabel(topPanel);
  label1->move(80, 14);
  label2->move(182, 14);
  label3->move(310, 14);
  for (QLabel* l : {label1, label2, label3}) l->setMinimumWidth(100);
  grid = new QTableWidget(this);
  grid->setColumnCount(4);
  grid->setHorizontalHeaderLabels({"Parameter", "Parameter Name", "Parameter Value",
                                   "Parameter Units"});
  grid->verticalHeader()->hide();
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(topPanel);
  v->addWidget(grid);
}

void AddPageCycleKeys(QWidget* pageControl, std::function<void(bool forward)> selectNextPage) {
  auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), pageControl);
  next->setContext(Qt::WidgetWithChildrenShortcut);
  QObject::connect(next, &QShortcut::activated, pageControl, [selectNextPage] { selectNextPage(true); });
  for (QKeySequence k : {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)}) {
    auto* prev = new QShortcut(k, pageControl);
    prev->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(prev, &QShortcut::activated, pageControl, [selectNextPage] { selectNextPage(false); });
  }
}

}  // namespace nuv
