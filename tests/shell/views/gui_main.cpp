// Test entry point for the window tests: the toolkit's application object
// first, then the tests.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <clocale>

int main(int argc, char** argv) {
  // Window tests never need a screen (the test discovery runs them without
  // the environment the test runs set).
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // The windows remember recent files in the user's settings: tests keep
  // theirs in a folder of their own, never the user's.
  QTemporaryDir settings;
  for (QSettings::Format f : {QSettings::NativeFormat, QSettings::IniFormat})
    for (QSettings::Scope sc : {QSettings::UserScope, QSettings::SystemScope})
      QSettings::setPath(f, sc, settings.path());
  std::setlocale(LC_NUMERIC, "C");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
