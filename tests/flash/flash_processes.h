#pragma once

// qlink-flash and qlink-sim started as processes for the tests.
#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <vector>

namespace probar::test {

enum class TLinkType { kPty, kTcp };

// A temporary folder named after these tests.
class TScratchDir : public QTemporaryDir {
 public:
  TScratchDir() : QTemporaryDir(QDir::tempPath() + QStringLiteral("/qlink-flash-test-XXXXXX")) {}
};

// How a qlink-flash run ended.
struct TFlashRun {
  bool finished = false;  // ended by itself (not killed by the test's bound), without a crash
  int code = -1;
  QString out;
  QString err;
};

// qlink-flash running in the background; the test's event loop runs while it waits.
class TFlashProcess {
 public:
  explicit TFlashProcess(const QStringList& args,
                         const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
  ~TFlashProcess();

  // Waits until the output so far satisfies pred (or the process ends).
  bool WaitForOutput(const std::function<bool(const QString& out)>& pred);
  void Signal(int signal);
  // Waits for the end; poll runs at every turn of the wait (a scripted device serves there).
  TFlashRun Finish(const std::function<void()>& poll = {});

 private:
  void Collect();
  QProcess process_;
  QString out_, err_;
};

TFlashRun RunFlash(const QStringList& args, const std::function<void()>& poll = {},
                   const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

// qlink-sim on a free TCP port and a pseudo-terminal, without unrequested traffic, writing its
// boot loader device's flash into a file when it ends.
class TSimProcess {
 public:
  explicit TSimProcess(const QStringList& extraArgs = {});
  ~TSimProcess();

  bool Started() const { return !tcp_.isEmpty() && !pty_.isEmpty(); }
  // The qlink-flash link options for this simulator.
  QStringList Link(TLinkType type) const;
  // Ends it with SIGTERM and returns the boot loader device's flash (empty when none came).
  std::vector<uint8_t> FlashAtEnd();
  void Kill();

 private:
  TScratchDir dir_;
  QProcess process_;
  QString tcp_, pty_;
};

// A folder holding the sample firmware files that match the simulator's devices.
class TFirmwareFolder {
 public:
  TFirmwareFolder();
  QString Path() const { return dir_.path(); }
  QString File(const QString& name) const { return dir_.filePath(name); }

 private:
  TScratchDir dir_;
};

}  // namespace probar::test
