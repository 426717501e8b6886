#pragma once

#include <QString>
#include <functional>
#include <ostream>
#include <string>

// GoogleTest prints a QString that fails a check as its text, not as its bytes.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace probar::test {

// Runs the event loop until pred() is true or timeoutMs pass; returns pred()'s last value.
// The bound is generous: tests must not depend on it being reached.
bool WaitUntil(const std::function<bool()>& pred, int timeoutMs = 10000);

// A pseudo-terminal pair: the slave path stands in for a serial port, the master end is the
// device side of the line.
class TPtyPair {
 public:
  TPtyPair();
  ~TPtyPair();
  TPtyPair(const TPtyPair&) = delete;
  TPtyPair& operator=(const TPtyPair&) = delete;

  QString SlavePath() const { return slavePath_; }
  int MasterFd() const { return master_; }
  // Writes text to the master end (as the device sends it).
  void Write(const std::string& text);
  // Reads whatever the master end has now, without waiting.
  std::string ReadAvailable();
  // Characters written to the master end that the port has not read yet.
  int PendingInput() const;

 private:
  int master_ = -1;
  int slave_ = -1;
  QString slavePath_;
};

// A temporary folder that stands in for the executable's folder while it lives, and a second
// one beside it ("user-data", not made yet) for the per-user data folder.
class TTempExecutableDir {
 public:
  TTempExecutableDir();
  ~TTempExecutableDir();
  QString Path() const { return path_; }
  QString UserDataPath() const;

 private:
  QString root_;
  QString path_;
  QString previous_;
  QString previousUserData_;
};

// While it lives, the calling thread obeys file permissions and exclusive terminals even when
// the tests run as root: the capabilities that override them leave its effective set. A
// process without them (an ordinary user) is left as it is.
class TObeyFilePermissions {
 public:
  TObeyFilePermissions();
  ~TObeyFilePermissions();
  TObeyFilePermissions(const TObeyFilePermissions&) = delete;
  TObeyFilePermissions& operator=(const TObeyFilePermissions&) = delete;

 private:
  unsigned effective_[2] = {};
  bool dropped_ = false;
};

}  // namespace probar::test
