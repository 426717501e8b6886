/*
 * Helpers for Qt tests on Linux. WaitUntil pumps the event loop until a condition holds. A
 * pseudo-terminal pair serves as a serial device. A temporary executable folder is pointed to by
 * the path functions for the object's lifetime. A guard drops root's file-override capabilities so
 * permission tests behave as for a plain user, and restores them on destruction.
 */
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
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
    // At the deadline the condition is checked once more, so one that came true during the last
    // sleep still counts.
    if (deadline.hasExpired()) return pred();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::sendPostedEvents();
    // The 1 ms sleep keeps the loop from spinning while it waits on the other side.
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
  // The master side is non-blocking, so ReadAvailable returns when nothing is waiting, and Write
  // retries on EAGAIN.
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
    // Reading stops at the first call that returns no data: 0 bytes, or -1 once the buffer is
    // empty.
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

int TPtyPair::PendingInput() const {
  int pending = 0;
  // Counts bytes written on the master side that the device side has not read yet. Returns -1 when
  // the ioctl fails.
  if (::ioctl(slave_, FIONREAD, &pending) != 0) return -1;
  return pending;
}

TTempExecutableDir::TTempExecutableDir() : previous_(ExecutableDir()), previousUserData_(UserDataDir()) {
  // The process id and the object's address in hex keep the name apart across processes and across
  // instances.
  root_ = QDir::temp().filePath(QStringLiteral("cd-probar-test-%1-%2")
                                    .arg(QCoreApplication::applicationPid())
                                    .arg(reinterpret_cast<quintptr>(this), 0, 16));
  path_ = QDir(root_).filePath(QStringLiteral("bin"));
  QDir().mkpath(path_);
  SetExecutableDir(path_);
  // User data also goes under the temporary root, so removing the root removes it too.
  SetUserDataDir(UserDataPath());
}

TTempExecutableDir::~TTempExecutableDir() {
  // A test may have taken the write permission away.
  QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QDir(root_).removeRecursively();
  // The previous paths are restored only after the folder is gone.
  SetExecutableDir(previous_);
  SetUserDataDir(previousUserData_);
}

QString TTempExecutableDir::UserDataPath() const { return QDir(root_).filePath(QStringLiteral("user-data")); }

namespace {
// The capabilities that let root past file modes and another program's exclusive terminal.
constexpr unsigned kOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER) |
                                (1u << CAP_SYS_ADMIN);

bool Capabilities(__user_cap_data_struct (&data)[2], bool set) {
  // The version 3 header takes two data structs, for the low and high 32 capability bits. Pid 0
  // means the calling thread.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}
}  // namespace

TObeyFilePermissions::TObeyFilePermissions() {
  __user_cap_data_struct data[2] = {};
  // When capget fails or none of the overrides are effective, dropped_ stays false and the
  // destructor does nothing.
  if (!Capabilities(data, false) || (data[0].effective & kOverrides) == 0) return;
  effective_[0] = data[0].effective;
  effective_[1] = data[1].effective;
  // Only the low word is masked, because all four capabilities are numbered below 32.
  data[0].effective &= ~kOverrides;
  if (!Capabilities(data, true)) throw std::runtime_error("cannot drop the file capabilities");
  dropped_ = true;
}

TObeyFilePermissions::~TObeyFilePermissions() {
  if (!dropped_) return;
  __user_cap_data_struct data[2] = {};
  // Rereads the current sets so the permitted and inheritable sets stay as they are. Only the
  // saved effective words are put back.
  Capabilities(data, false);
  data[0].effective = effective_[0];
  data[1].effective = effective_[1];
  Capabilities(data, true);
}

}  // namespace probar::test
