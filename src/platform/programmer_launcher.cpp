/*
 * Hands a text to the separate programmer application. It first tries the local socket of a
 * running instance, and only when that fails starts the program path stored under the settings
 * value "App", passing the text as one Latin-1 argument. The result says which of the two
 * happened, or None when neither did.
 */
#include "platform/programmer_launcher.h"

#include <QLocalSocket>
#include <QProcess>

#include "platform/settings_store.h"

namespace probar {
namespace {

// Connecting to a local socket either succeeds or fails at once; the bounds only guard
// against a programmer that accepts but never reads.
constexpr int kConnectMs = 500;
constexpr int kWriteMs = 2000;

bool SendToRunningProgrammer(const std::string& text, const QString& serverName) {
  QLocalSocket socket;
  socket.connectToServer(serverName, QIODevice::WriteOnly);
  if (!socket.waitForConnected(kConnectMs)) return false;
  QByteArray data(text.data(), static_cast<qsizetype>(text.size()));
  // The NUL goes out with the text, so a text of n bytes sends n+1 bytes.
  data.append('\0');
  socket.write(data);
  // Bytes that already left the buffer before the wait count as written, since waitForBytesWritten
  // can then return false with nothing pending.
  const bool written = socket.waitForBytesWritten(kWriteMs) || socket.bytesToWrite() == 0;
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kWriteMs);
  return written;
}

}  // namespace

TProgrammerLaunch LaunchProgrammer(const std::string& text, const QString& serverName,
                                   const QString& settingsApplication) {
  if (SendToRunningProgrammer(text, serverName)) return TProgrammerLaunch::Sent;
  const QString app = TSettingsStore(settingsApplication).ReadString(QStringLiteral("App"));
  if (app.isEmpty()) return TProgrammerLaunch::None;
  const QString argument = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
  return QProcess::startDetached(app, {argument}) ? TProgrammerLaunch::Started : TProgrammerLaunch::None;
}

}  // namespace probar
