// The multi-species main window's first face: the welcome text, the
// directions and the species-count box. Typing the count runs the species
// set-up; the main window then shows its file and time controls.
#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;

namespace nuv {

struct Session;
class UiDialogs;

class TSpeciesPanel : public QWidget {
  Q_OBJECT
 public:
  TSpeciesPanel(Session& s, UiDialogs& dialogs, QWidget* parent = nullptr);

  // The box's change handler: the species set-up for its text. A text that is
  // not a whole number is reported in the error box and changes nothing.
  void EdNumSpeciesChange();
  // Leaving the box empty brings the focus back to it.
  void EdNumSpeciesExit();

  // Called once the tables describe the chosen number of species.
  std::function<void(int)> chosen;

  bool done() const { return done_; }

  QLabel *LblWelcome, *LblDirections, *LblNumSpecies, *LblMaximum;
  QLineEdit* EdNumSpecies;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  Session& s_;
  UiDialogs& d_;
  bool done_ = false;
};

}  // namespace nuv
