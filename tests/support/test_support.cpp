#include "support/test_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

#include "platform/app_paths.h"

namespace probar::test {

bool WaitUntil(const std::function<bool()>& pred, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!pred()) {
    if (deadline.hasExpired()) return pred();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::sendPostedEvents();
    QThread::msleep(1);
  }
  return true;
}

TPtyPair::TPtyPair() {
  char name[256] = {};
  if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
    throw std::runtime_error("openpty failed");
  // Raw line on the device side, so that frame text passes unchanged.
  termios tio{};
  tcgetattr(slave_, &tio);
  cfmakeraw(&tio);
  tcsetattr(slave_, TCSANOW, &tio);
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  slavePath_ = QString::fromLocal8Bit(name);
}

TPtyPair::~TPtyPair() {
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
}

void TPtyPair::Write(const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(master_, text.data() + done, text.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      throw std::runtime_error("write to pty failed");
    }
  }
}

std::string TPtyPair::ReadAvailable() {
  std::string out;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

int TPtyPair::PendingInput() const {
  int pending = 0;
  if (::ioctl(slave_, FIONREAD, &pending) != 0) return -1;
  return pending;
}

TTempExecutableDir::TTempExecutableDir() : previous_(ExecutableDir()) {
  path_ = QDir::temp().filePath(QStringLiteral("cd-probar-test-%1-%2")
                                    .arg(QCoreApplication::applicationPid())
                                    .arg(reinterpret_cast<quintptr>(this), 0, 16));
  QDir().mkpath(path_);
  SetExecutableDir(path_);
}

TTempExecutableDir::~TTempExecutableDir() {
  QDir(path_).removeRecursively();
  SetExecutableDir(previous_);
}

}  // namespace probar::test
