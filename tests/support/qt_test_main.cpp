// main() of every GUI test: offscreen platform, test-mode settings, one QApplication.
#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <cstdlib>
#include <gtest/gtest.h>

#include "app/all_panels.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QStandardPaths::setTestModeEnabled(true);
  QApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("VELTRA"));
  QApplication::setApplicationName(QStringLiteral("KDX-PROBAR"));
  // Each test program keeps its settings in a folder of its own, so that test programs running
  // side by side never read each other's connection settings.
  QTemporaryDir settingsDir;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
  probar::RegisterAllPanels();
  probar::RegisterNamedLinks();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
