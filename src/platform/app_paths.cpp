#include "platform/app_paths.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace probar {
namespace {
QString& ExecutableDirOverride() {
  static QString dir;
  return dir;
}

QString& UserDataDirOverride() {
  static QString dir;
  return dir;
}

QString FirmwareIn(const QString& dir) { return QDir(dir).filePath(QStringLiteral("Firmware")); }
}  // namespace

QString ExecutableDir() {
  if (!ExecutableDirOverride().isEmpty()) return ExecutableDirOverride();
  return QCoreApplication::applicationDirPath();
}

void SetExecutableDir(const QString& dir) { ExecutableDirOverride() = dir; }

QString UserDataDir() {
  if (!UserDataDirOverride().isEmpty()) return UserDataDirOverride();
  // Spelt out rather than taken from the application's names, so that the command-line tools
  // share the workbench's folder.
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  return base.isEmpty() ? QString() : QDir(base).filePath(QStringLiteral("VELTRA/KDX-PROBAR"));
}

void SetUserDataDir(const QString& dir) { UserDataDirOverride() = dir; }

bool UsesUserDataDir() {
  const QString dir = ExecutableDir();
  if (QFileInfo(QDir(dir).filePath(QStringLiteral("../share/cd-probar"))).isDir()) return true;
  // Asked with the effective ids and capabilities, the ones a write really uses (access() would
  // answer for the real ones); a read-only mount says no as well.
  const QByteArray name = QFile::encodeName(dir);
  return name.isEmpty() || ::faccessat(AT_FDCWD, name.constData(), W_OK | X_OK, AT_EACCESS) != 0;
}

QString DefaultWorkspacePath() {
  QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
  if (name.isEmpty()) name = QStringLiteral("cd-probar");
  const QString dir = UsesUserDataDir() ? UserDataDir() : ExecutableDir();
  return QDir(dir).filePath(name + QStringLiteral(".INI"));
}

QString FirmwareDir() { return FirmwareIn(ExecutableDir()); }

QString UserFirmwareDir() { return FirmwareIn(UserDataDir()); }

QStringList FirmwareDirs() {
  if (!UsesUserDataDir()) return {FirmwareDir()};
  return {UserFirmwareDir(), FirmwareDir()};
}

std::vector<std::string> FirmwareDirNames() {
  std::vector<std::string> names;
  for (const QString& dir : FirmwareDirs()) names.push_back(QFile::encodeName(dir).toStdString());
  return names;
}

void MakeUserFolders() {
  if (UsesUserDataDir()) QDir().mkpath(UserFirmwareDir());
}

}  // namespace probar
