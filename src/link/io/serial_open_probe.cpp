/*
 * Gathers the facts behind a failed serial open. These are the error number from a fresh open, the
 * device's group, whether the session and the user's account belong to that group, and, for a busy
 * device, the process holding it. ProbeSerialOpen fills TSerialOpenFacts by calling
 * SessionHasGroup, ReadGroup and FindHolder, the last scanning /proc.
 */
#include "link/io/serial_open_probe.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace probar {

QString SerialDevicePath(const QString& name) {
  // An empty name stays empty rather than becoming "/dev/".
  if (name.isEmpty() || name.startsWith(QLatin1Char('/'))) return name;
  return QStringLiteral("/dev/") + name;
}

namespace {

bool SessionHasGroup(gid_t gid) {
  // Only the process's own effective and supplementary groups count here, which can differ from
  // the account entries ReadGroup reads.
  if (::getegid() == gid) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  // The second call may return fewer groups than the first, so the loop uses got, not count.
  const int got = ::getgroups(count, groups.data());
  for (int i = 0; i < got; ++i)
    if (groups[static_cast<size_t>(i)] == gid) return true;
  return false;
}

// The group's name, and whether the user's account lists it (as primary or extra group).
void ReadGroup(gid_t gid, TSerialOpenFacts& facts) {
  // If the group entry does not fit in 16384 bytes, getgrgid_r fails and the group facts stay
  // unset.
  std::vector<char> buffer(16384);
  group entry{};
  group* found = nullptr;
  if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return;
  facts.group = found->gr_name;

  std::vector<char> userBuffer(16384);
  passwd user{};
  passwd* me = nullptr;
  if (::getpwuid_r(::getuid(), &user, userBuffer.data(), userBuffer.size(), &me) != 0 || !me) return;
  // A primary-group match suffices; the member list names only extra members.
  if (me->pw_gid == gid) {
    facts.userInGroup = true;
    return;
  }
  for (char** member = found->gr_mem; member && *member; ++member)
    if (std::strcmp(*member, me->pw_name) == 0) facts.userInGroup = true;
}

namespace fs = std::filesystem;

bool IsNumber(const std::string& text) {
  // Only all-digit entries under /proc are processes; names such as "self" are skipped.
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The first process with the device among its open files, as "minicom, pid 4242"; empty when
// none can be seen (an ordinary user does not see the files of other users' processes).
std::string FindHolder(const std::string& device) {
  std::error_code ec;
  // canonical resolves symlinks such as by-id links, so the target compares equal to the fd links;
  // a missing device gives an empty result.
  const fs::path target = fs::canonical(device, ec);
  if (ec) return {};
  for (fs::directory_iterator proc("/proc", ec), end; !ec && proc != end; proc.increment(ec)) {
    const std::string pid = proc->path().filename().string();
    if (!IsNumber(pid)) continue;
    std::error_code fdError;
    for (fs::directory_iterator fd(proc->path() / "fd", fdError); !fdError && fd != end; fd.increment(fdError)) {
      std::error_code linkError;
      // A link that cannot be read, e.g. another user's, is skipped rather than ending the scan.
      if (fs::read_symlink(fd->path(), linkError) != target || linkError) continue;
      std::string name;
      std::getline(std::ifstream(proc->path() / "comm"), name);
      return (name.empty() ? std::string("a program") : name) + ", pid " + pid;
    }
  }
  return {};
}

}  // namespace

TSerialOpenFacts ProbeSerialOpen(const QString& name, bool lockRefused, const QString& otherText) {
  TSerialOpenFacts facts;
  facts.device = SerialDevicePath(name).toStdString();
  const QByteArray path = QFile::encodeName(SerialDevicePath(name));

  // Not made the controlling terminal, and no waiting for a modem's carrier.
  const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    // A device that opens while the port refused with a permission error counts as busy. The
    // port's own text is kept because the system reported no error.
    facts.error = lockRefused ? EBUSY : 0;
    facts.systemText = otherText.toStdString();
  } else {
    facts.error = errno;
    facts.systemText = std::strerror(facts.error);
  }
  // Only a busy device is looked up, because the /proc scan reads every process's open files.
  if (facts.error == EBUSY) facts.holder = FindHolder(facts.device);

  struct stat info {};
  if (::stat(path.constData(), &info) == 0) {
    // The group may use the device only if both the group read and write bits are set.
    facts.groupMayUse = (info.st_mode & S_IRGRP) && (info.st_mode & S_IWGRP);
    facts.sessionHasGroup = SessionHasGroup(info.st_gid);
    ReadGroup(info.st_gid, facts);
  }
  return facts;
}

}  // namespace probar
