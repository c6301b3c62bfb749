// The multi-species program's about box: a picture, the maker, the model's
// name and version, and where to ask for more.
#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;

namespace nuv {

struct ModelData;

inline constexpr const char* kMoreInformation = "For more information contact:";

class TFmSpeciesAbout : public QDialog {
  Q_OBJECT
 public:
  explicit TFmSpeciesAbout(const ModelData& md, QWidget* parent = nullptr);

  // The model name and "Version " + version are set from the tables as the box shows.
  int Execute();

  QLabel *image, *LblMaker, *LblModelName, *LblVersion;
  QPlainTextEdit* memo;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void SetModelLabels();
  const ModelData& md_;
};

}  // namespace nuv
