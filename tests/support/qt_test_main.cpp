// main() of every GUI test: offscreen platform, test-mode settings, one QApplication.
#include <QApplication>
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
  probar::RegisterAllPanels();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
