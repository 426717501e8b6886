#include "platform/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace probar {
namespace {
QString& OverrideDir() {
  static QString dir;
  return dir;
}
}  // namespace

QString ExecutableDir() {
  if (!OverrideDir().isEmpty()) return OverrideDir();
  return QCoreApplication::applicationDirPath();
}

void SetExecutableDir(const QString& dir) { OverrideDir() = dir; }

QString DefaultWorkspacePath() {
  QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
  if (name.isEmpty()) name = QStringLiteral("cd-probar");
  return QDir(ExecutableDir()).filePath(name + QStringLiteral(".INI"));
}

QString FirmwareDir() { return QDir(ExecutableDir()).filePath(QStringLiteral("Firmware")); }

}  // namespace probar
