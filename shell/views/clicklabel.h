// A label that reports a click of the left button released over it (the file
// labels of the main window, the calibration panel's slot captions).
#pragma once

#include <QLabel>

class QMouseEvent;

namespace nuv {

class TClickLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;
 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
};

}  // namespace nuv
