#include "clicklabel.h"

#include <QMouseEvent>

namespace nuv {

void TClickLabel::mouseReleaseEvent(QMouseEvent* e) {
  QLabel::mouseReleaseEvent(e);
  // A press dragged off the label before its release is no click.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
}

}  // namespace nuv
