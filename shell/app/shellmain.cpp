// The programs' main: the headless command line when asked for, else the
// windows. "PROGRAM PAR DRR OUT" opens the window with those three files.
#include "shellmain.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QStandardPaths>
#include <clocale>
#include <iostream>
#include <memory>
#include <vector>

#include "cli.h"
#include "nuvmain.h"
#include "outputfile.h"
#include "plotfile.h"
#include "screenshots.h"
#include "windowsession.h"
#include "speciesmain.h"
#include "uidialogs.h"

namespace nuv {

namespace {

// While pictures are taken nobody is there to answer: messages go to the
// error stream and questions are answered No.
class UnattendedDialogs : public UiDialogs {
 public:
  Answer Message(const std::string& text, MsgType, MsgButtons buttons) override {
    std::cerr << text << "\n";
    return buttons == MsgButtons::Ok || buttons == MsgButtons::OkCancel ? Answer::Ok : Answer::No;
  }
  bool OpenFile(const FileDialogSetup&, std::string&) override { return false; }
  bool SaveFile(const FileDialogSetup&, std::string&) override { return false; }
  bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
};

}  // namespace

int ShellMain(int argc, char** argv, const ProgramInfo& program) {
  std::vector<std::string> args(argv + 1, argv + argc);
  IgnoreFileSizeSignal();  // a write over the file-size limit fails with a message instead
  if (IsCommandLine(args)) {
    // Plots of the command line are drawn with the windows' chart library.
    return RunCommandLine(args, program, std::cout, std::cerr, WritePlotFile);
  }

  QApplication app(argc, argv);
  // The toolkit takes the user's locale for the C library; the files always
  // use a point as decimal separator.
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName("Vantor");

  const QByteArray shots = qgetenv("NUV_SCREENSHOT_DIR");
  WindowSession session(program);
  UiDialogs interactive;
  UnattendedDialogs unattended;
  UiDialogs& dialogs = shots.isEmpty() ? interactive : unattended;
  std::unique_ptr<TFmShellMain> window;
  TFmOptions* options = nullptr;  // the options dialog, in the face that has one
  if (program.variant.face == WindowFace::Species) {
    window = std::make_unique<TFmSpeciesMain>(session, dialogs);
  } else {
    auto nuv = std::make_unique<TFmNuvMain>(session, dialogs);
    options = nuv->FmOptions;
    window = std::move(nuv);
  }
  TFmShellMain& main = *window;
  QObject::connect(&main, &TFmShellMain::closed, &app, &QApplication::quit);
  if (args.size() == 3) main.ChooseFiles(args[0], args[1], args[2]);
  // A small fixed-size window in the middle of the screen.
  if (const QScreen* screen = main.screen())
    main.move(screen->availableGeometry().center() - main.rect().center());
  main.show();

  // Pictures of the main windows for the documentation, when asked for.
  if (!shots.isEmpty()) return TakeScreenshots(main, options, QString::fromLocal8Bit(shots));
  return app.exec();
}

}  // namespace nuv
