/*
 * Keeps command keys from becoming cell text and makes a check box respond across its whole cell,
 * by giving an item view its own delegate and event filters. Both public functions go through
 * DelegateOf, which creates a view's delegate once and then reuses it, so they can be combined on
 * one view in either order. The delegate attaches one filter to the editors it opens, while
 * KeepAcceleratorsOutOfCells puts a second one on the view itself.
 */
#include "gridkeys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace nuv {

namespace {

// True for a key that carries text but is pressed with a command modifier.
bool IsAcceleratorKey(const QKeyEvent* e) {
  // Shift is left out because shifted keys are ordinary typing.
  const Qt::KeyboardModifiers command = Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier;
  // The text must be printable: Alt+S carrying "s" counts, while a Ctrl combination whose text is
  // a control character does not and reaches the view as usual.
  return (e->modifiers() & command) && !e->text().isEmpty() && e->text().at(0).isPrint();
}

// Swallows accelerator keys before the view or its editor turns them into text.
class AcceleratorFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::KeyPress && IsAcceleratorKey(static_cast<QKeyEvent*>(e))) {
      // Returning true hides the key from the watched widget; leaving it ignored lets Qt offer it
      // to the parent widget next.
      e->ignore();
      return true;
    }
    return QObject::eventFilter(o, e);
  }
};

// The grids' delegate: editors get the accelerator filter; check boxes are centred.
class GridDelegate : public QStyledItemDelegate {
 public:
  GridDelegate(QObject* filter, QObject* parent) : QStyledItemDelegate(parent), filter_(filter) {}
  bool centreChecks = false;

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
    if (w && filter_) w->installEventFilter(filter_);
    return w;
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (!centreChecks || !index.data(Qt::CheckStateRole).isValid())
      return QStyledItemDelegate::paint(p, option, index);
    QStyleOptionViewItem o = option;
    initStyleOption(&o, index);
    const QWidget* w = option.widget;
    QStyle* style = w ? w->style() : QApplication::style();
    // The cell without its box, then the box in the middle.
    o.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    style->drawControl(QStyle::CE_ItemViewItem, &o, p, w);
    QStyleOptionViewItem box = option;
    box.rect = CheckRect(option);
    box.state = box.state & ~QStyle::State_HasFocus;
    switch (index.data(Qt::CheckStateRole).value<Qt::CheckState>()) {
      case Qt::Checked: box.state |= QStyle::State_On; break;
      case Qt::PartiallyChecked: box.state |= QStyle::State_NoChange; break;
      default: box.state |= QStyle::State_Off; break;
    }
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, p, w);
  }

  bool editorEvent(QEvent* e, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
    // Cells that are not user-checkable or are disabled go to the base class, which does not
    // toggle them.
    if (!centreChecks || !index.data(Qt::CheckStateRole).isValid() ||
        !(index.flags() & Qt::ItemIsUserCheckable) || !(index.flags() & Qt::ItemIsEnabled))
      return QStyledItemDelegate::editorEvent(e, model, option, index);
    if (e->type() == QEvent::MouseButtonRelease) {
      if (static_cast<QMouseEvent*>(e)->button() != Qt::LeftButton) return false;
    } else if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) {
      return static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton;  // toggled on release
    } else if (e->type() == QEvent::KeyPress) {
      const int k = static_cast<QKeyEvent*>(e)->key();
      if (k != Qt::Key_Space && k != Qt::Key_Select) return false;
    } else {
      return false;
    }
    // A partially checked box counts as not on, so toggling it gives Checked, and the next toggle
    // gives Unchecked.
    const bool on = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
    return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
  }

 private:
  static QRect CheckRect(const QStyleOptionViewItem& option) {
    const QWidget* w = option.widget;
    QStyle* style = w ? w->style() : QApplication::style();
    const int side = style->pixelMetric(QStyle::PM_IndicatorWidth, &option, w);
    const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, &option, w);
    // With the cell's centre at x = 40 and a box 13 wide, the left edge is 40 - 6 = 34 and the box
    // covers 34 to 46.
    return QRect(option.rect.center().x() - side / 2, option.rect.center().y() - h / 2, side, h);
  }

  QObject* filter_;
};

GridDelegate* DelegateOf(QAbstractItemView* view) {
  // A delegate of another class is replaced by ours. The view is made parent of both new objects
  // because setItemDelegate takes no ownership.
  if (auto* d = dynamic_cast<GridDelegate*>(view->itemDelegate())) return d;
  auto* filter = new AcceleratorFilter(view);
  auto* d = new GridDelegate(filter, view);
  view->setItemDelegate(d);
  return d;
}

}  // namespace

void KeepAcceleratorsOutOfCells(QAbstractItemView* view) {
  GridDelegate* d = DelegateOf(view);
  Q_UNUSED(d);
  // The property marks the view as done, so repeated calls do not stack up filters.
  if (!view->property("acceleratorsKept").toBool()) {
    view->installEventFilter(new AcceleratorFilter(view));
    view->setProperty("acceleratorsKept", true);
  }
}

void CentreCheckBoxes(QAbstractItemView* view) { DelegateOf(view)->centreChecks = true; }

}  // namespace nuv
