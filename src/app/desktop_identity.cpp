/*
 * Builds the program icon from six bundled PNG sizes, 16 to 256 pixels, and sets it along with the
 * desktop file name.
 */
#include "app/desktop_identity.h"

#include <QApplication>

namespace probar {

QIcon ProgramIcon() {
  QIcon icon;
  for (const int size : {16, 32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
  return icon;
}

void SetDesktopIdentity() {
  QGuiApplication::setDesktopFileName(QLatin1String(kDesktopId));
  QApplication::setWindowIcon(ProgramIcon());
}

}  // namespace probar
