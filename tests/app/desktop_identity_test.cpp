// The program ties its windows to the installed desktop entry and carries its icon.
#include <gtest/gtest.h>

#include <QApplication>

#include "app/desktop_identity.h"

using namespace probar;

namespace {

TEST(DesktopIdentityTest, NamesTheDesktopEntryAndSetsTheIconInEverySize) {
  SetDesktopIdentity();
  EXPECT_EQ(QGuiApplication::desktopFileName().toStdString(), "com.veltra.CDProbar");
  const QList<QSize> expected = {{16, 16}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}};
  EXPECT_EQ(QApplication::windowIcon().availableSizes(), expected);
  // Each size is a picture, not a name of a missing resource.
  for (const QSize& size : expected) {
    SCOPED_TRACE(size.width());
    EXPECT_EQ(QApplication::windowIcon().pixmap(size).size(), size);
  }
}

}  // namespace
