/*
 * Checks LaunchProgrammer. When a local server listens under the given name, it receives the text
 * with its NUL and the result is Sent. Otherwise, the program stored as App under the given
 * settings application is started with the text as its one argument, giving Started. With no
 * usable program the result is None. Each test uses its own server and settings names.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSettings>
#include <QTemporaryDir>

#include "platform/programmer_launcher.h"
#include "support/test_support.h"

namespace probar {
namespace {

using test::WaitUntil;

QString UniqueName(const char* what) {
  // The process id keeps the names of parallel test runs apart.
  return QStringLiteral("probar-test-%1-%2").arg(QLatin1String(what)).arg(QCoreApplication::applicationPid());
}

// Settings of a programmer application for this test only, removed at the end.
struct TProgrammerSettings {
  QString application = UniqueName("programmer-settings");
  // Clearing the stored App keeps later runs from finding it.
  ~TProgrammerSettings() { QSettings(QStringLiteral("VELTRA"), application).clear(); }
  void SetApp(const QString& path) {
    QSettings settings(QStringLiteral("VELTRA"), application);
    settings.setValue(QStringLiteral("App"), path);
    settings.sync();
  }
};

TEST(ProgrammerLauncher, RunningProgrammerGetsTheTextAndItsNul) {
  QLocalServer server;
  const QString name = UniqueName("programmer");
  // Removing a leftover socket of the same name lets listen succeed.
  QLocalServer::removeServer(name);
  ASSERT_TRUE(server.listen(name));
  TProgrammerSettings settings;
  // If the launcher ran this program instead of using the server, the result would not be Sent.
  settings.SetApp(QStringLiteral("/bin/false"));  // must not be started

  EXPECT_EQ(LaunchProgrammer("K12-4 1.00", name, settings.application), TProgrammerLaunch::Sent);
  QByteArray received;
  QLocalSocket* client = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    if (!client && server.hasPendingConnections()) client = server.nextPendingConnection();
    if (client) received += client->readAll();
    // The 11 bytes are ten characters plus the NUL.
    return received.size() >= 11;
  }));
  EXPECT_EQ(received, QByteArray("K12-4 1.00\0", 11));
}

TEST(ProgrammerLauncher, StartsTheStoredProgramWithTheTextWhenNoneRuns) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString script = dir.filePath(QStringLiteral("programmer.sh"));
  const QString output = dir.filePath(QStringLiteral("argument.txt"));
  {
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The script writes to a temporary file and renames it, so the wait never sees half-written
    // output; it records "$#" and "$1".
    file.write(QStringLiteral("#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '%1.tmp' && mv '%1.tmp' '%1'\n").arg(output).toUtf8());
  }
  QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  TProgrammerSettings settings;
  settings.SetApp(script);

  EXPECT_EQ(LaunchProgrammer("K12-4 1.00", UniqueName("nobody"), settings.application), TProgrammerLaunch::Started);
  ASSERT_TRUE(WaitUntil([&] { return QFile::exists(output); }));
  QFile file(output);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // "1|" shows that the text arrived as a single argument despite its blank.
  EXPECT_EQ(file.readAll(), QByteArray("1|K12-4 1.00"));
}

TEST(ProgrammerLauncher, NothingHappensWithoutProgrammer) {
  TProgrammerSettings settings;
  EXPECT_EQ(LaunchProgrammer("K12-4 1.00", UniqueName("nobody"), settings.application), TProgrammerLaunch::None);
  // A path that does not exist starts nothing either.
  settings.SetApp(QStringLiteral("/nonexistent/programmer"));
  EXPECT_EQ(LaunchProgrammer("K12-4 1.00", UniqueName("nobody"), settings.application), TProgrammerLaunch::None);
}

}  // namespace
}  // namespace probar
